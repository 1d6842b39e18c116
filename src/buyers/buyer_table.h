#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Sellers' tables: CSV/TSV files and .xlsx workbooks, read row by row as UTF-8 cells.
namespace qv::buyers {

// One row of a table: its cells as UTF-8 text, in column order (a missing cell is empty).
using TableCells = std::vector<std::string_view>;

// A seller's table: the rows of a CSV/TSV file or of an .xlsx file's first sheet, header first.
// Rows without any text are left out. Reading may be done more than once (a preview of the first
// rows, then all of them).
class BuyerTable {
 public:
  virtual ~BuyerTable() = default;
  // Calls `row` with each row in order until it returns false or the rows end; the cells are
  // valid during the call only. Gives a refusal (the seller's message) when the table turns out
  // damaged on the way, empty otherwise.
  virtual std::string for_each_row(const std::function<bool(const TableCells&)>& row) const = 0;
};

struct OpenedTable {
  std::unique_ptr<BuyerTable> table;  // null when refused
  std::string refusal;                // the seller's message when the file cannot be read
};

// True when the file is read as a table: named .csv or .tsv (any case), or an .xlsx (by name, or
// by the zip signature "PK\x03\x04" of its first bytes).
bool is_table_file(const std::string& path, std::string_view first_bytes);

// The first `count` bytes of the file (fewer when it is shorter); empty when it is unreadable.
std::string first_bytes_of(const std::string& path, std::size_t count);

// True when the file starts with the zip signature.
bool is_zip_file(const std::string& path);

// Opens a table file (the caller decided is_table_file): a zip is read as a workbook, anything
// else as CSV (TSV when named .tsv) in the charset of a buyer file (see decode_buyer_file). A file
// over kMaxBuyerFileBytes, one that is no workbook or a damaged one, and one without a header row
// give a refusal.
OpenedTable open_table_file(const std::string& path);

// A CSV/TSV table over text already decoded to UTF-8; `separator` 0 means detect it: of comma,
// tab and semicolon, the one that occurs most often outside quotes in the first row (comma on a
// tie or when none occurs). Quoting as in RFC 4180, lines end at LF, CR LF or CR; an unquoted
// cell loses its surrounding spaces and tabs, and a cell ="…" (how exports keep long numbers
// whole) reads as the text inside.
std::unique_ptr<BuyerTable> csv_table(std::string utf8_text, char separator = 0);

}  // namespace qv::buyers
