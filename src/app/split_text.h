#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The one rule by which texts are split at a separator (buyer files, the update log, the version
// file): an empty text gives no pieces; every separator ends a piece, even an empty one; the rest
// after the last separator is a piece only when it is not empty. On UTF-8 text the separator is
// matched at character boundaries only.
std::vector<std::string> split_text(std::string_view text, std::string_view separator);

}  // namespace qv
