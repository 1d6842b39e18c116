#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "buyers/buyer_row.h"

// The buyer file: one buyer per line, a nickname alone or a nickname, one space and the buyer ID.
// Export files use the same format, so an export imports back to the same rows.
namespace qv::buyers {

// Files larger than this are not read: the import treats them as unreadable.
inline constexpr std::size_t kMaxBuyerFileBytes = std::size_t{256} << 20;

// The file's text as UTF-8, up to its first NUL character. A byte-order mark decides UTF-8 or
// UTF-16; without one the file is GBK unless it is evidently UTF-8 (see is_evidently_utf8).
std::string decode_buyer_file(std::string_view bytes);

// One row per line of one or two space-separated fields, numbered from 1. A line ends at LF,
// a CR before the LF is dropped; empty lines and lines of three or more fields are skipped.
std::vector<BuyerRow> parse_buyer_text(std::string_view text);

// Reads and parses the file; an unreadable or oversized file gives no rows.
std::vector<BuyerRow> read_buyer_file(const std::string& path);

// The export file of the rows that are handled (or, with handled false, not handled yet):
// "nick id" lines, each ending in CR LF, in GBK. `count` receives the number of lines.
std::string export_buyer_text(const std::vector<BuyerRow>& rows, bool handled, int& count);

}  // namespace qv::buyers
