#pragma once

#include <string>

namespace qv {

// Hands the link to the desktop's default handler (browser or messenger); nothing comes back.
void open_link(const std::string& link);

}  // namespace qv
