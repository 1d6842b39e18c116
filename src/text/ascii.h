#pragma once

#include <string>
#include <string_view>

// Case folding of ASCII letters only: every other byte, including the bytes of UTF-8 and GBK
// characters, stays as it is (unlike std::tolower, which is undefined for negative chars and
// follows the locale).
namespace qv::text {

constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowercase(std::string_view text);

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace qv::text
