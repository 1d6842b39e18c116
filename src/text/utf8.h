#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Walking UTF-8 text by characters. A stray or cut-off byte counts as a character of its own, so
// a walk never stalls and never reads past the end.
namespace qv::text::utf8 {

// Length of the sequence that begins at `at`, clamped to the text.
inline std::size_t char_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xF0 && lead <= 0xF7) {
    length = 4;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

// The code point of the sequence at `at` (U+FFFD for a stray byte); `at` moves past it.
char32_t decode(std::string_view text, std::size_t& at);

void append(std::string& out, char32_t code_point);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or cut-off sequences).
bool is_valid(std::string_view bytes);

// The bytes with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string with_bad_bytes_replaced(std::string_view bytes);

}  // namespace qv::text::utf8
