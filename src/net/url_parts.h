#pragma once

#include <string>
#include <string_view>

// Pieces of a URL as the request engine reads them. A URL without scheme is read as "http://".
namespace qv::net {

// The host, lower-cased; `keep_port` keeps ":port" after it; `last_two_labels` keeps only the
// last two dot-separated labels.
std::string url_host(std::string_view url, bool last_two_labels = false, bool keep_port = false);

// The explicit port; 0 when the port text is empty or not a number; otherwise 443 for a URL that
// begins "https" (any case) and 80 for any other.
int url_port(std::string_view url);

// Path and query from the first "/" after the host, case kept; "/" when there is none.
std::string url_path(std::string_view url);

// The text after the first ":" of a header line, trimmed; empty without a ":".
std::string header_value(std::string_view line);

// True when the first five characters, lower-cased, are "https".
bool is_https(std::string_view url);

}  // namespace qv::net
