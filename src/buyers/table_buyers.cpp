/*
 * Turns a seller's table, or pasted text, into buyer rows. preview_table reads the header and the
 * first rows so that columns can be chosen, named_buyer_columns picks them from known header
 * names, and header_key gives the key a choice is kept under. read_table_buyers then reads the
 * chosen columns of every row, keep_distinct drops repeated nicknames, and imported_line reports
 * the counts. Each reader walks the table through for_each_row, whose returned string is a refusal
 * and is empty when reading succeeded.
 */
#include "buyers/table_buyers.h"

#include <algorithm>
#include <unordered_map>

namespace qv::buyers {
namespace {

// Strips spaces, tabs and line breaks from both ends, and blank text gives an empty view. For
// example, "  ab \n" has first 2 and last 3, so it gives substr(2, 2), which is "ab".
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// A column below 0 or past the row's end reads as an empty cell, so a short row gives no nickname
// or ID.
std::string_view cell_at(const TableCells& cells, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < cells.size()
             ? trimmed(cells[static_cast<std::size_t>(column)])
             : std::string_view();
}

// Scans columns left to right, so the leftmost matching column wins whatever the order of `names`.
int first_named(const std::vector<std::string>& header,
                std::initializer_list<std::string_view> names) {
  for (std::size_t column = 0; column < header.size(); ++column) {
    const std::string_view name = trimmed(header[column]);
    if (std::find(names.begin(), names.end(), name) != names.end()) return static_cast<int>(column);
  }
  return store::kNoColumn;
}

}  // namespace

TablePreview preview_table(const BuyerTable& table, bool has_header, std::string& refusal) {
  TablePreview preview;
  // Without a header the first row is already data, so there is no header to wait for.
  bool header_read = !has_header;
  std::size_t columns = 0;
  refusal = table.for_each_row([&](const TableCells& cells) {
    std::vector<std::string> row(cells.begin(), cells.end());
    // Counts the header row too, so the header is padded below to the widest row.
    columns = std::max(columns, row.size());
    if (!header_read) {
      preview.header = std::move(row);
      header_read = true;
    } else {
      preview.rows.push_back(std::move(row));
    }
    // Stops after kPreviewRows data rows; the header row is not one of them.
    return preview.rows.size() < kPreviewRows;
  });
  if (!refusal.empty()) return {};
  const bool header_empty =
      std::all_of(preview.header.begin(), preview.header.end(),
                  [](const std::string& name) { return trimmed(name).empty(); });
  // A table with no rows at all also lands here, because an empty header passes all_of.
  if ((has_header && header_empty) || (!has_header && preview.rows.empty())) {
    refusal = "表格的第一行是空的，找不到表头，没有导入，列表保持不变。";
    return {};
  }
  // Only grows the header: columns was taken over every row, the header included.
  preview.header.resize(columns);
  if (!has_header) {
    for (std::size_t column = 0; column < columns; ++column)
      preview.header[column] = "第" + std::to_string(column + 1) + "列";
  }
  return preview;
}

// An empty header and a header of one empty name give the same empty key.
std::string header_key(const std::vector<std::string>& header) {
  std::string key;
  for (const std::string& name : header) {
    if (!key.empty()) key += '\t';
    key += name;
  }
  return key;
}

store::ColumnChoice named_buyer_columns(const std::vector<std::string>& header) {
  return {first_named(header,
                      {"买家会员名", "买家昵称", "会员名", "昵称", "旺旺", "buyer_nick", "nick"}),
          first_named(header, {"买家ID", "用户ID", "买家数字ID", "buyerId", "buyer_id"})};
}

// String views in buyer_of point into `rows` and `before`, which outlive the map. A nickname
// already in `before` maps to kListedBefore, so its rows count as duplicates but add nothing.
// buyers.rows is reset after the move because a moved-from object is left unspecified.
void keep_distinct(TableBuyers& buyers, const BuyerRows& before) {
  const BuyerRows rows = std::move(buyers.rows);
  constexpr std::size_t kListedBefore = SIZE_MAX;
  // Each nickname leads to its buyer: the position of its first row among the kept ones.
  std::unordered_map<std::string_view, std::size_t> buyer_of;
  buyer_of.reserve(before.size() + rows.size());
  for (std::size_t i = 0; i < before.size(); ++i)
    buyer_of.emplace(before.buyer_nick(i), kListedBefore);
  std::vector<std::size_t> first_row;  // per buyer: its first row
  std::vector<std::size_t> id_row;     // per buyer: the row that gives its ID
  buyers.rows = {};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // emplace keeps the existing entry, so a nickname stays tied to the buyer of its first row;
    // first_row.size() is the next buyer's number.
    const auto [found, added] = buyer_of.emplace(rows.buyer_nick(i), first_row.size());
    if (added) {
      first_row.push_back(i);
      id_row.push_back(i);
      continue;
    }
    ++buyers.duplicates;
    if (found->second == kListedBefore) continue;
    std::size_t& id_from = id_row[found->second];
    // The first row that has an ID fills in a buyer whose rows had none. For example, rows (a,
    // ""), (a, 7), (a, 9) give buyer a with ID 7 and 2 duplicates.
    if (rows.buyer_id(id_from).empty()) id_from = i;
  }
  buyers.rows.reserve(first_row.size());
  for (std::size_t buyer = 0; buyer < first_row.size(); ++buyer) {
    buyers.rows.add(rows.buyer_nick(first_row[buyer]), rows.buyer_id(id_row[buyer]), {});
  }
}

TableBuyers read_table_buyers(const BuyerTable& table, store::ColumnChoice columns, bool has_header,
                              std::size_t max_rows) {
  TableBuyers buyers;
  bool header_skipped = !has_header;
  std::string refusal = table.for_each_row([&](const TableCells& cells) {
    if (!header_skipped) {
      header_skipped = true;
      return true;
    }
    const std::string_view nick = cell_at(cells, columns.nick_column);
    if (nick.empty()) {
      ++buyers.empty;
    } else {
      buyers.rows.add(nick, cell_at(cells, columns.id_column), {});
    }
    // Keeps reading until max_rows + 1 buyers, so that an overflow can be seen below.
    return buyers.rows.size() <= max_rows;
  });
  // A refusal from the table itself takes precedence over the row count.
  if (refusal.empty() && buyers.rows.size() > max_rows) refusal = too_many_buyers_refusal();
  if (!refusal.empty()) return {{}, 0, 0, std::move(refusal)};
  return buyers;
}

TableBuyers read_text_buyers(std::string text) {
  // Counts the newlines, plus one for an unterminated last line, so "a\nb" gives 2.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                     (!text.empty() && text.back() != '\n' ? 1 : 0);
  const BuyerRows rows = parse_buyer_text(std::move(text));
  if (rows.size() > kMaxBuyerRows) return {{}, 0, 0, too_many_buyers_refusal()};
  TableBuyers buyers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows.buyer_nick(i).empty()) buyers.rows.add(rows.buyer_nick(i), rows.buyer_id(i), {});
  }
  // Every line that gave no buyer with a nickname counts as empty.
  buyers.empty = static_cast<int>(lines - buyers.rows.size());
  return buyers;
}

std::string imported_line(const TableBuyers& buyers) {
  return "导入" + std::to_string(buyers.rows.size()) + "个买家（跳过空行" +
         std::to_string(buyers.empty) + "个，重复" + std::to_string(buyers.duplicates) + "个）\r\n";
}

}  // namespace qv::buyers
