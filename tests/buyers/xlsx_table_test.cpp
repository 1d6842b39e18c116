/*
 * Tests opening and reading spreadsheet files. Workbooks are written with libxlsxwriter or zipped
 * by hand with libzip, opened with open_table_file, and walked through rows_of, and the resulting
 * rows are compared cell for cell. Damage is refused in one of two ways. At opening, the table is
 * null and the refusal names the cause and also holds a fixed closing text. While the rows are
 * read, the rows before the damage come first and then the refusal. workbook_files builds a
 * workbook whose first sheet is not sheet1.xml, so reading the wrong sheet would show.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <fstream>
#include <iterator>

#include "buyers/buyer_table.h"
#include "support/temp_folder.h"
#include "table_rows.h"

namespace qv::buyers {
namespace {

using test::Rows;
using test::rows_of;
using ZipFiles = std::vector<std::pair<std::string, std::string>>;  // name, contents

// Reads the whole file as binary; a file that cannot be opened gives an empty string.
std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The method applies to every entry. ZIP_CM_STORE leaves the bytes unpacked, so a test can change
// them in the written file. The buffers are not owned by libzip and are read at zip_close, so
// `files` must outlive that call.
void write_zip(const std::string& path, const ZipFiles& files,
               zip_int32_t method = ZIP_CM_DEFLATE) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, contents] : files) {
    zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// No refusal is expected at opening or during the walk. A null table gives no rows, so the
// comparison fails instead of the test crashing.
Rows rows_of_file(const std::string& path) {
  const OpenedTable opened = open_table_file(path);
  EXPECT_EQ(opened.refusal, "");
  if (opened.table == nullptr) return {};
  std::string refusal;
  const Rows rows = rows_of(*opened.table, &refusal);
  EXPECT_EQ(refusal, "");
  return rows;
}

// Shared strings (one of them rich text), a long ID written as a number, a gap in a row, a row
// left out, a formula's string result, a boolean and a row of formatting only.
void write_orders_workbook(const std::string& path) {
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  lxw_format* bold = workbook_add_format(workbook);
  format_set_bold(bold);
  worksheet_write_string(sheet, 0, 0, "Nick", nullptr);
  worksheet_write_string(sheet, 0, 1, "Note", nullptr);
  worksheet_write_string(sheet, 0, 2, "BuyerID", nullptr);
  worksheet_write_string(sheet, 1, 0, "alice", nullptr);
  // A rich string of two runs, the second bold, whose text has characters that XML must escape.
  lxw_rich_string_tuple red = {nullptr, const_cast<char*>("red")};
  lxw_rich_string_tuple wine = {bold, const_cast<char*>("wine & <tea>")};
  lxw_rich_string_tuple* runs[] = {&red, &wine, nullptr};
  worksheet_write_rich_string(sheet, 1, 1, runs, nullptr);
  worksheet_write_number(sheet, 1, 2, 2984123456789.0, nullptr);
  worksheet_write_string(sheet, 2, 0, "bob", nullptr);
  worksheet_write_number(sheet, 2, 2, 12, nullptr);
  worksheet_write_number(sheet, 4, 2, 1.5, nullptr);
  worksheet_write_string(sheet, 5, 0, "carol", nullptr);
  // A formula stored with its cached string result; the reader shows that result.
  worksheet_write_formula_str(sheet, 5, 1, "=A6", nullptr, "carol");
  worksheet_write_boolean(sheet, 5, 3, 1, nullptr);
  // A blank cell that carries only a format, in a row with nothing else.
  worksheet_write_blank(sheet, 7, 0, bold);
  worksheet_write_string(sheet, 8, 1, "  padded  ", nullptr);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

TEST(XlsxTable, ReadsCellsInTheirColumns) {
  const qv::test::TempFolder folder;
  write_orders_workbook(folder.file("orders.xlsx"));
  // Row 3 was never written and row 7 holds only formatting, so neither gives a row. Gaps inside a
  // row become "", trailing empty cells are not added, rich runs join without markup, the long ID
  // shows as digits, and the boolean reads TRUE.
  EXPECT_EQ(rows_of_file(folder.file("orders.xlsx")),
            (Rows{{"Nick", "Note", "BuyerID"},
                  {"alice", "redwine & <tea>", "2984123456789"},
                  {"bob", "", "12"},
                  {"", "", "1.5"},
                  {"carol", "carol", "", "TRUE"},
                  {"", "  padded  "}}));
}

// The first sheet of two, with a Chinese header, in a file named like a text file.
TEST(XlsxTable, ReadsTheFirstSheetOnlyAndAgainFromTheTop) {
  const qv::test::TempFolder folder;
  const std::string path = folder.file("买家.txt");
  lxw_workbook* workbook = workbook_new(path.c_str());
  lxw_worksheet* orders = workbook_add_worksheet(workbook, "订单");
  lxw_worksheet* notes = workbook_add_worksheet(workbook, "备注");
  const char* header[] = {"买家会员名", "买家ID", "订单编号"};
  for (int column = 0; column < 3; ++column)
    worksheet_write_string(orders, 0, static_cast<lxw_col_t>(column), header[column], nullptr);
  worksheet_write_string(orders, 1, 0, "张三", nullptr);
  worksheet_write_number(orders, 1, 1, 2200123456789.0, nullptr);
  worksheet_write_string(orders, 1, 2, "3012345678901234567", nullptr);
  worksheet_write_string(orders, 2, 0, "李 四", nullptr);
  worksheet_write_number(orders, 2, 1, 99, nullptr);
  worksheet_write_string(notes, 0, 0, "不该读到", nullptr);
  ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);

  // is_table_file decides from the first four bytes as well as the path, so a workbook named .txt
  // is still taken as a table.
  std::string first_bytes = read_bytes(path).substr(0, 4);
  ASSERT_TRUE(is_table_file(path, first_bytes));
  const OpenedTable opened = open_table_file(path);
  ASSERT_NE(opened.table, nullptr) << opened.refusal;
  std::vector<std::string> preview;
  // A visitor that returns false stops after the header, and that is no refusal.
  EXPECT_EQ(opened.table->for_each_row([&preview](const TableCells& cells) {
    preview.emplace_back(cells.at(0));
    return false;
  }),
            "");
  EXPECT_EQ(preview, std::vector<std::string>{"买家会员名"});
  // A second walk of the same table starts again from the first row, and the second sheet's text
  // never appears.
  EXPECT_EQ(rows_of(*opened.table), (Rows{{"买家会员名", "买家ID", "订单编号"},
                                          {"张三", "2200123456789", "3012345678901234567"},
                                          {"李 四", "99"}}));
}

// The first listed sheet points through rId7 to data.xml, even though its sheetId is 2 and the
// other sheet's part is sheet1.xml. The id attribute is written with the prefix rel.
const char* kWorkbookXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="数据" sheetId="2" rel:id="rId7"/><sheet name="旧" sheetId="1" rel:id="rId2"/>)"
    R"(</sheets></workbook>)";

// rId2's target is relative to xl/, while rId7's target is absolute from the archive root. They
// are listed in the opposite order from workbook.xml.
const char* kRelationshipsXml =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId2" Target="worksheets/sheet1.xml" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/>)"
    R"(<Relationship Id="rId7" Target="/xl/worksheets/data.xml" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"/>)"
    R"(</Relationships>)";

// Wraps the given row markup in a worksheet's sheetData.
std::string sheet_xml(const std::string& rows) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         "<sheetData>" +
         rows + "</sheetData></worksheet>";
}

// A workbook whose first sheet (not sheet1.xml) holds `rows`, written as the seller's tools may
// write it: inline strings, no shared strings.
ZipFiles workbook_files(const std::string& rows) {
  // sheet1.xml holds a single cell "1", which would show in the rows if that part were read
  // instead of data.xml.
  return {{"xl/workbook.xml", kWorkbookXml},
          {"xl/_rels/workbook.xml.rels", kRelationshipsXml},
          {"xl/worksheets/sheet1.xml", sheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
          {"xl/worksheets/data.xml", sheet_xml(rows)}};
}

TEST(XlsxTable, ReadsInlineStringsAndNumbersInEveryForm) {
  const qv::test::TempFolder folder;
  write_zip(
      folder.file("inline.xlsx"),
      workbook_files(
          R"(<row r="1"><c r="A1" t="inlineStr"><is><t>买家会员名</t></is></c>)"
          R"(<c r="B1" t="inlineStr"><is><r><t>买家</t></r><r><rPr><b/></rPr><t>ID</t></r>)"
          R"(<rPh sb="0" eb="2"><t>マイカ</t></rPh></is></c></row>)"
          R"(<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve"> 张 三 </t></is></c>)"
          R"(<c r="B2"><v>2.984123456789E12</v></c></row>)"
          R"(<row r="4"><c r="A4" t="str"><f>A2</f><v>李&amp;四</v></c>)"
          R"(<c r="C4" t="b"><v>0</v></c><c r="D4" t="e"><v>#N/A</v></c></row>)"
          R"(<row><c t="inlineStr"><is><t>x</t></is></c><c><v>7.0</v></c></row>)"));
  // The phonetic rPh text is left out and the runs "买家" and "ID" join. xml:space keeps the spaces.
  // The exponent number becomes digits, and the missing row 3 is skipped. The formula's cached
  // value loses its &amp; escape, t="b" 0 reads FALSE, the error shows as written, and the skipped
  // B4 is "". Cells without an r attribute take their places in order, and 7.0 reads 7.
  EXPECT_EQ(rows_of_file(folder.file("inline.xlsx")), (Rows{{"买家会员名", "买家ID"},
                                                            {" 张 三 ", "2984123456789"},
                                                            {"李&四", "", "FALSE", "#N/A"},
                                                            {"x", "7"}}));
}

struct DamagedCase {
  const char* name;
  // When files is empty, `bytes` is written as the whole file.
  ZipFiles files;  // empty: the file is `bytes`
  std::string bytes;
  const char* says;
};

class DamagedWorkbook : public testing::TestWithParam<DamagedCase> {};

// Every refusal at opening leaves the table null and holds both the case's cause and the closing
// text.
TEST_P(DamagedWorkbook, IsRefusedAtOpening) {
  const qv::test::TempFolder folder;
  const std::string path = folder.file("buyers.xlsx");
  if (GetParam().files.empty()) {
    qv::test::write_file(path, GetParam().bytes);
  } else {
    write_zip(path, GetParam().files);
  }
  const OpenedTable opened = open_table_file(path);
  EXPECT_EQ(opened.table, nullptr);
  EXPECT_NE(opened.refusal.find(GetParam().says), std::string::npos) << opened.refusal;
  EXPECT_NE(opened.refusal.find("列表保持不变"), std::string::npos) << opened.refusal;
}

// Replaces the contents of every entry named `name`; if no entry has that name, the files come
// back unchanged.
ZipFiles with_file(ZipFiles files, const std::string& name, const std::string& contents) {
  for (auto& file : files) {
    if (file.first == name) file.second = contents;
  }
  return files;
}

// Two files are raw bytes that are not zip archives, and one is a zip header cut short. Three
// archives lack a reachable sheet: no workbook part, no sheets, or a relationship whose target
// does not exist. Others carry an unclosed element, a shared-string index with no shared strings,
// a reference with digits before letters, or column XFE, one past Excel's last column XFD. The
// last has no rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedWorkbook,
    testing::Values(
        DamagedCase{"not_a_zip", {}, "nick,id\n张三,1\n", "不是Excel"},
        DamagedCase{"old_xls", {}, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "不是Excel"},
        DamagedCase{"zip_cut_short", {}, std::string("PK\x03\x04\x14\0\0\0", 8), "损坏"},
        DamagedCase{"zip_without_workbook", {{"hello.txt", "hello"}}, "", "没有工作表"},
        DamagedCase{
            "workbook_without_sheets",
            with_file(workbook_files(""), "xl/workbook.xml", "<workbook><sheets/></workbook>"), "",
            "没有工作表"},
        DamagedCase{"sheet_part_missing",
                    with_file(workbook_files(""), "xl/_rels/workbook.xml.rels",
                              R"(<Relationships><Relationship Id="rId7" Target="none.xml"/>)"
                              "</Relationships>"),
                    "", "没有工作表"},
        DamagedCase{"broken_workbook_xml",
                    with_file(workbook_files(""), "xl/workbook.xml", "<workbook><sheets>"), "",
                    "损坏"},
        DamagedCase{"broken_sheet_xml",
                    workbook_files(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a</t></c></row>)"),
                    "", "损坏"},
        DamagedCase{"shared_string_missing",
                    workbook_files(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)"), "", "损坏"},
        DamagedCase{"bad_cell_reference",
                    workbook_files(R"(<row r="1"><c r="5A"><v>1</v></c></row>)"), "", "损坏"},
        DamagedCase{"column_beyond_excel",
                    workbook_files(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"), "", "损坏"},
        DamagedCase{"no_rows", workbook_files(""), "", "空的"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// 65 MiB of one text pack into a small zip.
TEST(DamagedWorkbook, UnpackingToAHugeTextIsRefused) {
  // 65 MiB of one letter packs into a small archive. The refusal comes from the unpacked size, so
  // the reader's limit lies below 65 MiB.
  const qv::test::TempFolder folder;
  write_zip(folder.file("huge.xlsx"),
            workbook_files(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" +
                           std::string(std::size_t{65} << 20, 'a') + "</t></is></c></row>"));
  const OpenedTable opened = open_table_file(folder.file("huge.xlsx"));
  EXPECT_EQ(opened.table, nullptr);
  EXPECT_NE(opened.refusal.find("太大"), std::string::npos) << opened.refusal;
}

TEST(DamagedWorkbook, CutShortIsRefused) {
  const qv::test::TempFolder folder;
  write_orders_workbook(folder.file("orders.xlsx"));
  const std::string bytes = read_bytes(folder.file("orders.xlsx"));
  // Half of a real workbook: the archive is cut off and refused at opening.
  qv::test::write_file(folder.file("cut.xlsx"), bytes.substr(0, bytes.size() / 2));
  const OpenedTable opened = open_table_file(folder.file("cut.xlsx"));
  EXPECT_EQ(opened.table, nullptr);
  EXPECT_NE(opened.refusal.find("损坏"), std::string::npos) << opened.refusal;
}

// Damage past the first row shows only when the rows are read: the rows before it, then the
// refusal.
TEST(DamagedWorkbook, IsRefusedOnTheWayWhenTheDamageLiesBeyondTheFirstRow) {
  const std::string rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>nick</t></is></c></row>)"
                           R"(<row r="2"><c r="A2" t="inlineStr"><is><t>MARKER</t></is></c></row>)";
  const qv::test::TempFolder folder;
  const std::string broken_xml = folder.file("broken_xml.xlsx");
  // The third row's cell is never closed. The XML stays well formed up to that row, so the damage
  // shows only once reading gets there.
  write_zip(broken_xml, workbook_files(rows + "<row r=\"3\"><c r=\"A3\"></row>"));
  // Stored, not packed: one byte of the data changed still makes well-formed XML, and only the
  // checksum tells.
  const std::string changed_byte = folder.file("changed_byte.xlsx");
  write_zip(changed_byte, workbook_files(rows), ZIP_CM_STORE);
  std::string bytes = read_bytes(changed_byte);
  const std::size_t marker = bytes.find("MARKER");
  ASSERT_NE(marker, std::string::npos);
  // marker + 5 is the final letter of MARKER, so the stored XML stays valid and only the entry's
  // checksum no longer matches.
  bytes[marker + 5] = 'X';
  qv::test::write_file(changed_byte, bytes);

  // Both files open. The header row is read first, and then the walk's refusal names the damage.
  for (const std::string& path : {broken_xml, changed_byte}) {
    const OpenedTable opened = open_table_file(path);
    ASSERT_NE(opened.table, nullptr) << opened.refusal;
    std::string refusal;
    EXPECT_EQ(rows_of(*opened.table, &refusal).at(0), std::vector<std::string>{"nick"});
    EXPECT_NE(refusal.find("损坏"), std::string::npos) << path << ": " << refusal;
  }
}

}  // namespace
}  // namespace qv::buyers
