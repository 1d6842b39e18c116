/*
 * Tests the steps that turn a table into buyers: picking the nickname and ID columns by header
 * name, previewing a table, reading the chosen columns into rows, dropping duplicates, and reading
 * buyers from plain text. FakeTable stands in for a BuyerTable. It hands rows to the visitor
 * through for_each_row and can return "damaged" at a chosen row, so that refusals met partway
 * through a table can be tested. A table goes through preview_table or read_table_buyers, the
 * result goes through keep_distinct against the list already held, and imported_line then reports
 * the counts.
 */
#include "buyers/table_buyers.h"

#include <gtest/gtest.h>

#include "support/buyer_rows_of.h"

namespace qv::buyers {
namespace {

using Cells = std::vector<std::string>;
using test::plain_rows;

// A table in memory; `damaged_after` rows, it reports damage as a file may.
class FakeTable : public BuyerTable {
 public:
  // With the default of SIZE_MAX the row index never reaches damaged_after, so the table is never
  // damaged.
  explicit FakeTable(std::vector<Cells> rows, std::size_t damaged_after = SIZE_MAX)
      : rows_(std::move(rows)), damaged_after_(damaged_after) {}

  // At index damaged_after_ the walk returns "damaged" before that row is visited, so every row
  // before it has already been seen. A visitor that returns false ends the walk with an empty
  // result, exactly as reaching the end does.
  std::string for_each_row(const std::function<bool(const TableCells&)>& row) const override {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (i == damaged_after_) return "damaged";
      if (!row(TableCells(rows_[i].begin(), rows_[i].end()))) break;
    }
    return {};
  }

 private:
  std::vector<Cells> rows_;
  // The index of the first row that is not handed over; 1, for example, lets only the header row
  // through.
  std::size_t damaged_after_;
};

TEST(TableBuyers, ColumnsNamedByExportsArePicked) {
  struct Case {
    const char* name;
    Cells header;
    store::ColumnChoice picked;
  };
  // Each case expects {nickname column, ID column}. The cases show that names are trimmed ("
  // buyer_nick "), that the first matching column wins ("旺旺" over "nick", "buyer_id" over
  // "买家数字ID"), that matching is case-sensitive, and that a missing column is kNoColumn.
  const Case cases[] = {
      {"order_export", {"订单编号", "买家会员名", "买家支付宝账号", "买家ID"}, {1, 3}},
      {"crm_sheet", {"昵称", "用户ID"}, {0, 1}},
      {"english", {"order", " buyer_nick ", "buyerId"}, {1, 2}},
      {"first_of_two", {"旺旺", "nick", "buyer_id", "买家数字ID"}, {0, 2}},
      {"nick_alone", {"a", "买家昵称"}, {1, store::kNoColumn}},
      {"none", {"名字", "ID", "nickname"}, {store::kNoColumn, store::kNoColumn}},
      {"case_matters", {"Nick", "BUYER_ID"}, {store::kNoColumn, store::kNoColumn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(named_buyer_columns(c.header), c.picked);
  }
}

TEST(TableBuyers, PreviewShowsTheHeaderAndTheFirstRowsOfTheWidestColumns) {
  std::vector<Cells> rows = {{"买家会员名", "买家ID"}};
  // There are 30 one-cell data rows after the header. rows[5] gets two more cells, which makes the
  // table three columns wide at one row only.
  for (int i = 0; i < 30; ++i) rows.push_back({"nick" + std::to_string(i)});
  rows[5].push_back("id");
  rows[5].push_back("third");
  std::string refusal;
  // The header is padded with empty names up to the widest row seen (three cells, from rows[5]).
  // Data rows keep their own widths, and only the first kPreviewRows of them are kept.
  const TablePreview preview = preview_table(FakeTable(rows), true, refusal);
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(preview.header, (Cells{"买家会员名", "买家ID", ""}));
  ASSERT_EQ(preview.rows.size(), kPreviewRows);
  EXPECT_EQ(preview.rows[0], (Cells{"nick0"}));
  EXPECT_EQ(preview.rows[19], (Cells{"nick19"}));

  // Without a header, the columns get generated names counted from 1, and the first row is data
  // like the others.
  const TablePreview headless = preview_table(FakeTable({{"a", "1"}, {"b"}}), false, refusal);
  EXPECT_EQ(headless.header, (Cells{"第1列", "第2列"}));
  EXPECT_EQ(headless.rows, (std::vector<Cells>{{"a", "1"}, {"b"}}));
  // header_key joins the names with tabs, so the padded empty third name leaves a trailing tab.
  EXPECT_EQ(header_key(preview.header), "买家会员名\t买家ID\t");
}

TEST(TableBuyers, TableWithoutAHeaderOrDamagedIsRefused) {
  // No rows at all, a header of only empty or blank cells, and damage right after the header each
  // give a refusal and an empty header.
  const std::pair<const char*, FakeTable> cases[] = {
      {"no_rows", FakeTable({})},
      {"empty_header", FakeTable({{"", " "}, {"a", "1"}})},
      {"damaged", FakeTable({{"nick"}, {"a"}}, 1)},
  };
  for (const auto& [name, table] : cases) {
    SCOPED_TRACE(name);
    std::string refusal;
    const TablePreview preview = preview_table(table, true, refusal);
    EXPECT_NE(refusal, "");
    EXPECT_TRUE(preview.header.empty());
  }
}

// Every row of the chosen columns, trimmed; rows without a nickname are counted, ragged rows read.
TEST(TableBuyers, ChosenColumnsGiveOneRowPerBuyerLine) {
  // The rows cover a trimmed nickname, an empty one, a row too short to reach the nickname column
  // (both counted in empty), a row with no ID cell, and a row with extra cells.
  const FakeTable table({{"订单", "买家会员名", "买家ID"},
                         {"1", " tb_a ", "111"},
                         {"2", "", "222"},
                         {"3"},
                         {"4", "tb_b"},
                         {"5", "tb_c", " 333 ", "extra"}});
  const TableBuyers buyers = read_table_buyers(table, {1, 2}, true);
  EXPECT_EQ(buyers.refusal, "");
  EXPECT_EQ(buyers.empty, 2);
  // The first field numbers the kept rows from 1 in output order: the table's row "4" becomes "2".
  EXPECT_EQ(plain_rows(buyers.rows),
            (std::vector<BuyerRow>{
                {"1", "tb_a", "111", ""}, {"2", "tb_b", "", ""}, {"3", "tb_c", "333", ""}}));
  const TableBuyers without_ids = read_table_buyers(table, {1, store::kNoColumn}, true);
  EXPECT_EQ(without_ids.rows.buyer_id(0), "");
  // Without a header, the header row is read as a buyer too, so all six rows have a nickname in
  // column 0.
  const TableBuyers headless = read_table_buyers(table, {0, store::kNoColumn}, false);
  EXPECT_EQ(headless.rows.size(), 6U);
  EXPECT_EQ(headless.rows.buyer_nick(0), "订单");
}

TEST(TableBuyers, TooManyBuyersOrDamageGiveNoRows) {
  const FakeTable table({{"nick"}, {"a"}, {"b"}, {"c"}});
  // A limit equal to the count passes. One buyer over the limit refuses the whole table rather
  // than keeping the first two.
  EXPECT_EQ(read_table_buyers(table, {0, store::kNoColumn}, true, 3).rows.size(), 3U);
  const TableBuyers over = read_table_buyers(table, {0, store::kNoColumn}, true, 2);
  EXPECT_EQ(over.refusal, too_many_buyers_refusal());
  EXPECT_TRUE(over.rows.empty());
  const TableBuyers damaged =
      read_table_buyers(FakeTable({{"nick"}, {"a"}, {"b"}}, 2), {0, store::kNoColumn}, true);
  EXPECT_EQ(damaged.refusal, "damaged");
  EXPECT_TRUE(damaged.rows.empty());
}

// One row per nickname, in first-seen order; the buyer keeps the first ID any row gives; buyers
// already in the list count as duplicates.
TEST(TableBuyers, DuplicatesLeaveOneRowWithTheFirstId) {
  // Trace: "a" first has no ID, so it takes 1 from its second row, and 7 is ignored. "b" keeps 2
  // over 9. "d" is already in `before`. The duplicates are a twice, b once and d once, 4 in all,
  // and the rows are renumbered 1 to 3.
  TableBuyers buyers;
  buyers.rows = test::compact_rows({{"", "a", "", ""},
                                    {"", "b", "2", ""},
                                    {"", "a", "1", ""},
                                    {"", "b", "9", ""},
                                    {"", "a", "7", ""},
                                    {"", "c", "", ""},
                                    {"", "d", "4", ""}});
  BuyerRows before = test::compact_rows({{"", "d", "", "添加成功"}});
  keep_distinct(buyers, before);
  EXPECT_EQ(plain_rows(buyers.rows),
            (std::vector<BuyerRow>{{"1", "a", "1", ""}, {"2", "b", "2", ""}, {"3", "c", "", ""}}));
  EXPECT_EQ(buyers.duplicates, 4);
  // The line gives the kept count, then the empty and duplicate counts, and ends in CR LF.
  EXPECT_EQ(imported_line(buyers), "导入3个买家（跳过空行0个，重复4个）\r\n");
}

TEST(TableBuyers, TextLinesThatGiveNoBuyerCountAsEmpty) {
  // CR LF and LF both end a line, and the last line needs no break. The empty line, the blank line
  // and "x y z" (three words) give no buyer, so empty is 3. A lone word is a nickname without an
  // ID.
  const TableBuyers buyers = read_text_buyers("a 1\r\n\r\nb\n  \nx y z\nc 3");
  EXPECT_EQ(plain_rows(buyers.rows),
            (std::vector<BuyerRow>{{"1", "a", "1", ""}, {"2", "b", "", ""}, {"3", "c", "3", ""}}));
  EXPECT_EQ(buyers.empty, 3);
}

}  // namespace
}  // namespace qv::buyers
