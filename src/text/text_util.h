#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Small services on UTF-8 texts: values between markers, percent-encoding, trimming.
namespace qv::text {

// The text between the first start marker found from `start_position` (1-based byte position) and
// the first end marker after it; empty when either is missing or nothing lies between them. The
// placeholder "#引号" in a marker stands for a double quote. Markers match only at character
// boundaries; unless `case_sensitive`, ASCII letters match regardless of case. An empty marker
// counts as found at the first byte while any text remains.
std::string text_between(std::string_view text, std::string_view start_marker,
                         std::string_view end_marker, int start_position = 1,
                         bool case_sensitive = false);

// Which bytes of the text url_encode escapes: with Unreserved::Kept, ASCII letters, digits, "-"
// and "." stay as they are; every other byte (space, "/", "_", "~" too) is escaped.
enum class Unreserved { Kept, Escaped };
// Which bytes of the text are encoded: its GBK bytes (GB18030, so nothing is lost) or its UTF-8.
enum class Bytes { Gbk, Utf8 };

// Percent-encoding with upper-case hex.
std::string url_encode(std::string_view text, Unreserved unreserved, Bytes bytes);

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Whether the text holds any of the parts.
inline bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

// The text before its first NUL byte (all of it when it has none).
inline std::string_view up_to_first_nul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Percent-encoding of one byte: "%" and two upper-case hex digits.
void append_percent_encoded(std::string& out, unsigned char byte);

// The text without ASCII spaces and ideographic spaces (U+3000) at either end.
std::string trim_spaces(std::string_view text);

// The text with every ASCII and ideographic space removed.
std::string remove_spaces(std::string_view text);

}  // namespace qv::text
