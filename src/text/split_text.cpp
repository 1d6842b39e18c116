/*
 * Collects the pieces that for_each_piece yields, in order, into strings of their own.
 */
#include "text/split_text.h"

namespace qv::text {

std::vector<std::string> split_text(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  for_each_piece(text, separator, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

}  // namespace qv::text
