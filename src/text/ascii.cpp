/*
 * Every function here folds one byte at a time through ascii_lower; the comparison checks the
 * sizes first, so std::equal never reads past the end of `b`.
 */
#include "text/ascii.h"

#include <algorithm>

namespace qv::text {

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

}  // namespace qv::text
