#pragma once

#include <string>
#include <vector>

#include "core/shared_text.h"

namespace qv::shop {

// The seller's shop as the session knows it: filled by the shop check and the tag choice, read by
// the tagging run. Created empty in main() and passed to the pieces that need it.
struct ShopState {
  SharedText session_token;    // current _tb_token_
  SharedText selected_tag_id;  // id of the chosen tag
  std::vector<std::string> tag_ids;
  std::string shop_name;
};

}  // namespace qv::shop
