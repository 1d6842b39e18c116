/*
 * Tests BuyerRows: rows whose nickname and ID are taken as views into the list's own text, or
 * copied in from elsewhere, must read back the same as rows added directly. Results are set and
 * cleared one row at a time, and a copy of the list is independent of the original.
 */
#include "buyers/buyer_rows.h"

#include <gtest/gtest.h>

namespace qv::buyers {
namespace {

TEST(BuyerRows, HoldRowsFromTheirTextAndCopiedInAlike) {
  BuyerRows rows(std::string("甲 101\n乙\n"));
  const std::string_view text = rows.text();
  // Each Chinese character here is three UTF-8 bytes: bytes 0–2 hold the first nickname, 4–6 hold
  // "101", and 8–10 hold the second nickname.
  rows.add_from_text(text.substr(0, 3), text.substr(4, 3));
  rows.add_from_text(text.substr(8, 3), {});
  // The ID view comes from elsewhere in the text, not right after the nickname, and must still
  // read correctly.
  rows.add_from_text(text.substr(0, 3), text.substr(8, 3));  // the ID does not follow: copied
  const std::string elsewhere = "丙 103";
  // Views into a string outside the list must be copied, because that string is not the list's
  // text.
  rows.add_from_text(std::string_view(elsewhere).substr(0, 3),
                     std::string_view(elsewhere).substr(4));
  rows.add("", "", "添加成功");
  const std::vector<BuyerRow> expected = {{"1", "甲", "101", ""},
                                          {"2", "乙", "", ""},
                                          {"3", "甲", "乙", ""},
                                          {"4", "丙", "103", ""},
                                          {"5", "", "", "添加成功"}};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows.row(i), expected[i]) << i;
}

TEST(BuyerRows, ResultsChangeOneRowAtATime) {
  BuyerRows rows;
  for (const char* nick : {"a", "b", "c"}) rows.add(nick, "1", {});
  rows.set_result(1, "添加失败");
  rows.set_result(2, "添加失败");
  rows.set_result(2, "已是会员，跳过添加！");
  EXPECT_FALSE(rows.handled(0));
  EXPECT_EQ(rows.add_result(1), "添加失败");
  EXPECT_EQ(rows.add_result(2), "已是会员，跳过添加！");
  // Setting an empty result makes the row unhandled again.
  rows.set_result(1, "");
  EXPECT_FALSE(rows.handled(1));
  const BuyerRows copy = rows;
  rows.set_result(0, "添加成功");
  EXPECT_FALSE(copy.handled(0)) << "a copy is a list of its own";
}

}  // namespace
}  // namespace qv::buyers
