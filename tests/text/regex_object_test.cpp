/*
 * Tests RegexObject, which stores the matches of its last search and answers later reads from that
 * stored state. Matches and groups are numbered from 1, and a number out of range reads as an
 * empty string.
 */
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::text {
namespace {

// match and group choose what submatch_text reads; match_count is how many matches the search must
// find.
struct RegexCase {
  const char* name;
  std::string pattern;
  std::string subject;
  bool case_sensitive;
  int match;
  int group;
  std::string expected;
  int match_count;
};

// Lets GoogleTest name a failing case instead of dumping its bytes.
void PrintTo(const RegexCase& c, std::ostream* os) { *os << c.name; }

class RegexSearch : public testing::TestWithParam<RegexCase> {};

TEST_P(RegexSearch, ReadsTheGroupOfTheMatch) {
  const RegexCase& c = GetParam();
  RegexObject regex;
  ASSERT_TRUE(regex.search(c.pattern, c.subject, c.case_sensitive));
  EXPECT_EQ(regex.submatch_text(c.match, c.group), c.expected);
  EXPECT_EQ(regex.match_count(), c.match_count);
}

// Matching ignores case by default. The dot matches one whole character, Chinese or beyond the
// Basic Multilingual Plane included, except the line feed; it is literal when escaped or inside
// brackets. A leading ] and a POSIX class stay inside their bracket class, so a dot after them is
// a real one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexSearch,
    testing::Values(
        RegexCase{"star_is_greedy", "a(.*)b", "a1b2b", false, 1, 1, "1b2", 1},
        RegexCase{"dot_stops_at_line_feed_1", "a(.*)b", "a1b\na2b", false, 1, 1, "1", 2},
        RegexCase{"dot_stops_at_line_feed_2", "a(.*)b", "a1b\na2b", false, 2, 1, "2", 2},
        RegexCase{"case_ignored_by_default", "(abc)", "ABC", false, 1, 1, "ABC", 1},
        RegexCase{"no_second_match", "a(.)", "a1", false, 2, 1, "", 1},
        RegexCase{"no_second_group", "a(.)", "a1", false, 1, 2, "", 1},
        RegexCase{"chinese_is_one_character", "名(.)片", "名甲片", false, 1, 1, "甲", 1},
        RegexCase{"token", "_tb_token_=([^;]*)", "cna=x;_tb_token_=abc;t=1", false, 1, 1, "abc", 1},
        RegexCase{"lazy", "id=(.*?);", "id=1;id=2;", false, 1, 1, "1", 2},
        // The dot refuses the line feed only.
        RegexCase{"dot_matches_carriage_return", "a(.)b", "a\rb", false, 1, 1, "\r", 1},
        RegexCase{"dot_matches_form_feed", "a(.)b", "a\fb", false, 1, 1, "\f", 1},
        RegexCase{"dot_matches_next_line", "a(.)b", "a\u0085b", false, 1, 1, "\u0085", 1},
        RegexCase{"dot_matches_line_separator", "a(.)b", "a\u2028b", false, 1, 1, "\u2028", 1},
        RegexCase{"dot_matches_paragraph_separator", "a(.)b", "a\u2029b", false, 1, 1, "\u2029", 1},
        RegexCase{"dot_matches_plane_1_character", "a(.)b", "a\U00012028b", false, 1, 1,
                  "\U00012028", 1},
        RegexCase{"dot_stops_at_line_feed_across_cr", "a(.*)", "a1\r\n2", false, 1, 1, "1\r", 1},
        RegexCase{"escaped_dot_is_literal", "a\\.(.)", "axya.z", false, 1, 1, "z", 1},
        RegexCase{"dot_in_class_is_literal", "a([.x])", "aya.", false, 1, 1, ".", 1},
        RegexCase{"dot_after_class_with_bracket", "[]a](.)", "]\r", false, 1, 1, "\r", 1},
        RegexCase{"dot_after_posix_class", "[[:digit:].](.)", "5\r", false, 1, 1, "\r", 1}),
    [](const testing::TestParamInfo<RegexCase>& info) { return std::string(info.param.name); });

// search returns true when the pattern compiles, even if nothing matches.
TEST(RegexObject, CaseSensitiveSearchDoesNotFoldLetters) {
  RegexObject regex;
  EXPECT_TRUE(regex.search("abc", "ABC", true));
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.submatch_count(), 0);
}

// A failed compile returns false and leaves every reader empty, yet the next search works.
TEST(RegexObject, BadPatternFailsAndLeavesTheObjectUsable) {
  RegexObject regex;
  EXPECT_FALSE(regex.search("a(b", "ab"));
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.submatch_text(1, 1), "");
  EXPECT_EQ(regex.replace("x"), "");
  EXPECT_TRUE(regex.search("(b)", "ab"));
  EXPECT_EQ(regex.submatch_text(1, 1), "b");
}

TEST(RegexObject, FreshObjectReadsEmpty) {
  const RegexObject regex;
  EXPECT_EQ(regex.match_count(), 0);
  EXPECT_EQ(regex.match_text(1), "");
  EXPECT_EQ(regex.submatch_text(1, 1), "");
  EXPECT_EQ(regex.get_pattern(), "");
  EXPECT_EQ(regex.submatch_count(), 0);
}

// With the extra flags set, each #引号 in the pattern becomes a double quote, as get_pattern shows.
TEST(RegexObject, QuotePlaceholderAndPattern) {
  RegexObject regex;
  ASSERT_TRUE(regex.search("id=#引号(.*?)#引号", "<a id=\"7\" b=\"8\">", false, true, true, true));
  EXPECT_EQ(regex.get_pattern(), "id=\"(.*?)\"");
  EXPECT_EQ(regex.submatch_text(1, 1), "7");
  EXPECT_EQ(regex.match_text(1), "id=\"7\"");
  EXPECT_EQ(regex.submatch_count(), 1);
}

// The default search anchors ^ and $ at each line and finds every match; a false fourth argument
// drops the per-line anchoring, and a false fifth stops at the first match.
TEST(RegexObject, MultilineAnchorsAndGlobalOption) {
  RegexObject regex;
  ASSERT_TRUE(regex.search("^x(\\d)$", "x1\nx2"));
  EXPECT_EQ(regex.match_count(), 2);
  ASSERT_TRUE(regex.search("^x(\\d)$", "x1\nx2", false, false));
  EXPECT_EQ(regex.match_count(), 0);
  ASSERT_TRUE(regex.search("x(\\d)", "x1\nx2", false, true, false));
  EXPECT_EQ(regex.match_count(), 1);
}

// replace fills in $1, $2 and $& for every match; a copy keeps its own matches after the original
// searches again.
TEST(RegexObject, ReplaceWithGroupsAndCopyKeepsMatches) {
  RegexObject regex;
  ASSERT_TRUE(regex.search("(\\w)=(\\d)", "a=1; b=2"));
  EXPECT_EQ(regex.replace("$2=$1"), "1=a; 2=b");
  const RegexObject copy = regex.copy();
  regex.search("z", "z");
  EXPECT_EQ(copy.submatch_text(2, 1), "b");
  EXPECT_EQ(copy.replace("[$&]"), "[a=1]; [b=2]");
}

}  // namespace
}  // namespace qv::text
