/*
 * Checks that page_text decodes page bytes as UTF-8 only when the page or the response headers
 * declare it, and as GBK, with GB18030's four-byte forms, otherwise.
 */
#include "text/page_text.h"

#include <gtest/gtest.h>

namespace qv::text {
namespace {

using namespace std::string_literals;

struct PageTextCase {
  const char* name;
  std::string body;
  std::string headers;
  std::string text;
};

class PageText : public testing::TestWithParam<PageTextCase> {};

// Each case gives the body, the raw response headers and the expected UTF-8 text.
TEST_P(PageText, ReadsUtf8WhenSaidSoAndGbkOtherwise) {
  EXPECT_EQ(page_text(GetParam().body, GetParam().headers), GetParam().text);
}

const std::string kPadding(498, ' ');  // "utf-8" after it begins at byte 499 (1-based)

// The padded cases bound how far in a declaration is read; one starting a byte later is ignored. A
// lower-case "utf-8" in the page counts, but "UTF-8" in the page does not. A bad byte becomes
// U+FFFD in either decoding, and text ends at the first NUL, which the s literal keeps in the
// body.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageText,
    testing::Values(
        PageTextCase{"said_by_page", "<meta charset=utf-8>小店", "", "<meta charset=utf-8>小店"},
        PageTextCase{"said_by_headers_in_capitals", "小店",
                     "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8", "小店"},
        PageTextCase{"said_at_the_last_early_byte", kPadding + "utf-8小", "", kPadding + "utf-8小"},
        // GBK 小 is valid UTF-8 too: only what the page says decides.
        PageTextCase{"said_too_late", kPadding + " utf-8\xD0\xA1", "", kPadding + " utf-8小"},
        PageTextCase{"upper_case_in_page_is_not_said", "charset=UTF-8 \xD0\xA1", "",
                     "charset=UTF-8 小"},
        PageTextCase{"gbk_by_default", "\xB5\xEA\xC6\xCC\xC3\xFB", "", "店铺名"},
        PageTextCase{"gbk_declared", "\xB5\xEA", "Content-Type: text/html; charset=GBK", "店"},
        PageTextCase{"gb18030_emoji_kept", "\x94\x39\xFC\x36", "", "😀"},
        PageTextCase{"bad_gbk_byte_marked",
                     "a\xFF"
                     "b",
                     "", "a\uFFFDb"},
        PageTextCase{"bad_utf8_byte_marked",
                     "utf-8 a\xFF"
                     "b",
                     "", "utf-8 a\uFFFDb"},
        PageTextCase{"ends_at_first_nul", "utf-8 ab\0cd"s, "", "utf-8 ab"}),
    [](const testing::TestParamInfo<PageTextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::text
