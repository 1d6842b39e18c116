#pragma once

#include <string>
#include <string_view>

namespace qv {

// The update-log box's text: the "@"-separated entries, last entry first, each preceded by
// "\r\n\r\n   ".
std::string update_log_box_text(std::string_view update_log);

}  // namespace qv
