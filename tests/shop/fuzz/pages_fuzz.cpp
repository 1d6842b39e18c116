// Fuzz target for the readers of the marketplace's CRM tag page: page text, shop name, tags and
// token never crash, and the token never carries a quote or an ampersand into a request.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shop/shop_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const std::string text = qv::shop::page_text(body);
  qv::shop::is_recognised_shop_name(qv::shop::shop_name_in(text));
  for (const qv::shop::TagEntry& tag : qv::shop::tags_in(text)) {
    if (tag.tag_id.find_first_not_of("0123456789") != std::string::npos) std::abort();
  }
  const std::string token = qv::shop::token_in(body);
  if (token.find_first_of("\"&") != std::string::npos) std::abort();
  return 0;
}
