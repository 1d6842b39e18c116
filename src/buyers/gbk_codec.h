#pragma once

#include <string>
#include <string_view>

// Conversions for the bytes of buyer and export files. GB18030 stands in for GBK: it is identical
// for every GBK character and can hold every other character too.
namespace qv::buyers {

// GBK bytes to UTF-8; a byte sequence that is not GBK becomes U+FFFD.
std::string gbk_bytes_to_utf8(std::string_view bytes);

// UTF-8 text to GBK bytes (GB18030 for characters outside GBK).
std::string utf8_to_gbk_bytes(std::string_view text);

// UTF-16 bytes (little or big endian, without the byte-order mark) to UTF-8.
std::string utf16_bytes_to_utf8(std::string_view bytes, bool big_endian);

bool is_valid_utf8(std::string_view bytes);

}  // namespace qv::buyers
