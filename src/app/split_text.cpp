/*
 * Splits text at every occurrence of a separator, stepping over whole UTF-8 sequences so a
 * separator is never matched inside a multibyte character.
 */
#include "app/split_text.h"

namespace qv {
namespace {

// Length of the UTF-8 sequence that starts with this byte; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t piece_start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // For "a,,b," with ",": the pieces are "a", "" and "b", and the final comma leaves no piece
    // after it.
    if (text.compare(at, separator.size(), separator) == 0) {
      pieces.emplace_back(text.substr(piece_start, at - piece_start));
      at += separator.size();
      piece_start = at;
    } else {
      at += sequence_length(static_cast<unsigned char>(text[at]));
    }
  }
  if (piece_start < text.size()) pieces.emplace_back(text.substr(piece_start));
  return pieces;
}

}  // namespace qv
