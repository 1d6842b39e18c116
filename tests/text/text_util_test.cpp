/*
 * Tests marker extraction, URL encoding, space trimming and the GBK/UTF-8 conversions with
 * table-driven and plain cases. Each table has a PrintTo so that a failure names its case.
 */
#include "text/text_util.h"

#include <gtest/gtest.h>

#include <ostream>

#include "text/charset.h"

namespace qv::text {
namespace {

struct BetweenCase {
  const char* name;
  std::string text;
  std::string start;
  std::string end;
  int start_position;
  bool case_sensitive;
  std::string expected;
};

void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }

class TextBetween : public testing::TestWithParam<BetweenCase> {};

TEST_P(TextBetween, GivesTheTextBetweenTheMarkers) {
  const BetweenCase& c = GetParam();
  EXPECT_EQ(text_between(c.text, c.start, c.end, c.start_position, c.case_sensitive), c.expected);
}

// Markers fold ASCII case only, unless case_sensitive is set. The first start marker found from
// start_position wins, and a position below one reads like one. An empty start marker reads from
// the beginning, while an empty or missing end marker gives an empty result. #引号 stands for a
// double quote, and markers match only at character boundaries.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBetween,
    testing::Values(BetweenCase{"plain", "a<b>c</b>d", "<b>", "</b>", 1, false, "c"},
                    BetweenCase{"ascii_case_folded", "a<b>c</b>d", "<B>", "</B>", 1, false, "c"},
                    BetweenCase{"case_kept_when_asked", "a<b>c</b>d", "<B>", "</B>", 1, true, ""},
                    BetweenCase{"end_marker_missing", "a<b>c</b>d", "<b>", "</i>", 1, false, ""},
                    BetweenCase{"nothing_between", "<b></b>", "<b>", "</b>", 1, false, ""},
                    BetweenCase{"first_start_marker_wins", "x=1;x=2;", "x=", ";", 1, false, "1"},
                    BetweenCase{"start_position", "x=1;x=2;", "x=", ";", 2, false, "2"},
                    BetweenCase{"start_position_below_one", "x=1;", "x=", ";", -5, false, "1"},
                    BetweenCase{"quote_placeholder", "<input value=\"42\">", "value=#引号", "#引号",
                                1, false, "42"},
                    BetweenCase{"empty_end_marker", "abc", "a", "", 1, false, ""},
                    BetweenCase{"empty_start_marker", "abc;", "", ";", 1, false, "abc"},
                    BetweenCase{"empty_text", "", "a", "b", 1, false, ""},
                    // "丂" is E4 B8 82: a marker of its trailing bytes must not match inside it.
                    BetweenCase{"character_boundaries_only", "\xE4\xB8\x82xy\xB8\x82z;", "\xB8\x82",
                                ";", 1, false, "z"},
                    BetweenCase{"chinese_markers", "店铺：小店<br>", "店铺：", "<br>", 1, false,
                                "小店"},
                    BetweenCase{"non_ascii_not_folded", "ÄbÄ", "ä", "Ä", 1, false, ""}),
    [](const testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

struct EncodeCase {
  const char* name;
  std::string text;
  Unreserved unreserved;
  Bytes bytes;
  std::string expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class UrlEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncode, EscapesTheRightBytes) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(url_encode(c.text, c.unreserved, c.bytes), c.expected);
}

// With Unreserved::Kept, letters, digits, '.' and '-' stay, while space, '/', '_' and '~' are
// escaped here. Bytes picks GBK or UTF-8 before escaping, and each byte becomes % plus two
// upper-case hex digits, as in %0A.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncode,
    testing::Values(
        EncodeCase{"unreserved_kept", "a b/c_d.e-f~", Unreserved::Kept, Bytes::Gbk,
                   "a%20b%2Fc%5Fd.e-f%7E"},
        EncodeCase{"everything_escaped", "a b", Unreserved::Escaped, Bytes::Gbk, "%61%20%62"},
        EncodeCase{"chinese_as_gbk", "中文", Unreserved::Kept, Bytes::Gbk, "%D6%D0%CE%C4"},
        EncodeCase{"chinese_as_utf8", "中文", Unreserved::Kept, Bytes::Utf8, "%E4%B8%AD%E6%96%87"},
        EncodeCase{"low_byte_two_digits", "\n", Unreserved::Kept, Bytes::Utf8, "%0A"},
        EncodeCase{"empty", "", Unreserved::Kept, Bytes::Utf8, ""}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// Spaces and U+3000 go from both ends, but a tab stays; remove_spaces drops them everywhere.
TEST(TrimSpaces, RemovesAsciiAndIdeographicSpacesOnly) {
  EXPECT_EQ(trim_spaces(" \u3000a b\t\u3000 "), "a b\t");
  EXPECT_EQ(trim_spaces("\u3000\u3000"), "");
  EXPECT_EQ(remove_spaces(" k = v\u3000w "), "k=vw");
}

// With no charset names, convert_charset goes from UTF-8 to GBK.
TEST(Charset, GbkRoundTripsChineseText) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文
  EXPECT_EQ(gbk_to_utf8(gbk), "中文");
  EXPECT_EQ(utf8_to_gbk("中文"), gbk);
  EXPECT_EQ(convert_charset("中文"), gbk);
  EXPECT_EQ(convert_charset(gbk, "GBK", "UTF-8"), "中文");
}

// Broken UTF-8 gives an empty string rather than partial output, and a NUL ends the input.
TEST(Charset, Utf8ToGbkIsStrictAboutBrokenInput) {
  EXPECT_EQ(utf8_to_gbk("ok\xE4\xB8"), "");  // cut off inside a character
  EXPECT_EQ(utf8_to_gbk("\xFF"), "");
  EXPECT_EQ(utf8_to_gbk(std::string("a\0b", 3)), "a");
}

// A character outside GBK takes four bytes, so x plus the emoji is 5 bytes and decodes back
// unchanged.
TEST(Charset, KeepsCharactersOutsideGbkThroughGb18030) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
  const std::string encoded = utf8_to_gbk("x" + emoji);
  EXPECT_EQ(encoded.size(), 5u);
  EXPECT_EQ(gbk_to_utf8(encoded), "x" + emoji);
}

TEST(Charset, ConvertsWithNamedSetsAndSkipsBytes) {
  EXPECT_EQ(convert_charset(""), "");
  // UTF-16 output starts with the byte-order mark FF FE; a fourth argument of 2 drops those first
  // two bytes.
  EXPECT_EQ(convert_charset("a", "UTF-8", "UTF-16"), std::string("\xFF\xFE"
                                                                 "a\0",
                                                                 4));
  EXPECT_EQ(convert_charset("a", "UTF-8", "UTF-16", 2), std::string("a\0", 2));
  // An unknown charset name gives an empty string, and an unconvertible byte becomes '?' here but
  // U+FFFD in gbk_to_utf8.
  EXPECT_EQ(convert_charset("a", "no-such-set", "GBK"), "");
  EXPECT_EQ(convert_charset("a\xFF"
                            "b"),
            "a?b");
  EXPECT_EQ(gbk_to_utf8("a\xFF"), "a\uFFFD");
}

}  // namespace
}  // namespace qv::text
