// The seller's run when the marketplace misbehaves: the daily allowance runs out, requests fail
// in every way a network can, the login expires, the seller presses Stop mid-request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "buyers/buyer_list_model.h"
#include "e2e/journey.h"
#include "run/dedup_store.h"

namespace qv::e2e {
namespace {

constexpr int kRows = 30;
constexpr char kLimitMessage[] =
    "已连续添加失败超过10个了，可能您今天已添加满5000个了，请间隔24小时后再添加！";

std::string id_of(int row) { return std::to_string(770000 + row); }

// 30 known buyers, each line with its ID; row numbers from 1.
std::vector<FileRow> known_buyers(FakeShop& shop) {
  std::vector<FileRow> rows;
  for (int i = 1; i <= kRows; ++i) {
    rows.push_back({"顾客" + std::to_string(i), id_of(i)});
    shop.add_buyer(rows.back().nick, rows.back().id);
  }
  return rows;
}

class FaultJourney : public Journey {
 protected:
  void SetUp() override {
    window->show();
    log_in();
    choose_second_tag();
    clear_store();
    file_rows = known_buyers(shop());
    import_file(write_file("buyers.txt", gbk_file(file_rows)));
  }

  std::string result(int row) { return rows()[static_cast<std::size_t>(row - 1)].add_result; }

  bool shown(const std::string& text, const std::string& title) {
    for (const MessageRequest& request : messages.shown()) {
      if (request.text == text && request.title == title) return true;
    }
    return false;
  }

  std::vector<FileRow> file_rows;
};

TEST_F(FaultJourney, DailyCapStopsTheRunAndTheNextDayFinishesTheRest) {
  shop().set_daily_cap(12);
  run_to_the_end();
  // The box comes once the run has ended.
  QTRY_VERIFY_WITH_TIMEOUT(shown(kLimitMessage, "添加失败"), 5000);
  for (int row = 1; row <= 12; ++row) EXPECT_EQ(result(row), "添加成功") << row;
  for (int row = 13; row <= 22; ++row) EXPECT_EQ(result(row), "添加失败") << row;
  for (int row = 23; row <= kRows; ++row) EXPECT_EQ(result(row), "") << row;
  std::string rest = export_rows(false, "rest.txt");
  std::string expected;
  for (int row = 23; row <= kRows; ++row)
    expected += file_rows[row - 1].nick + " " + id_of(row) + "\r\n";
  EXPECT_EQ(rest, net::utf8_to_gbk(expected));

  shop().start_new_day();
  import_file(QString::fromStdString(folder.file("rest.txt")));
  run_to_the_end();
  for (const buyers::BuyerRow& row : rows())
    EXPECT_EQ(row.add_result, "添加成功") << row.buyer_nick;
  auto tagged = shop().tagged();
  for (int row = 1; row <= kRows; ++row) {
    bool refused_yesterday = row >= 13 && row <= 22;
    EXPECT_EQ(tagged[id_of(row)].size(), refused_yesterday ? 0U : 1U) << row;
  }
}

TEST_F(FaultJourney, BrokenRequestsFailTheirRowsAndTheRunGoesOn) {
  const std::map<int, FakeShop::Fault> faults = {{3, FakeShop::Fault::Drop},
                                                 {7, FakeShop::Fault::ServerError},
                                                 {11, FakeShop::Fault::Garbage},
                                                 {15, FakeShop::Fault::HangThenDrop}};
  for (const auto& [row, fault] : faults) shop().set_fault(id_of(row), fault);
  run_to_the_end();
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(result(row), faults.count(row) ? "添加失败" : "添加成功") << row;
  }
  EXPECT_EQ(text_of("透明标签_失败"), "4");
  EXPECT_FALSE(shown(kLimitMessage, "添加失败"));
}

TEST_F(FaultJourney, ExpiredLoginRemembersNobodyWhoWasNotTagged) {
  shop().expire_session_after(5);
  run_to_the_end();
  // The box comes once the run has ended.
  QTRY_VERIFY_WITH_TIMEOUT(shown(kLimitMessage, "添加失败"), 5000);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(result(row), "添加成功") << row;
  EXPECT_EQ(result(5), "添加失败");  // added, then its tagging met the expired login

  run::DedupStore store(QCoreApplication::applicationDirPath().toStdString());
  ASSERT_EQ(run::open_store(store), run::StoreOpening::Opened);
  for (int row = 1; row <= kRows; ++row) {
    const run::StoreKey key{FakeShop::kShopName, FakeShop::kSecondTagId, id_of(row)};
    EXPECT_EQ(run::store_lookup(store, key) == run::StoreLookup::Found, row <= 4) << row;
  }
  run::close_store(store);
}

TEST_F(FaultJourney, StopDuringAHungRequestAnswersAtOnceAndWritesNothingMore) {
  shop().set_fault(id_of(5), FakeShop::Fault::Hang);
  auto& start = find<QAbstractButton>("按钮_开始");
  start.click();
  QTRY_VERIFY_WITH_TIMEOUT(requests_to("/wangwang/updateMemberInfo.do?buyerId=" + id_of(5)) == 1,
                           30000);
  start.click();
  EXPECT_EQ(start.text(), QStringLiteral("开始添加"));
  std::size_t requests = shop().server().requests().size();
  QTest::qWait(1500);
  EXPECT_EQ(shop().server().requests().size(), requests);
  EXPECT_EQ(result(5), "");
  EXPECT_EQ(result(6), "");
  EXPECT_EQ(text_of("透明标签_已添加"), "4");
  EXPECT_EQ(text_of("透明标签_失败"), "0");
}

TEST_F(FaultJourney, ClosingTheWindowDuringARunStopsItFirst) {
  shop().set_fault(id_of(3), FakeShop::Fault::Hang);
  find<QAbstractButton>("按钮_开始").click();
  QTRY_VERIFY_WITH_TIMEOUT(requests_to("/wangwang/updateMemberInfo.do?buyerId=" + id_of(3)) == 1,
                           30000);
  window->close();
  EXPECT_FALSE(window->runs().running());
  std::size_t requests = shop().server().requests().size();
  window.reset();
  QTest::qWait(500);
  EXPECT_EQ(shop().server().requests().size(), requests);
}

}  // namespace
}  // namespace qv::e2e
