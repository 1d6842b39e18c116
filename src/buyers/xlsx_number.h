#pragma once

#include <string>
#include <string_view>

namespace qv::buyers {

// The text of a number cell of a sheet: a whole number as plain digits however the sheet writes
// it (Excel stores the ID 2984123456789 as "2.984123456789E12" as well), up to 20 digits; any
// other number, and anything that is no number, as written.
std::string number_cell_text(std::string_view written);

}  // namespace qv::buyers
