#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace qv::text {

// The one rule by which texts are split at a separator (buyer files, the update log, the version
// file): an empty text gives no pieces; every separator ends a piece, even an empty one; the rest
// after the last separator is a piece only when it is not empty. On UTF-8 text the separator is
// matched at character boundaries only; a stray byte is a character of its own, so no separator is
// ever stepped over, whatever the bytes. Calls on_piece for each piece, in order.
template <typename OnPiece>
void for_each_piece(std::string_view text, std::string_view separator, OnPiece&& on_piece) {
  if (text.empty()) return;
  if (separator.empty()) {
    on_piece(text);
    return;
  }
  std::size_t piece_start = 0;
  if (static_cast<unsigned char>(separator[0]) < 0x80) {
    // No sequence holds an ASCII byte, so a separator that begins with one can only match where a
    // character begins: a byte search finds the same places.
    for (std::size_t at; (at = text.find(separator, piece_start)) != std::string_view::npos;) {
      on_piece(text.substr(piece_start, at - piece_start));
      piece_start = at + separator.size();
    }
    if (piece_start < text.size()) on_piece(text.substr(piece_start));
    return;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, separator.size(), separator) == 0) {
      on_piece(text.substr(piece_start, at - piece_start));
      at += separator.size();
      piece_start = at;
    } else {
      at += utf8::char_length(text, at);
    }
  }
  if (piece_start < text.size()) on_piece(text.substr(piece_start));
}

std::vector<std::string> split_text(std::string_view text, std::string_view separator);

}  // namespace qv::text
