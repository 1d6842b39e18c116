#pragma once

#include <string_view>

namespace qv::text {

// True when bytes without a byte-order mark are to be read as UTF-8 rather than GBK: they are
// valid UTF-8 and, read as UTF-8, give more likely Chinese text than read as GBK. GBK text is
// often valid UTF-8 by accident (the GBK bytes of 小 are a two-byte UTF-8 sequence), but then it
// reads as stray Cyrillic, Greek or Latin letters; UTF-8 text read as GBK gives rare hanzi, odd
// symbols and unreadable bytes, and more characters than it holds. Each character of a reading
// costs: ASCII 0, one of the 3,755 most frequent hanzi or a common symbol or emoji 1, another
// hanzi or kana 2, anything else 5, an unreadable byte 10. UTF-8 only
// when its reading costs less (ASCII alone is GBK: it reads the same). The cost looks at the
// first 64 KiB.
bool is_evidently_utf8(std::string_view bytes);

}  // namespace qv::text
