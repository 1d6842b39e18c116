#pragma once

#include <string>

namespace qv {

// True for an http or https address: the only links from the maker's server that are opened.
bool is_web_address(const std::string& link);

// Hands the link to the desktop's default handler (browser or messenger); nothing comes back.
void open_link(const std::string& link);

}  // namespace qv
