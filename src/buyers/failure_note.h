#pragma once

#include <map>
#include <string>

#include "buyers/buyer_rows.h"

namespace qv::buyers {

// Why a row's buyer was not added, and when.
struct FailureNote {
  std::string reason;
  std::string time;  // "yyyy-MM-dd HH:mm:ss", local time
};

// The notes of the rows that have one, by row index.
using FailureNotes = std::map<std::size_t, FailureNote>;

// The rows that carry a reason as CSV for spreadsheet programs: UTF-8 with a byte-order mark,
// CR LF line ends, the columns row number, nickname, ID, result, reason and time; a field with a
// comma, quote or line break is quoted. A field that a spreadsheet would run as a formula (first
// character =, +, -, @, tab or CR) is quoted with a ' before its text, so that it shows as text.
// `count` is the number of rows written.
std::string failure_reasons_csv(const BuyerRows& rows, const FailureNotes& notes, int& count);

}  // namespace qv::buyers
