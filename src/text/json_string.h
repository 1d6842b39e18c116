#pragma once

#include <string>
#include <string_view>

namespace qv::text {

// The string value of the first `"key": "…"` pair in a JSON or JSONP text, its escapes decoded
// (\uXXXX surrogate pairs included, as UTF-8); empty when the text has no such pair. The text is
// searched, not parsed: the key is found wherever it stands.
std::string json_string_value(std::string_view text, std::string_view key);

}  // namespace qv::text
