/*
 * Turns a buyer file into list rows and rows back into a file. read_buyer_file checks the size,
 * reads the bytes, decodes them to UTF-8 with decode_buyer_file, and parses them with
 * parse_buyer_text into BuyerRows that own the text. A file too large or with too many rows gives
 * a refusal text instead of rows. export_buyer_text writes the rows of one handled state in the
 * import's line format, as GBK.
 */
#include "buyers/buyer_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "text/charset.h"
#include "text/split_text.h"
#include "text/text_util.h"
#include "text/utf16.h"
#include "text/utf8.h"
#include "text/utf8_or_gbk.h"

namespace qv::buyers {
namespace {

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// UTF-16 text ends at its first NUL character (two zero bytes at an even offset).
std::string_view utf16_up_to_first_nul(std::string_view bytes) {
  // Only pairs at even offsets are checked, so zero bytes that straddle two characters do not end
  // the text; an odd last byte is kept.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    if (bytes[at] == '\0' && bytes[at + 1] == '\0') return bytes.substr(0, at);
  }
  return bytes;
}

}  // namespace

std::string decode_buyer_file(std::string_view bytes) {
  if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
    // FF FE marks little-endian and FE FF big-endian; the two mark bytes are dropped before
    // decoding.
    bool big_endian = bytes[0] == '\xFE';
    return text::utf16_to_utf8(utf16_up_to_first_nul(bytes.substr(2)), big_endian);
  }
  if (starts_with(bytes, "\xEF\xBB\xBF"))
    return text::utf8::with_bad_bytes_replaced(text::up_to_first_nul(bytes.substr(3)));
  const std::string_view text = text::up_to_first_nul(bytes);
  // Without a mark, the text is cut at its first NUL before the UTF-8 or GBK guess.
  return text::is_evidently_utf8(text) ? std::string(text) : text::gbk_to_utf8(text);
}

BuyerRows parse_buyer_text(std::string text, std::size_t max_rows) {
  BuyerRows rows(std::move(text));
  const std::string_view lines = rows.text();
  // The capacity is the line count (LF count + 1; "a\nb\nc" gives 3), capped at the max_rows + 1
  // rows that are ever kept.
  rows.reserve(std::min<std::size_t>(
      max_rows + 1, static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) + 1));
  text::for_each_piece(lines, "\n", [&rows, max_rows](std::string_view line) {
    // One row past max_rows is kept, so the caller can see that the limit was passed; later lines
    // are ignored.
    if (rows.size() > max_rows) return;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view fields[2];
    int field_count = 0;
    // Every field is counted, but only the first two are kept, so a line of three or more can be
    // skipped.
    text::for_each_piece(line, " ", [&](std::string_view field) {
      if (field_count < 2) fields[field_count] = field;
      ++field_count;
    });
    // A single field gives the nickname with an empty buyer ID.
    if (field_count == 1 || field_count == 2) rows.add_from_text(fields[0], fields[1]);
  });
  return rows;
}

std::string too_large_refusal() {
  // Shifting by 20 turns bytes into MB: 256 << 20 gives 256.
  return "买家文件太大（超过" + std::to_string(kMaxBuyerFileBytes >> 20) +
         "MB），没有导入，列表保持不变。请把文件分成几个再导入。";
}

std::string too_many_buyers_refusal() {
  return "买家文件超过" + std::to_string(kMaxBuyerRows) +
         "个买家，没有导入，列表保持不变。请把文件分成几个再导入。";
}

ReadBuyerFile read_buyer_file(const std::string& path) {
  std::error_code error;
  // A missing or non-regular file, or an empty one, gives neither rows nor refusal.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return {};
  const std::streamoff size = file.tellg();
  if (size <= 0) return {};
  if (static_cast<std::size_t>(size) > kMaxBuyerFileBytes) {
    return {{}, too_large_refusal()};
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // The file was opened at its end to read its size with tellg, so reading starts back at 0.
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return {};
  std::string text = decode_buyer_file(bytes);
  // The raw bytes are freed before parsing, so they and the rows are not held at the same time.
  bytes = std::string();
  BuyerRows rows = parse_buyer_text(std::move(text));
  // The default max_rows lets at most kMaxBuyerRows + 1 rows through, enough to detect the excess.
  if (rows.size() > kMaxBuyerRows) {
    return {{}, too_many_buyers_refusal()};
  }
  return {std::move(rows), {}};
}

std::string export_buyer_text(const BuyerRows& rows, bool handled, int& count) {
  std::string text;
  count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows.handled(i) != handled) continue;
    // CR LF endings: the import's parse drops the CR, so the export reads back to the same rows.
    text.append(rows.buyer_nick(i)).append(1, ' ').append(rows.buyer_id(i)).append("\r\n");
    ++count;
  }
  return text::utf8_to_gbk(text);
}

}  // namespace qv::buyers
