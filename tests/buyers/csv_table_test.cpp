/*
 * Tests csv_table, which splits text into rows of cells. The separator is a comma, tab or
 * semicolon counted in the first row with text (outside quotes, comma on a tie), unless one is
 * given. Quoted cells may hold separators, line breaks and doubled quotes; unquoted cells are
 * trimmed, and ="…" around a value is removed. Rows without text are left out. A separate test
 * checks that for_each_row can be stopped early and read again.
 */
#include <gtest/gtest.h>

#include "buyers/buyer_table.h"
#include "table_rows.h"

namespace qv::buyers {
namespace {

using test::Rows;
using test::rows_of;

struct CsvCase {
  const char* name;
  std::string text;
  Rows rows;
  // 0 asks csv_table to detect the separator.
  char separator = 0;
};

class CsvTable : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvTable, ReadsRowsOfCells) {
  // rows_of gathers every row the table yields.
  EXPECT_EQ(rows_of(*csv_table(GetParam().text, GetParam().separator)), GetParam().rows);
}

// Lines may end in LF, CR LF or CR. An unclosed quote runs to the end of the text, and text after
// a closing quote joins the cell. Rows may differ in length, and tab-separated rows keep their
// empty cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTable,
    testing::Values(
        CsvCase{"lf_lines",
                "买家会员名,买家ID\n张三,11\n李四,22",
                {{"买家会员名", "买家ID"}, {"张三", "11"}, {"李四", "22"}}},
        CsvCase{"crlf_lines", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"cr_lines", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        CsvCase{"separator_in_quotes", "nick,id\n\"a,b\",1\n", {{"nick", "id"}, {"a,b", "1"}}},
        CsvCase{"doubled_quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        CsvCase{"line_break_in_quotes", "a,\"x\r\ny\"\r\nb,\"\n\"", {{"a", "x\r\ny"}, {"b", "\n"}}},
        CsvCase{"quote_inside_unquoted_cell_is_text", "ab\"c,d\"\n", {{"ab\"c", "d\""}}},
        CsvCase{"text_after_closing_quote_is_kept",
                "\"ab\"c,\"a\"\"b\" c ,\"d\"  \n",
                {{"abc", "a\"b c", "d"}}},
        CsvCase{"unclosed_quote_takes_the_rest", "a,\"b,c\nd", {{"a", "b,c\nd"}}},
        CsvCase{"spaces_around_unquoted_cells_trimmed", "  张 三 ,\t1 \n", {{"张 三", "1"}}},
        CsvCase{"spaces_inside_quotes_kept", " \" a \" ,b", {{" a ", "b"}}},
        CsvCase{"formula_quotes_around_long_numbers",
                "nick,id\n张三,=\"2984123456789\"\n李四,\"=\"\"0012\"\"\"\n",
                {{"nick", "id"}, {"张三", "2984123456789"}, {"李四", "0012"}}},
        CsvCase{"tab_detected",
                "买家会员名\t买家ID\n张 三\t1,2",
                {{"买家会员名", "买家ID"}, {"张 三", "1,2"}}},
        CsvCase{"semicolon_detected",
                "nick;id;note\nx;1;a,b",
                {{"nick", "id", "note"}, {"x", "1", "a,b"}}},
        CsvCase{"separators_in_quoted_header_not_counted",
                "\"x,y,z\";id\nq;1",
                {{"x,y,z", "id"}, {"q", "1"}}},
        CsvCase{"detected_from_first_row_with_text",
                "\r\n\na;b\nc,d,e;f",
                {{"a", "b"}, {"c,d,e", "f"}}},
        CsvCase{"comma_on_a_tie", "a,b;c\tc", {{"a", "b;c\tc"}}},
        CsvCase{"single_column", "nick\n张三\n", {{"nick"}, {"张三"}}},
        CsvCase{"separator_given", "a,b;c", {{"a,b", "c"}}, ';'},
        CsvCase{"tab_separated_cells_keep_empty_ones", "a\t\tb\t", {{"a", "", "b", ""}}, '\t'},
        CsvCase{
            "ragged_rows", "a,b,c\n1\n1,2,3,4\n", {{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}},
        CsvCase{"rows_without_text_left_out", "a\n\n , ,\"\"\r\n\r\nb", {{"a"}, {"b"}}},
        CsvCase{"header_only", "nick,id\r\n", {{"nick", "id"}}}, CsvCase{"empty_text", "", {}}),
    [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(CsvTableReading, StopsWhenAskedAndReadsAgainFromTheTop) {
  // The second row is the quoted cell "a""1", which reads as a"1.
  const auto table = csv_table("h\n\"a\"\"1\"\nb\nc\n");
  std::vector<std::string> seen;
  // The callback returns false after its second row, so reading stops there, and the empty string
  // returned means no error.
  EXPECT_EQ(table->for_each_row([&seen](const TableCells& cells) {
    seen.emplace_back(cells.at(0));
    return seen.size() < 2;
  }),
            "");
  EXPECT_EQ(seen, (std::vector<std::string>{"h", "a\"1"}));
  // A full read afterwards starts again from the header and sees all four rows.
  EXPECT_EQ(rows_of(*table), (Rows{{"h"}, {"a\"1"}, {"b"}, {"c"}}));
}

}  // namespace
}  // namespace qv::buyers
