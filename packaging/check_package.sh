#!/usr/bin/env bash
# Builds the Debian package from the build's CPack configuration into a temporary folder, then
# checks that it holds the program and its files where the desktop looks for them, that its
# dependencies were read from the program's libraries, and that its desktop entry and AppStream
# metainfo pass their validators. Usage: check_package.sh build/CPackConfig.cmake
set -euo pipefail
config=${1:?usage: check_package.sh CPackConfig.cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/quorvane_*.deb)
deb=${debs[0]}
[[ -f "$deb" ]] || { echo "no package made" >&2; cat "$work/cpack.log"; exit 1; }

failed=0
fail() { echo "$1" >&2; failed=1; }

id=io.github.quorvane.Quorvane
name=quorvane
listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/quorvane ./usr/share/quorvane/data.edb \
            ./usr/share/applications/$name.desktop ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/$name.svg \
            ./usr/share/icons/hicolor/256x256/apps/$name.png; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6webenginecore6 libcurl4 libsqlite3-0 libqt6webenginecore6-bin; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
[[ -x "$root/usr/bin/quorvane" ]] || fail "the program is not executable"
[[ $(head -c 15 "$root/usr/share/quorvane/data.edb") == "SQLite format 3" ]] ||
  fail "the shipped data.edb is no store"
file "$root/usr/share/icons/hicolor/256x256/apps/$name.png" | grep -q "PNG image data, 256 x 256" ||
  fail "the PNG icon is not 256 x 256"
desktop-file-validate "$root/usr/share/applications/$name.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo invalid"

echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB, $(wc -l <<<"$listing") entries"
exit "$failed"
