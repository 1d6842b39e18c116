#pragma once

#include <string_view>

namespace qv::text {

// True for an absolute http or https address with a host: the only links that the program
// hands to the system when they come from outside (the maker's tutorial and download links).
bool is_web_link(std::string_view url);

}  // namespace qv::text
