// Fuzz target for the readers of the marketplace's CRM tag page: page text, shop name, tags and
// token never crash, the page text is always valid UTF-8 without a NUL, whichever charset the
// page is read in, and the token never carries a quote or an ampersand into a request.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shop/shop_pages.h"
#include "text/page_text.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const char* headers : {"", "Content-Type: text/html; charset=utf-8"}) {
    const std::string text = qv::text::page_text(body, headers);
    if (!qv::text::utf8::is_valid(text) || text.find('\0') != std::string::npos) std::abort();
    qv::shop::is_recognised_shop_name(qv::shop::shop_name_in(text));
    for (const qv::shop::TagEntry& tag : qv::shop::tags_in(text)) {
      if (tag.tag_id.find_first_not_of("0123456789") != std::string::npos) std::abort();
    }
  }
  const std::string token = qv::shop::token_in(body);
  if (token.find_first_of("\"&") != std::string::npos) std::abort();
  return 0;
}
