#pragma once

#include <string>
#include <string_view>
#include <vector>

// The marketplace pages of the shop session: the login page that the browser opens, and the CRM
// tag page that names the logged-in shop and lists its tags and the session's token. The readers
// take the page's text as text::page_text gives it.
namespace qv::shop {

struct TagEntry {
  std::string tag_id;    // decimal digits, possibly empty
  std::string tag_name;  // as the page gives it, character references included
};

std::string login_page_url();
std::string crm_tag_page_url();

// The name in the page's first username element; empty when it has none.
std::string shop_name_in(std::string_view page_text);

// A shop is recognised by a name longer than 4 bytes in GBK: two Chinese characters or four
// ASCII letters are not enough.
bool is_recognised_shop_name(const std::string& name);

// Every tag of the page, in page order; none when the page is too complex to search.
std::vector<TagEntry> tags_in(const std::string& page_text);

// The anti-forgery token: the text after "_tb_token_=" up to the next double quote or ampersand
// ("&amp;" included).
std::string token_in(std::string_view body);

}  // namespace qv::shop
