/*
 * Checks the shop's page readers: the login and tag page addresses, the shop name taken from the
 * first username element and whether it counts as a shop, the tag id and name pairs pulled from
 * entity-escaped script text, and the session token after _tb_token_=. Shop names first pass
 * through text::page_text, with each case's headers choosing the charset, so decoding and reading
 * are checked together.
 */
#include "shop/shop_pages.h"

#include <gtest/gtest.h>

#include "text/page_text.h"

namespace qv::shop {
namespace {

using namespace std::string_literals;

// Both addresses are compared as whole strings, so any change to a query parameter or to its order
// fails here.
TEST(ShopPages, LoginPageAsksForTheCompactForm) {
  EXPECT_EQ(login_page_url(),
            "https://login.taobao.com/member/login.jhtml?style=minisimple&redirectURL="
            "https://www.taobao.com/&full_redirect=true&disableQuickLogin=true");
  EXPECT_EQ(crm_tag_page_url(), "https://crm.taobao.com/label/label_list.htm");
}

constexpr char kUtf8Headers[] = "Content-Type: text/html; charset=utf-8";

struct ShopNameCase {
  const char* name;
  std::string body;
  std::string shop_name;
  bool recognised;
  // Cases that leave this alone declare UTF-8; an empty string gives page_text no charset from the
  // headers.
  const char* headers = kUtf8Headers;
};

class ShopName : public testing::TestWithParam<ShopNameCase> {};

TEST_P(ShopName, IsReadFromTheFirstUsernameElement) {
  std::string name = shop_name_in(text::page_text(GetParam().body, GetParam().headers));
  EXPECT_EQ(name, GetParam().shop_name);
  // The expected results put the recognition cutoff between four and five ASCII letters, and
  // between two and three Chinese characters.
  EXPECT_EQ(is_recognised_shop_name(name), GetParam().recognised);
}

// Each case's name becomes the test name's suffix, so names must stay unique and usable as
// identifiers. The s suffix on the last case keeps the embedded NUL in the body, and the expected
// empty name shows the text is cut there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopName,
    testing::Values(
        ShopNameCase{"three_ascii_letters", "<span class=\"username\">abc</span>", "abc", false},
        ShopNameCase{"four_ascii_letters", "<span class=\"username\">abcd</span>", "abcd", false},
        ShopNameCase{"five_ascii_letters", "<span class=\"username\">abcde</span>", "abcde", true},
        ShopNameCase{"two_chinese_characters", "<span class=\"username\">小店</span>", "小店",
                     false},
        ShopNameCase{"three_chinese_characters", "<span class=\"username\">好小店</span>", "好小店",
                     true},
        ShopNameCase{"markers_ignore_ascii_case", "<SPAN CLASS=\"USERNAME\">shop one</SPAN>",
                     "shop one", true},
        ShopNameCase{
            "first_element_counts",
            "<span class=\"username\">first shop</span><span class=\"username\">second</span>",
            "first shop", true},
        ShopNameCase{"emoji_outside_gbk_kept", "<span class=\"username\">店😀</span>", "店😀", true},
        ShopNameCase{"login_page", "<form>login</form>", "", false},
        ShopNameCase{"not_utf8", "<span class=\"username\">\xB5\xEA\xC6\xCC\xC3\xFB</span>",
                     "店铺名", true, ""},
        ShopNameCase{"text_ends_at_nul", "<span class=\"username\">ab\0cdef</span>"s, "", false}),
    [](const testing::TestParamInfo<ShopNameCase>& info) { return std::string(info.param.name); });

TEST(ShopPages, TagsAreReadInPageOrder) {
  std::string page =
      "x quot;:101,&quot;name&quot;:&quot;新客户&quot; y "
      "quot;:102,&quot;name&quot;:&quot;老客户&quot;"
      " quot;:,&quot;name&quot;:&quot;X&quot; quot;:7,&quot;name&quot;:&quot;A&amp;B&quot;"
      " QUOT;:103,&QUOT;NAME&QUOT;:&QUOT;upper&QUOT;";
  // The third entry has nothing between colon and comma and yields an empty id. The upper-case
  // QUOT run is not matched, so four entries come back. Names keep their entities, as A&amp;B
  // shows.
  std::vector<TagEntry> tags = tags_in(page);
  ASSERT_EQ(tags.size(), 4U);
  EXPECT_EQ(tags[0].tag_id, "101");
  EXPECT_EQ(tags[0].tag_name, "新客户");
  EXPECT_EQ(tags[1].tag_id, "102");
  EXPECT_EQ(tags[1].tag_name, "老客户");
  EXPECT_EQ(tags[2].tag_id, "");
  EXPECT_EQ(tags[2].tag_name, "X");
  EXPECT_EQ(tags[3].tag_name, "A&amp;B");
  EXPECT_TRUE(tags_in("no tags here").empty());
}

std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

// Pages shaped to make the tag pattern work hardest: candidate tags whose lazy parts scan to the
// line's end, a failed closing quote every few bytes, digit runs without the comma. The engine's
// work stays linear in the page, far below its complexity limit, so the tag after them is found.
TEST(ShopPages, LargePagesAreReadWhole) {
  const std::string open = "quot;:,&quot;name&quot;:&quot;";
  // 2 << 20 is 2,097,152 bytes; repeated appends whole pieces until it reaches at least that, so
  // each shape is slightly over 2 MiB.
  const std::size_t size = 2 << 20;
  const std::string shapes[] = {
      repeated(std::string(4090, 'x') + "quot;:", size),
      repeated(open + std::string(4000, 'x') + "\n", size),
      open + repeated("&quo", size),
      repeated("quot;:" + std::string(1000, '1'), size),
      repeated("quot;:1,&quot;name&quot;:&quo", size),
  };
  for (const std::string& shape : shapes) {
    SCOPED_TRACE(shape.substr(0, 40));
    std::string page = shape + "\nquot;:5,&quot;name&quot;:&quot;last&quot;";
    std::vector<TagEntry> tags = tags_in(page);
    ASSERT_EQ(tags.size(), 1U);
    EXPECT_EQ(tags[0].tag_name, "last");
    // The same heavy prefix, read with no headers, must still give up the shop name placed after
    // it.
    EXPECT_EQ(shop_name_in(text::page_text(page + "<span class=\"username\">big shop</span>", "")),
              "big shop");
  }
}

TEST(ShopPages, TokenEndsAtTheNextDoubleQuoteOrAmpersand) {
  // The fourth case gives an empty token because the ampersand follows the equals sign at once;
  // the fifth shows that the first token in the page wins.
  const std::pair<const char*, const char*> cases[] = {
      {"<a href=\"/x?_tb_token_=abc\">", "abc"},
      {"<a href=\"/x?_tb_token_=abc&amp;page=2\">", "abc"},
      {"<a href=\"/x?_tb_token_=e3f1a&x=1\">", "e3f1a"},
      {"<a href=\"/x?_tb_token_=&amp;page=2\">", ""},
      {"_tb_token_=first\" _tb_token_=second\"", "first"},
      {"no token", ""},
  };
  for (const auto& [page, token] : cases) EXPECT_EQ(token_in(page), token) << page;
}

}  // namespace
}  // namespace qv::shop
