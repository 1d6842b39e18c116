#pragma once

#include <optional>
#include <string>
#include <string_view>

// Character-set conversions through iconv. Byte strings travel in std::string. "GBK" is served
// by GB18030, its superset, so that no character is ever lost on the way out.
namespace qv::text {

// GBK bytes to UTF-8 text, up to the first NUL; bytes that are not GBK become U+FFFD.
std::string gbk_to_utf8(std::string_view gbk);

// UTF-8 bytes to GBK bytes, cut at the first NUL; empty when the input is not valid UTF-8 or is
// cut off in the middle of a character.
std::string utf8_to_gbk(std::string_view utf8);

// Bytes from one character set to another ("" means "UTF-8" for the source and "GBK" for the
// target). Input that the source set cannot read and characters that the target set cannot hold
// come out as "?". `skip_bytes` leaves out the first bytes of the output (a byte-order mark).
// Empty when a character-set name is unknown.
std::string convert_charset(std::string_view bytes, std::string_view from_charset = {},
                            std::string_view to_charset = {},
                            std::optional<std::size_t> skip_bytes = std::nullopt);

}  // namespace qv::text
