#include "buyers/failure_note.h"

namespace qv::buyers {
namespace {

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char ch : text) {
    quoted += ch;
    if (ch == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string failure_reasons_csv(const std::vector<BuyerRow>& rows,
                                const std::vector<FailureNote>& notes, int& count) {
  std::string csv = "\xEF\xBB\xBF序号,买家旺旺,买家ID,添加结果,失败原因,时间\r\n";
  count = 0;
  for (std::size_t i = 0; i < rows.size() && i < notes.size(); ++i) {
    if (notes[i].reason.empty()) continue;
    const BuyerRow& row = rows[i];
    const std::string result = row.handled() ? row.add_result : "未添加";
    for (const std::string* field :
         {&row.row_no, &row.buyer_nick, &row.buyer_id, &result, &notes[i].reason}) {
      csv += csv_field(*field) + ",";
    }
    csv += csv_field(notes[i].time) + "\r\n";
    ++count;
  }
  return csv;
}

}  // namespace qv::buyers
