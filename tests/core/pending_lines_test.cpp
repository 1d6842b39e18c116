#include "core/pending_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

namespace qv {
namespace {

TEST(PendingLines, ReaderIsToldOnceUntilItTakesTheLinesInTheirOrder) {
  PendingLines pending(10);
  EXPECT_TRUE(pending.add("a\r\n"));
  EXPECT_FALSE(pending.add("b\r\nc\r\n"));
  EXPECT_EQ(pending.take(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(pending.take(), "");
  EXPECT_TRUE(pending.add("d\r\n"));
}

// However many lines come before the reader takes them, it gets the last ones at least, and no
// more than twice as many.
TEST(PendingLines, KeepsTheLastLinesOfAFlood) {
  PendingLines pending(100);
  std::thread writer([&] {
    for (int i = 0; i < 100000; ++i) pending.add("line " + std::to_string(i) + "\n");
  });
  writer.join();
  const std::string lines = pending.take();
  const auto count = std::count(lines.begin(), lines.end(), '\n');
  EXPECT_GE(count, 100);
  EXPECT_LE(count, 200);
  EXPECT_EQ(lines.rfind("line ", 0), 0U) << "whole lines only";
  EXPECT_NE(lines.find("line 99900\nline 99901\n"), std::string::npos);
  EXPECT_EQ(lines.substr(lines.size() - 22), "line 99998\nline 99999\n");
}

}  // namespace
}  // namespace qv
