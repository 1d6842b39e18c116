#include "buyers/buyer_file.h"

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
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    if (bytes[at] == '\0' && bytes[at + 1] == '\0') return bytes.substr(0, at);
  }
  return bytes;
}

}  // namespace

std::string decode_buyer_file(std::string_view bytes) {
  if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
    bool big_endian = bytes[0] == '\xFE';
    return net::utf16_to_utf8(utf16_up_to_first_nul(bytes.substr(2)), big_endian);
  }
  if (starts_with(bytes, "\xEF\xBB\xBF"))
    return net::utf8::with_bad_bytes_replaced(net::up_to_first_nul(bytes.substr(3)));
  const std::string_view text = net::up_to_first_nul(bytes);
  return net::is_evidently_utf8(text) ? std::string(text) : net::gbk_to_utf8(text);
}

std::vector<BuyerRow> parse_buyer_text(std::string_view text) {
  std::vector<BuyerRow> rows;
  for_each_piece(text, "\n", [&rows](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view fields[2];
    int field_count = 0;
    for_each_piece(line, " ", [&](std::string_view field) {
      if (field_count < 2) fields[field_count] = field;
      ++field_count;
    });
    if (field_count < 1 || field_count > 2) return;
    BuyerRow& row = rows.emplace_back();
    row.row_no = std::to_string(rows.size());
    row.buyer_nick = fields[0];
    row.buyer_id = fields[1];
  });
  return rows;
}

std::vector<BuyerRow> read_buyer_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return {};
  std::streamoff size = file.tellg();
  if (size <= 0 || static_cast<std::size_t>(size) > kMaxBuyerFileBytes) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return {};
  return parse_buyer_text(decode_buyer_file(bytes));
}

std::string export_buyer_text(const std::vector<BuyerRow>& rows, bool handled, int& count) {
  std::string text;
  count = 0;
  for (const BuyerRow& row : rows) {
    if (row.handled() != handled) continue;
    text += row.buyer_nick;
    text += ' ';
    text += row.buyer_id;
    text += "\r\n";
    ++count;
  }
  return net::utf8_to_gbk(text);
}

}  // namespace qv::buyers
