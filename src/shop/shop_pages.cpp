#include "shop/shop_pages.h"

#include <boost/regex.hpp>

#include "core/hosts.h"
#include "text/charset.h"
#include "text/text_util.h"

namespace qv::shop {

std::string login_page_url() {
  // redirectURL goes into the query as it stands, not percent-encoded.
  return std::string("https://") + hosts::kLogin +
         "/member/login.jhtml?style=minisimple&redirectURL=https://" + hosts::kMainWeb +
         "/&full_redirect=true&disableQuickLogin=true";
}

std::string crm_tag_page_url() {
  return std::string("https://") + hosts::kCrm + "/label/label_list.htm";
}

std::string shop_name_in(std::string_view page_text) {
  return text::text_between(page_text, "<span class=\"username\">", "</span>");
}

bool is_recognised_shop_name(const std::string& name) { return text::utf8_to_gbk(name).size() > 4; }

std::vector<TagEntry> tags_in(const std::string& page_text) {
  // The tags stand in the page as HTML-escaped object text: an id directly followed by its name.
  static const boost::regex pattern("quot;:([0-9]*?),&quot;name&quot;:&quot;(.*?)&quot",
                                    boost::regex::perl | boost::regex::no_mod_s);
  std::vector<TagEntry> tags;
  try {
    for (boost::sregex_iterator match(page_text.begin(), page_text.end(), pattern), end;
         match != end; ++match) {
      tags.push_back({(*match)[1].str(), (*match)[2].str()});
    }
  } catch (const std::runtime_error&) {
    return {};  // a page too complex for the engine: no tags
  }
  return tags;
}

std::string token_in(std::string_view body) {
  std::string token = text::text_between(body, "_tb_token_=", "\"");
  // In a link the next parameter follows the token after "&" or "&amp;".
  return token.substr(0, token.find('&'));
}

}  // namespace qv::shop
