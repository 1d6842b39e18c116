/*
 * Tests failure notes, which are kept per row index with a reason and a time stamp. A note shows
 * as the result cell's tooltip; an empty reason removes it, and replacing the list drops all
 * notes. failure_reasons_csv exports only the rows that have a note, as UTF-8 CSV with a
 * byte-order mark, and reports how many rows it wrote.
 */
#include "buyers/failure_note.h"

#include <gtest/gtest.h>

#include "buyers/buyer_list_model.h"
#include "support/buyer_rows_of.h"

namespace qv::buyers {
namespace {

using test::compact_rows;

TEST(FailureReasons, AreTheResultCellsTooltipAndClearWithAnEmptyReason) {
  BuyerList list;
  BuyerListModel model(list, nullptr);
  auto notes = [&] { return list.read([](const BuyerRows&, const FailureNotes& n) { return n; }); };
  list.replace(compact_rows({{"1", "a", "1", ""}, {"2", "b", "", ""}}));
  model.show_changes();
  // A reason is stored even when the result is empty.
  list.set_result(1, "", "买家名片上没有买家ID");
  EXPECT_EQ(model.data(model.index(1, BuyerListModel::kResult), Qt::ToolTipRole).toString(),
            QStringLiteral("<qt>买家名片上没有买家ID</qt>"));
  EXPECT_FALSE(model.data(model.index(1, BuyerListModel::kNick), Qt::ToolTipRole).isValid());
  EXPECT_FALSE(model.data(model.index(0, BuyerListModel::kResult), Qt::ToolTipRole).isValid());
  // The time stamp is always 19 characters long.
  EXPECT_EQ(notes().at(1).time.size(), 19u);
  list.set_result(1, "", "");
  EXPECT_FALSE(model.data(model.index(1, BuyerListModel::kResult), Qt::ToolTipRole).isValid());
  EXPECT_TRUE(notes().empty());
  list.set_result(0, "", "店铺登录已失效");
  // A reason on row 0 is set first, so the check shows that replace clears existing notes.
  list.replace(compact_rows({{"1", "c", "3", ""}}));
  EXPECT_TRUE(notes().empty()) << "a new list has no reasons";
}

// Spreadsheet programs open it as UTF-8 thanks to the byte-order mark; fields that hold the
// separator or quotes are quoted; unhandled rows read "未添加".
TEST(FailureReasons, ExportAsCsvHoldsOnlyTheRowsWithAReason) {
  const BuyerRows rows = compact_rows(
      {{"1", "甲", "11", "添加成功"}, {"2", "乙,丙", "", "添加失败"}, {"3", "丁", "33", ""}});
  // Notes are keyed by zero-based row index: keys 1 and 2 are the rows numbered "2" and "3". Row
  // "1" has no note, so it is left out even though it has a result.
  const FailureNotes notes = {{1, {"买家名片上没有买家ID", "2026-12-13 10:00:00"}},
                              {2, {"淘宝拒绝添加会员（\"x\"）", "2026-12-13 10:00:01"}}};
  int count = 0;
  // The cell holding a comma is quoted, the reason holding quotes is quoted with the quotes
  // doubled, and the row with no result reads as unhandled.
  EXPECT_EQ(failure_reasons_csv(rows, notes, count),
            "\xEF\xBB\xBF序号,买家旺旺,买家ID,添加结果,失败原因,时间\r\n"
            "2,\"乙,丙\",,添加失败,买家名片上没有买家ID,2026-12-13 10:00:00\r\n"
            "3,丁,33,未添加,\"淘宝拒绝添加会员（\"\"x\"\"）\",2026-12-13 10:00:01\r\n");
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace qv::buyers
