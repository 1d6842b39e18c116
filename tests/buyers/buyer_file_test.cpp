/*
 * Tests the buyer file import and export. decode_buyer_file turns raw bytes into UTF-8 text,
 * parse_buyer_text splits it into rows of nickname and buyer ID, export_buyer_text writes rows
 * back as GBK lines, and read_buyer_file reads from disk under size and row limits. The import
 * table pins line endings, how spaces split fields, how the encoding is chosen among GBK, UTF-8
 * and UTF-16 with marks, and how bad bytes are replaced. Further tests check that export
 * round-trips through import and that oversized files are refused with no rows.
 */
#include "buyers/buyer_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/buyer_rows_of.h"
#include "support/temp_folder.h"

namespace qv::buyers {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;  // nickname, buyer ID

using test::compact_rows;

// Collects each row's nickname and ID, and also checks that every row has an empty add result,
// since freshly parsed rows carry none.
Fields fields_of(const BuyerRows& rows) {
  Fields fields;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows.add_result(i), "");
    fields.emplace_back(rows.buyer_nick(i), rows.buyer_id(i));
  }
  return fields;
}

struct ImportCase {
  const char* name;
  std::string bytes;
  Fields rows;
};

class ImportBuyerFile : public testing::TestWithParam<ImportCase> {};

TEST_P(ImportBuyerFile, GivesOneRowPerLineOfOneOrTwoFields) {
  EXPECT_EQ(fields_of(parse_buyer_text(decode_buyer_file(GetParam().bytes))), GetParam().rows);
}

const std::string kZhangSanGbk = "\xD5\xC5\xC8\xFD";  // 张三
const std::string kUtf16LeBom = std::string("\xFF\xFE", 2);
const std::string kUtf16BeBom = std::string("\xFE\xFF", 2);

// Takes UTF-16 units directly instead of decoding UTF-8, so a test can place lone surrogates in
// the text.
std::string utf16(const std::u16string& text, bool big_endian) {
  std::string bytes;
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

// A single space splits a line into nickname and ID, while a line with two separated spaces or
// three fields gives no row. An empty line gives no row, yet a line of one or two spaces gives one
// empty row. A bare CR, a tab, a comma or an ideographic space is part of the nickname. Text stops
// at the first NUL. In binary_bytes_do_not_crash, each of the three bad bytes becomes U+FFFD, and
// the control bytes after the space stay as the ID.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportBuyerFile,
    testing::Values(
        ImportCase{"crlf_lines", "a 1\r\nb\r\n\r\nc 3\r\n", {{"a", "1"}, {"b", ""}, {"c", "3"}}},
        ImportCase{"lf_only_lines", "a 1\nb\n\nc 3", {{"a", "1"}, {"b", ""}, {"c", "3"}}},
        ImportCase{"bare_cr_is_ordinary", "a\rb 2\r\n", {{"a\rb", "2"}}},
        ImportCase{"trailing_space", "nick \r\n", {{"nick", ""}}},
        ImportCase{"leading_space", " 123\r\n", {{"", "123"}}},
        ImportCase{"three_fields_or_two_spaces_skipped", "nick  123\r\na b c\r\nd 4", {{"d", "4"}}},
        ImportCase{"one_space_line", " \r\n", {{"", ""}}},
        ImportCase{"two_space_line", "  \r\n", {{"", ""}}},
        ImportCase{"tabs_commas_ideographic_spaces_are_ordinary",
                   "a\tb,c\xE3\x80\x80"
                   "d 5",
                   {{"a\tb,c\xE3\x80\x80"
                     "d",
                     "5"}}},
        ImportCase{"gbk", kZhangSanGbk + " 7\r\n", {{"张三", "7"}}},
        ImportCase{"utf8_without_bom", "张三 7\r\n李四\r\n", {{"张三", "7"}, {"李四", ""}}},
        // GBK bytes that happen to be valid UTF-8 (they would read as Cyrillic and Greek).
        ImportCase{"gbk_that_is_valid_utf8",
                   "\xD0\xA1\xC3\xB7 7\r\n\xCE\xB0\r\n",
                   {{"小梅", "7"}, {"伟", ""}}},
        ImportCase{"gbk_single_character_valid_utf8", "\xD0\xA1", {{"小", ""}}},
        ImportCase{"utf8_name_with_middle_dot", "约翰·史密斯 5\n", {{"约翰·史密斯", "5"}}},
        ImportCase{"utf8_ascii_and_emoji", "ab😀 1\n", {{"ab😀", "1"}}},
        ImportCase{"utf8_with_bom_bad_byte_is_replaced",
                   "\xEF\xBB\xBF"
                   "a\xFF 1\r\n张三",
                   {{"a\uFFFD", "1"}, {"张三", ""}}},
        ImportCase{"utf8_with_bom_cut_off_and_out_of_range_sequences",
                   "\xEF\xBB\xBF\xE5\r\n\xF5\x9F\x98\x80x 6",
                   {{"\uFFFD", ""}, {"\uFFFD\uFFFD\uFFFD\uFFFDx", "6"}}},
        ImportCase{"utf8_with_bom", "\xEF\xBB\xBF张三 7\r\n", {{"张三", "7"}}},
        ImportCase{"utf16le_with_bom",
                   kUtf16LeBom + utf16(u"张三 7\r\n李四", false),
                   {{"张三", "7"}, {"李四", ""}}},
        ImportCase{"utf16be_with_bom", kUtf16BeBom + utf16(u"张三 7\n", true), {{"张三", "7"}}},
        ImportCase{"utf16le_emoji_pair", kUtf16LeBom + utf16(u"店😀 7", false), {{"店😀", "7"}}},
        // One bad unit spoils one character, never the rest of the file.
        ImportCase{"utf16le_lone_high_surrogate",
                   kUtf16LeBom + utf16(u"张\xD800三 7\r\n李四", false),
                   {{"张\uFFFD三", "7"}, {"李四", ""}}},
        ImportCase{"utf16be_lone_low_surrogate",
                   kUtf16BeBom + utf16(u"a\xDC00 1\nb", true),
                   {{"a\uFFFD", "1"}, {"b", ""}}},
        ImportCase{"utf16_odd_last_byte",
                   kUtf16LeBom + utf16(u"a 1\r\nb", false) + "x",
                   {{"a", "1"}, {"b\uFFFD", ""}}},
        ImportCase{
            "text_ends_at_first_nul", std::string("a 1\r\nb\0c 3", 11), {{"a", "1"}, {"b", ""}}},
        ImportCase{"empty_file", "", {}},
        ImportCase{"binary_bytes_do_not_crash",
                   std::string("\x81\xFF\x80 \x01\x02", 6),
                   {{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\x01\x02"}}}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

// With true, only rows that have any add result are written, failures included; with false, only
// rows without one. count receives the number written, each line ends in CRLF, and a missing ID
// still leaves the separating space.
TEST(ExportBuyerFile, WritesHandledOrUnhandledRowsAsGbkLines) {
  const BuyerRows rows = compact_rows({{"1", "a", "1", "添加成功"},
                                       {"2", "张三", "", ""},
                                       {"3", "c", "3", "添加失败"},
                                       {"4", "d", "4", "已是会员，跳过添加！"}});
  int count = -1;
  EXPECT_EQ(export_buyer_text(rows, true, count), "a 1\r\nc 3\r\nd 4\r\n");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(export_buyer_text(rows, false, count), kZhangSanGbk + " \r\n");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(export_buyer_text({}, false, count), "");
  EXPECT_EQ(count, 0);
}

TEST(ExportBuyerFile, ImportsBackToTheSameRows) {
  // Rows with an empty nickname, an empty ID, both empty, or an emoji go through the GBK export
  // and back; the emoji row returns unchanged, and the all-empty row returns as one empty row.
  const BuyerRows rows = compact_rows({{"1", "张三", "11", ""},
                                       {"2", "no id", "", ""},
                                       {"3", "", "33", ""},
                                       {"4", "😀emoji", "44", ""},
                                       {"5", "", "", ""}});
  int count = 0;
  const BuyerRows back = parse_buyer_text(decode_buyer_file(export_buyer_text(rows, false, count)));
  // "no id" has a space of its own: as in the file format, it reads back as two fields.
  EXPECT_EQ(fields_of(back),
            (Fields{{"张三", "11"}, {"no", "id"}, {"", "33"}, {"😀emoji", "44"}, {"", ""}}));
}

TEST(ExportBuyerFile, ImportsBackWhenItsGbkBytesAreValidUtf8) {
  // These nicknames give GBK bytes that are also valid UTF-8, and with an 8-digit ID appended the
  // import must still read them as GBK.
  for (const char* nick : {"小", "小梅", "伟伟", "小雪", "霞"}) {
    int count = 0;
    const std::string file =
        export_buyer_text(compact_rows({{"1", nick, "12345678", ""}}), false, count);
    EXPECT_EQ(fields_of(parse_buyer_text(decode_buyer_file(file))), (Fields{{nick, "12345678"}}))
        << nick;
  }
}

TEST(ReadBuyerFile, UnreadableFilesGiveNoRows) {
  const test::TempFolder dir;
  std::ofstream(dir.file("empty.txt")).close();
  // A missing file, an empty file and a folder all give no rows and no refusal, so the caller
  // finds nothing to import instead of an error.
  for (const std::string& path : {dir.file("missing.txt"), dir.file("empty.txt"), dir.path()}) {
    const ReadBuyerFile read = read_buyer_file(path);
    EXPECT_TRUE(read.rows.empty()) << path;
    EXPECT_EQ(read.refusal, "") << path;
  }
  std::ofstream(dir.file("one.txt"), std::ios::binary) << "a 1\r\n";
  EXPECT_EQ(read_buyer_file(dir.file("one.txt")).rows.size(), 1U);
}

TEST(ReadBuyerFile, RefusesAFileTooLargeToHold) {
  const test::TempFolder dir;
  const std::string huge = dir.file("huge.txt");
  std::ofstream(huge).close();
  std::filesystem::resize_file(huge, kMaxBuyerFileBytes + 1);  // sparse: nothing is written
  // Ten million and one buyers of one letter each: a small file, too many rows.
  const std::string many = dir.file("many.txt");
  {
    std::string lines;
    // Writes kMaxBuyerRows + 1 lines, one past the limit.
    for (std::size_t i = 0; i <= kMaxBuyerRows; ++i) lines += "a\n";
    std::ofstream(many, std::ios::binary) << lines;
  }
  for (const std::string& path : {huge, many}) {
    const ReadBuyerFile read = read_buyer_file(path);
    EXPECT_TRUE(read.rows.empty()) << path;
    // Both limits give no rows and the same refusal text.
    EXPECT_NE(read.refusal.find("没有导入，列表保持不变"), std::string::npos) << read.refusal;
  }
  std::string exactly;
  for (std::size_t i = 0; i < kMaxBuyerRows; ++i) exactly += "b\n";
  std::ofstream(many, std::ios::binary) << exactly;
  // Exactly kMaxBuyerRows rows are accepted, so the limit is inclusive; writing to many again
  // truncates the earlier file.
  EXPECT_EQ(read_buyer_file(many).rows.size(), kMaxBuyerRows);
}

TEST(ParseBuyerText, KeepsEveryRowInItsOwnTextAndStopsPastTheLimit) {
  // With a limit of 2, parsing stops after the third row, one past the limit, so the caller can
  // tell the limit was passed; that row's first field is its one-based number, 3.
  const BuyerRows rows = parse_buyer_text("a 1\r\nb\r\nc 3\r\nd\r\n", 2);
  EXPECT_EQ(rows.size(), 3U) << "one past the limit tells the caller";
  EXPECT_EQ(rows.row(2), (BuyerRow{"3", "c", "3", ""}));
  EXPECT_EQ(rows.text(), "a 1\r\nb\r\nc 3\r\nd\r\n") << "rows point into the text";
}

}  // namespace
}  // namespace qv::buyers
