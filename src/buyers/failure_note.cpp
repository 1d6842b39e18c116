#include "buyers/failure_note.h"

namespace qv::buyers {
namespace {

// A cell that a spreadsheet would run as a formula: its first character is one of these.
bool reads_as_formula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string csv_field(std::string_view text) {
  const bool formula = reads_as_formula(text);
  if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  // Inside the quotes, a leading ' makes the spreadsheet show the cell as text.
  std::string quoted = formula ? "\"'" : "\"";
  for (const char ch : text) {
    quoted += ch;
    if (ch == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string failure_reasons_csv(const BuyerRows& rows, const FailureNotes& notes, int& count) {
  std::string csv = "\xEF\xBB\xBF序号,买家旺旺,买家ID,添加结果,失败原因,时间\r\n";
  count = 0;
  for (const auto& [index, note] : notes) {
    if (index >= rows.size()) break;
    const std::string_view result =
        rows.handled(index) ? std::string_view(rows.add_result(index)) : "未添加";
    const std::string row_no = rows.row_no(index);
    for (const std::string_view field :
         {std::string_view(row_no), rows.buyer_nick(index), rows.buyer_id(index), result,
          std::string_view(note.reason)}) {
      csv += csv_field(field) + ",";
    }
    csv += csv_field(note.time) + "\r\n";
    ++count;
  }
  return csv;
}

}  // namespace qv::buyers
