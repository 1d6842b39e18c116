#include "text/json_string.h"

#include <cstdlib>

#include "text/utf8.h"

namespace qv::text {
namespace {

// The four hex digits at `at`; -1 when they are not four hex digits.
long hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  const std::string digits(text.substr(at, 4));
  char* end = nullptr;
  const long value = std::strtol(digits.c_str(), &end, 16);
  return end == digits.c_str() + 4 ? value : -1;
}

// Decodes the string that starts after the opening quote at `at`.
std::string decoded_string(std::string_view text, std::size_t at) {
  std::string out;
  for (; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\' || at + 1 >= text.size()) {
      out += text[at];
      continue;
    }
    const char escaped = text[++at];
    switch (escaped) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'b':
      case 'f':
        break;
      case 'u': {
        long code = hex4(text, at + 1);
        if (code < 0) break;
        at += 4;
        // A high surrogate joins the low one that follows it.
        if (code >= 0xD800 && code < 0xDC00 && text.substr(at + 1, 2) == "\\u") {
          const long low = hex4(text, at + 3);
          if (low >= 0xDC00 && low < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 6;
          }
        }
        utf8::append(out, static_cast<char32_t>(code));  // a lone surrogate becomes U+FFFD
        break;
      }
      default:
        out += escaped;  // \" \\ \/
    }
  }
  return out;
}

}  // namespace

std::string json_string_value(std::string_view text, std::string_view key) {
  const std::string quoted_key = '"' + std::string(key) + '"';
  for (std::size_t at = text.find(quoted_key); at != std::string_view::npos;
       at = text.find(quoted_key, at + 1)) {
    std::size_t next = text.find_first_not_of(" \t\r\n", at + quoted_key.size());
    if (next == std::string_view::npos || text[next] != ':') continue;
    next = text.find_first_not_of(" \t\r\n", next + 1);
    if (next == std::string_view::npos || text[next] != '"') continue;
    return decoded_string(text, next + 1);
  }
  return {};
}

}  // namespace qv::text
