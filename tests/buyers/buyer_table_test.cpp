/*
 * Tests how buyer files are recognised and opened as tables. is_table_file decides from the file
 * name's last extension, ignoring case, or from a zip signature in the first bytes.
 * open_table_file reads a file in whichever of its charsets it is written, and splits a .tsv at
 * tabs. It refuses, with a reason and a note that the list stays unchanged, files that are empty,
 * blank, over kMaxBuyerFileBytes, missing, or not files at all.
 */
#include "buyers/buyer_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "buyers/buyer_file.h"
#include "support/temp_folder.h"
#include "table_rows.h"

namespace qv::buyers {
namespace {

using test::Rows;
using test::rows_of;

TEST(IsTableFile, ByNameOrZipSignature) {
  struct Case {
    const char* path;
    std::string_view first_bytes;
    bool table;
  };
  // "PK" alone is too short to count as the signature; the full four bytes are needed. Only the
  // last extension counts, so a.csv.txt is not a table, and "csv" with no dot is not either.
  for (const Case& c :
       {Case{"/d/a.csv", "", true}, Case{"/d/A.CSV", "nick", true}, Case{"/d/b.Tsv", "", true},
        Case{"/d/c.XLSX", "", true}, Case{"/d/list.txt", "PK\x03\x04\x14", true},
        Case{"/d/list.txt", "PK", false}, Case{"/d/list.txt", "nick 1", false},
        Case{"/d/old.xls", "\xD0\xCF\x11\xE0", false}, Case{"/d/csv", "", false},
        Case{"/d/a.csv.txt", "", false}}) {
    EXPECT_EQ(is_table_file(c.path, c.first_bytes), c.table) << c.path;
  }
}

// Builds UTF-16LE bytes: the byte-order mark FF FE, then each code unit low byte first.
std::string utf16le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

struct FileCase {
  const char* name;
  const char* file_name;
  std::string bytes;
  Rows rows;
};

class OpenTableFile : public testing::TestWithParam<FileCase> {};

// Each case gets its own folder; a table that opens must come with an empty refusal.
TEST_P(OpenTableFile, ReadsTheFileInItsCharset) {
  const qv::test::TempFolder folder;
  const std::string path = folder.file(GetParam().file_name);
  qv::test::write_file(path, GetParam().bytes);
  const OpenedTable opened = open_table_file(path);
  ASSERT_NE(opened.table, nullptr) << opened.refusal;
  EXPECT_EQ(opened.refusal, "");
  EXPECT_EQ(rows_of(*opened.table), GetParam().rows);
}

const Rows kHeaderAndZhangSan = {{"买家会员名", "买家ID"}, {"张三", "7"}};

// The same header and row are read from GBK, UTF-8 with and without a byte-order mark, and
// UTF-16LE. A .TSV name means tab-separated, so the comma stays inside the first cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenTableFile,
    testing::Values(
        // 买家会员名,买家ID / 张三,7 in GBK
        FileCase{
            "gbk", "orders.csv",
            "\xC2\xF2\xBC\xD2\xBB\xE1\xD4\xB1\xC3\xFB,\xC2\xF2\xBC\xD2ID\r\n\xD5\xC5\xC8\xFD,7\r\n",
            kHeaderAndZhangSan},
        FileCase{"utf8", "orders.csv", "买家会员名,买家ID\n张三,7\n", kHeaderAndZhangSan},
        FileCase{"utf8_with_bom", "orders.csv", "\xEF\xBB\xBF买家会员名,买家ID\n张三,7\n",
                 kHeaderAndZhangSan},
        FileCase{"utf16le_with_bom", "orders.csv", utf16le(u"买家会员名\t买家ID\r\n张三\t7\r\n"),
                 kHeaderAndZhangSan},
        FileCase{"tsv_name_means_tab", "orders.TSV", "a,b\tc\n", {{"a,b", "c"}}},
        FileCase{"header_only", "orders.csv", "nick,id\r\n", {{"nick", "id"}}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(OpenTableFile, RefusesFilesWithoutRowsOrTooLarge) {
  const qv::test::TempFolder folder;
  qv::test::write_file(folder.file("empty.csv"), "");
  qv::test::write_file(folder.file("blank.csv"), "\r\n , \r\n");
  qv::test::write_file(folder.file("huge.csv"), "");
  std::filesystem::resize_file(folder.file("huge.csv"), kMaxBuyerFileBytes + 1);  // sparse
  struct Case {
    std::string path;
    const char* says;
  };
  // The folder itself is not a readable file. A line holding only spaces and a comma counts as
  // blank, like an empty file.
  for (const Case& c :
       {Case{folder.file("empty.csv"), "空的"}, Case{folder.file("blank.csv"), "空的"},
        Case{folder.file("huge.csv"), "太大"}, Case{folder.file("missing.csv"), "读不了"},
        Case{folder.path(), "读不了"}}) {
    const OpenedTable opened = open_table_file(c.path);
    EXPECT_EQ(opened.table, nullptr) << c.path;
    EXPECT_NE(opened.refusal.find(c.says), std::string::npos) << opened.refusal;
    // Every refusal also says that the list stays unchanged.
    EXPECT_NE(opened.refusal.find("列表保持不变"), std::string::npos) << opened.refusal;
  }
}

}  // namespace
}  // namespace qv::buyers
