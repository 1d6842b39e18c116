/*
 * Tests split_text against a table. A leading separator gives an empty first piece, and adjacent
 * separators give an empty piece between them. A trailing separator adds no piece, and empty text
 * gives none.
 */
#include "text/split_text.h"

#include <gtest/gtest.h>

namespace qv::text {
namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
};

class SplitText : public testing::TestWithParam<SplitCase> {};

// The text is cut only at separators and nothing else is dropped, so joining the pieces back gives
// the text minus its final trailing separator.
TEST_P(SplitText, FollowsTheSplitRule) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(split_text(c.text, c.separator), c.pieces);
}

// Separators match only where a UTF-8 character starts. A stray lead byte, a cut-off sequence or a
// GBK pair is stepped over without swallowing the separator right after it, so "a\xE4\r\n" still
// splits after the E4. Bytes that do not line up as characters, as in the first Chinese case, are
// never split.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitText,
    testing::Values(
        SplitCase{"two_fields", "a b", " ", {"a", "b"}},
        SplitCase{"trailing_separator_adds_nothing", "a ", " ", {"a"}},
        SplitCase{"leading_separator_gives_empty_first", " b", " ", {"", "b"}},
        SplitCase{"adjacent_separators_give_empty_piece", "a  b", " ", {"a", "", "b"}},
        SplitCase{"one_separator", " ", " ", {""}},
        SplitCase{"two_separators", "  ", " ", {"", ""}}, SplitCase{"empty_text", "", " ", {}},
        SplitCase{"crlf_lines", "a 1\r\nb\r\n\r\nc 3\r\n", "\r\n", {"a 1", "b", "", "c 3"}},
        SplitCase{"update_log", "A@@B", "@", {"A", "", "B"}},
        // "丂" is E4 B8 82; a separator of its trailing bytes must not match inside it.
        SplitCase{"only_at_character_boundaries", "\xE4\xB8\x82x", "\xB8\x82", {"\xE4\xB8\x82x"}},
        SplitCase{"chinese_separator", "甲丂乙丂", "丂", {"甲", "乙"}},
        // A stray lead byte (GBK, or a cut-off character) is one character: what follows counts.
        SplitCase{"separator_after_stray_lead_byte", "a\xE4\r\nb\r\n", "\r\n", {"a\xE4", "b"}},
        SplitCase{"separator_after_cut_off_sequence", "\xF0\x9F\r\nb", "\r\n", {"\xF0\x9F", "b"}},
        SplitCase{"separator_after_gbk_character", "\xD5\xC5 7", " ", {"\xD5\xC5", "7"}},
        SplitCase{"separator_after_byte_above_f7", "\xFA\n\n", "\n", {"\xFA", ""}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::text
