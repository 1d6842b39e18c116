#pragma once

#include <string>

#include "buyers/buyer_table.h"

namespace qv::buyers {

// The first sheet of an .xlsx workbook as a table. Cells read as the seller sees them: strings,
// whole numbers as plain digits (see number_cell_text), TRUE or FALSE; each cell stands in the
// column its reference names, so that gaps in a row keep the columns after them in place.
OpenedTable open_xlsx_table(const std::string& path);

}  // namespace qv::buyers
