#pragma once

#include <string>
#include <string_view>

#include "buyers/buyer_rows.h"
#include "store/store.h"

// The buyer file: one buyer per line, a nickname alone or a nickname, one space and the buyer ID.
// Export files use the same format, so an export imports back to the same rows.
namespace qv::buyers {

// The largest file and the most rows that the import takes; a larger list is refused whole, so
// that the list in memory stays within a few hundred MB (16 bytes per row beside the text).
inline constexpr std::size_t kMaxBuyerFileBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxBuyerRows = store::kMaxListRows;

// The file's text as UTF-8, up to its first NUL character. A byte-order mark decides UTF-8 or
// UTF-16; without one the file is GBK unless it is evidently UTF-8 (see is_evidently_utf8).
std::string decode_buyer_file(std::string_view bytes);

// One row per line of one or two space-separated fields, numbered from 1. A line ends at LF,
// a CR before the LF is dropped; empty lines and lines of three or more fields are skipped. The
// rows keep the text and point into it. Stops after max_rows + 1 rows.
BuyerRows parse_buyer_text(std::string text, std::size_t max_rows = kMaxBuyerRows);

// The seller's messages for a file over kMaxBuyerFileBytes and over kMaxBuyerRows.
std::string too_large_refusal();
std::string too_many_buyers_refusal();

// A buyer file read for the import: its rows, or why it is refused.
struct ReadBuyerFile {
  BuyerRows rows;
  std::string refusal;  // the seller's message when the file is too large; empty otherwise
};

// Reads and parses the file. An unreadable file gives no rows (and no refusal); a file over
// kMaxBuyerFileBytes or kMaxBuyerRows gives a refusal and no rows.
ReadBuyerFile read_buyer_file(const std::string& path);

// The export file of the rows that are handled (or, with handled false, not handled yet):
// "nick id" lines, each ending in CR LF, in GBK. `count` receives the number of lines.
std::string export_buyer_text(const BuyerRows& rows, bool handled, int& count);

}  // namespace qv::buyers
