#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "buyers/buyer_file.h"
#include "buyers/buyer_rows.h"
#include "buyers/buyer_table.h"
#include "store/store.h"

// The buyers of a seller's table: which columns hold the nickname and the buyer ID, the first rows
// that the seller chooses them by, and the distinct buyers the table holds.
namespace qv::buyers {

// The rows after the header that the column choice shows.
inline constexpr std::size_t kPreviewRows = 20;

// The head of a table: its column names and first rows.
struct TablePreview {
  std::vector<std::string> header;  // one name per column, of the widest row seen
  std::vector<std::vector<std::string>> rows;
};

// Reads the header and the first kPreviewRows rows. Without a header row (`has_header` false) the
// columns are named 第1列, 第2列, … and the first row is a row. A table without a row, or whose
// header row is empty, gives a refusal.
TablePreview preview_table(const BuyerTable& table, bool has_header, std::string& refusal);

// The header's cells joined by tabs: the key that a column choice is kept under.
std::string header_key(const std::vector<std::string>& header);

// The columns that the marketplace's exports and common sheets name as the buyer's nickname
// (买家会员名, 买家昵称, 会员名, 昵称, 旺旺, buyer_nick, nick) and ID (买家ID, 用户ID, 买家数字ID,
// buyerId, buyer_id); the first such column of each, or kNoColumn.
store::ColumnChoice named_buyer_columns(const std::vector<std::string>& header);

// Distinct buyers and what was left out on the way.
struct TableBuyers {
  BuyerRows rows;
  int empty = 0;       // rows without a nickname
  int duplicates = 0;  // rows of a buyer seen before
  std::string refusal;
};

// The buyers in the chosen columns, row for row, the header row skipped when there is one; rows
// without a nickname are counted, not taken. Cells are trimmed of spaces. Over `max_rows` buyers:
// a refusal and no rows.
TableBuyers read_table_buyers(const BuyerTable& table, store::ColumnChoice columns, bool has_header,
                              std::size_t max_rows = kMaxBuyerRows);

// The buyers of lines in the buyer file's format; a line that gives none counts as empty.
TableBuyers read_text_buyers(std::string text);

// Leaves one row per buyer: a row whose nickname came before (in `before` too) is a duplicate; a
// buyer keeps the first ID that any of its rows gives.
void keep_distinct(TableBuyers& buyers, const BuyerRows& before = {});

// The run log's line for buyers taken from a table or the clipboard, with its line break.
std::string imported_line(const TableBuyers& buyers);

}  // namespace qv::buyers
