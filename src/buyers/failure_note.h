#pragma once

#include <string>
#include <vector>

#include "buyers/buyer_row.h"

namespace qv::buyers {

// Why a row's buyer was not added, and when; kept beside the rows, empty for the others.
struct FailureNote {
  std::string reason;
  std::string time;  // "yyyy-MM-dd HH:mm:ss", local time
};

// The rows that carry a reason as CSV for spreadsheet programs: UTF-8 with a byte-order mark,
// CR LF line ends, the columns row number, nickname, ID, result, reason and time; a field with a
// comma, quote or line break is quoted. `count` is the number of rows written.
std::string failure_reasons_csv(const std::vector<BuyerRow>& rows,
                                const std::vector<FailureNote>& notes, int& count);

}  // namespace qv::buyers
