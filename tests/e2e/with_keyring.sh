#!/bin/sh
# Runs a command on a private session bus with a fresh keyring daemon, unlocked, in a temporary
# home: the end-to-end journeys of the kept login use it instead of the desktop's own keyring.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" QUORVANE_TEST_KEYRING=1
mkdir -m 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c \
  'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' sh "$@"
