/*
 * Turns UTF-16 bytes into UTF-8 one code unit at a time. A high surrogate followed by a low one is
 * joined into a single code point; each other unit goes to utf8::append as it is.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace qv::text {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    // E.g. bytes 4E 2D give unit 0x4E2D big-endian and 0x2D4E little-endian.
    return static_cast<char32_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  };
  std::string out;
  // A two-byte unit gives at most three UTF-8 bytes, and a four-byte pair gives four.
  out.reserve(bytes.size() * 3 / 2);
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = unit_at(i);
    if (is_high_surrogate(unit) && i + 1 < units && is_low_surrogate(unit_at(i + 1))) {
      // E.g. D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00));
      ++i;
    } else {
      utf8::append(out, unit);  // a lone surrogate comes out as U+FFFD
    }
  }
  // An odd byte count leaves one byte that no unit holds; it becomes U+FFFD at the end.
  if (bytes.size() % 2 != 0) utf8::append(out, 0xFFFD);
  return out;
}

}  // namespace qv::text
