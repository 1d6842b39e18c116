/*
 * Decodes, encodes and checks UTF-8. decode takes its length from char_length, which checks only
 * the lead and continuation bit patterns, and then assembles whatever code point those bits spell.
 * is_valid and with_bad_bytes_replaced use valid_length instead, which also refuses overlong
 * forms, surrogates and values past U+10FFFF. append encodes a code point after it has replaced
 * surrogates and out-of-range values with U+FFFD.
 */
#include "text/utf8.h"

namespace qv::text::utf8 {

char32_t decode(std::string_view text, std::size_t& at) {
  const std::size_t length = char_length(text, at);
  const auto lead = static_cast<unsigned char>(text[at]);
  char32_t code_point = 0;
  if (length == 1) {
    // A single byte of 0x80 or above is a stray or cut-off byte, and it decodes as U+FFFD.
    code_point = lead < 0x80 ? lead : 0xFFFD;
  } else {
    // The lead keeps 7 - length payload bits: for length 3 the mask is 0xFF >> 4 = 0x0F, so E4 B8
    // AD gives 0x4 << 12 | 0x38 << 6 | 0x2D = 0x4E2D.
    code_point = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
  }
  at += length;
  return code_point;
}

void append(std::string& out, char32_t code_point) {
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = 0xFFFD;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    // Only U+10000 to U+10FFFF get here, so the lead is F0 to F4.
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

namespace {

// Length of the well-formed sequence (no overlong form, surrogate or cut-off) at `at`; 0 when
// the bytes there are not one.
std::size_t valid_length(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned int code = 0;
  // C0 and C1 could only start overlong two-byte forms, and continuation bytes and F5 and above
  // start nothing, so all of them fall to the final branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the bytes is invalid, not shortened.
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Two-byte overlong forms are already kept out by the lead range; e.g. E0 80 80 spells 0 in
  // three bytes and is refused here.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

bool is_valid(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = valid_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string with_bad_bytes_replaced(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = valid_length(bytes, at);
    if (length == 0) {
      // Only the one bad byte is replaced and the walk resumes at the next byte, so a cut-off E4
      // B8 at the end gives two U+FFFD.
      out += "\uFFFD";
      ++at;
    } else {
      out.append(bytes, at, length);
      at += length;
    }
  }
  return out;
}

}  // namespace qv::text::utf8
