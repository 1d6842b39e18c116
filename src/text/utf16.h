#pragma once

#include <string>
#include <string_view>

namespace qv::text {

// UTF-16 bytes (without a byte-order mark) to UTF-8. A unit that is not part of a character (a
// lone surrogate, an odd last byte) becomes U+FFFD and spoils that character only.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian);

}  // namespace qv::text
