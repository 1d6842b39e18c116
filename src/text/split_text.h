#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Length of the UTF-8 sequence that starts with this byte; 1 for a stray byte.
inline std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The one rule by which texts are split at a separator (buyer files, the update log, the version
// file): an empty text gives no pieces; every separator ends a piece, even an empty one; the rest
// after the last separator is a piece only when it is not empty. On UTF-8 text the separator is
// matched at character boundaries only. Calls on_piece for each piece, in order.
template <typename OnPiece>
void for_each_piece(std::string_view text, std::string_view separator, OnPiece&& on_piece) {
  if (text.empty()) return;
  if (separator.empty()) {
    on_piece(text);
    return;
  }
  std::size_t piece_start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, separator.size(), separator) == 0) {
      on_piece(text.substr(piece_start, at - piece_start));
      at += separator.size();
      piece_start = at;
    } else {
      at += utf8_sequence_length(static_cast<unsigned char>(text[at]));
    }
  }
  if (piece_start < text.size()) on_piece(text.substr(piece_start));
}

std::vector<std::string> split_text(std::string_view text, std::string_view separator);

}  // namespace qv
