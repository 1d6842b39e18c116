// The seller's run when the marketplace misbehaves: the daily allowance runs out, requests fail
// in every way a network can, the login expires, the seller presses Stop mid-request.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <atomic>

#include "buyers/buyer_list_model.h"
#include "e2e/journey.h"
#include "shop/shop_login.h"
#include "shop/shop_login_window.h"
#include "widgets/common_file_dialog.h"

namespace qv::e2e {
namespace {

constexpr int kRows = 30;
constexpr char kLimitMessage[] =
    "已连续10次添加失败，已停止添加！这些买家已恢复为未添加，请查看运行日志中的原因，稍后再开始添加"
    "。";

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

  bool shown_starting(const std::string& text, const std::string& title) {
    for (const MessageRequest& request : messages.shown()) {
      if (request.text.rfind(text, 0) == 0 && request.title == title) return true;
    }
    return false;
  }

  bool logged(const char* part) {
    return find<QPlainTextEdit>("编辑框1").toPlainText().contains(QString::fromUtf8(part));
  }

  int failed_rows() {
    int count = 0;
    for (const buyers::BuyerRow& row : rows()) count += row.add_result == "添加失败";
    return count;
  }

  std::vector<FileRow> file_rows;
};

// A list longer than the day's allowance: the run stops before the allowance is passed, waits
// for the marketplace's next day and goes on by itself with the rest.
TEST_F(FaultJourney, LongListIsFinishedOverTwoMarketplaceDays) {
  constexpr int kAllowance = 20;
  shop().set_daily_cap(kAllowance);
  // 23:00 in Beijing; the test moves the program's clock as it moves the marketplace's day.
  auto seconds = std::make_shared<std::atomic<std::int64_t>>(1797174000);
  window->runs().set_daily_allowance({kAllowance, [seconds] {
                                        return std::chrono::system_clock::time_point(
                                            std::chrono::seconds(*seconds));
                                      }});
  auto& start = find<QAbstractButton>("按钮_开始");
  start.click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return logged("将于北京时间2026-12-14 00:00后自动继续添加"); }, 60000));
  // The box comes once the log line is written.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return shown_starting(
            "今日已添加满20个（淘宝每天的上限），已暂停添加，还剩10个买家未添加。", "今日已达上限");
      },
      10000));
  EXPECT_EQ(find<QGroupBox>("分组框2").title(), QStringLiteral("操作界面　今日已添加 20 / 20"));
  EXPECT_EQ(shop().member_update_count(), kAllowance) << "no request past the allowance";
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(result(row), row <= 20 ? "添加成功" : "") << row;
  EXPECT_EQ(start.text(), QStringLiteral("停止"));

  shop().start_new_day();
  *seconds += 3600;
  ASSERT_TRUE(QTest::qWaitFor([&] { return start.text() == QStringLiteral("开始添加"); }, 60000));
  EXPECT_EQ(shop().member_update_count(), kRows);
  EXPECT_EQ(failed_rows(), 0);
  auto tagged = shop().tagged();
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(result(row), "添加成功") << row;
    EXPECT_EQ(tagged[id_of(row)], std::vector<std::string>{FakeShop::kSecondTagId}) << row;
  }
  EXPECT_EQ(find<QGroupBox>("分组框2").title(), QStringLiteral("操作界面　今日已添加 10 / 20"));
}

// Requests that get no answer are no fault of their buyers: those rows stay unhandled.
TEST_F(FaultJourney, BrokenRequestsLeaveTheirRowsForTheNextRun) {
  const std::map<int, FakeShop::Fault> faults = {{3, FakeShop::Fault::Drop},
                                                 {7, FakeShop::Fault::ServerError},
                                                 {11, FakeShop::Fault::Garbage},
                                                 {15, FakeShop::Fault::HangThenDrop}};
  for (const auto& [row, fault] : faults) shop().set_fault(id_of(row), fault);
  run_to_the_end();
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(result(row), faults.count(row) ? "" : "添加成功") << row;
  }
  EXPECT_EQ(text_of("透明标签_失败"), "0");
  EXPECT_FALSE(shown(kLimitMessage, "添加失败"));

  for (const auto& [row, fault] : faults) shop().set_fault(id_of(row), FakeShop::Fault::None);
  run_to_the_end();
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(result(row), faults.count(row) ? "添加成功" : "已是会员，跳过添加！") << row;
  }
  for (const auto& [id, tags] : shop().tagged()) EXPECT_EQ(tags.size(), 1u) << id;
}

// The login expires after buyer 5's member update: the run pauses on buyer 5, the seller logs in
// again in the login window that opens, and the run goes on with buyer 5 under the same tag.
TEST_F(FaultJourney, ExpiredLoginPausesTheRunUntilTheSellerLogsInAgain) {
  shop().expire_session_after(5);
  const QPointer<shop::ShopLoginWindow> first_login = window->shop_login().login_window();
  auto& start = find<QAbstractButton>("按钮_开始");
  start.click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return logged("店铺登录已失效，已暂停添加！"); }, 60000));
  // The run puts a fresh login window in front of the seller, who logs in there.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const shop::ShopLoginWindow* fresh = window->shop_login().login_window();
        return first_login.isNull() && fresh != nullptr && fresh->isVisible();
      },
      20000));
  EXPECT_EQ(result(5), "");
  EXPECT_EQ(start.text(), QStringLiteral("停止"));
  log_in();
  ASSERT_TRUE(QTest::qWaitFor([&] { return start.text() == QStringLiteral("开始添加"); }, 120000));
  EXPECT_TRUE(logged("已重新登录店铺"));
  EXPECT_EQ(failed_rows(), 0);
  auto tagged = shop().tagged();
  for (int row = 1; row <= kRows; ++row) {
    EXPECT_EQ(result(row), "添加成功") << row;
    EXPECT_EQ(tagged[id_of(row)], std::vector<std::string>{FakeShop::kSecondTagId}) << row;
  }
}

// The reasons export, from the list's context menu, names each failure's own reason.
TEST_F(FaultJourney, ReasonsExportNamesEachFailure) {
  import_file(write_file(
      "mixed.txt",
      gbk_file(
          {{"顾客1", id_of(1)}, {"陌生人", ""}, {"陌生人乙", "990002"}, {"顾客3", id_of(3)}})));
  shop().set_fault(id_of(3), FakeShop::Fault::ServerError);
  run_to_the_end();
  EXPECT_EQ(result(1), "添加成功");
  EXPECT_EQ(result(2), "添加失败");
  EXPECT_EQ(result(3), "添加失败");
  EXPECT_EQ(result(4), "");
  auto& list = find<QTableView>("超级列表框_待添加");
  EXPECT_EQ(list.model()->data(list.model()->index(1, 3), Qt::ToolTipRole).toString(),
            QStringLiteral("<qt>买家名片上没有买家ID</qt>"));

  QString path = QString::fromStdString(folder.file("reasons.csv"));
  window->file_dialog().set_chooser(
      [path](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(path); });
  QAction* export_reasons = nullptr;
  for (QAction* action : list.actions()) {
    if (action->text() == QStringLiteral("导出失败原因")) export_reasons = action;
  }
  ASSERT_NE(export_reasons, nullptr);
  EXPECT_EQ(list.contextMenuPolicy(), Qt::ActionsContextMenu);
  export_reasons->trigger();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
  const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5);  // the header, three rows, the empty text after the last line end
  EXPECT_EQ(lines[0], QStringLiteral("序号,买家旺旺,买家ID,添加结果,失败原因,时间"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2,陌生人,,添加失败,买家名片上没有买家ID,")));
  EXPECT_TRUE(lines[2].startsWith(
      QStringLiteral("3,陌生人乙,990002,添加失败,淘宝拒绝添加会员（refused）,")));
  EXPECT_TRUE(lines[3].startsWith(
      QStringLiteral("4,顾客3,770003,未添加,淘宝没有应答（网络中断、超时或服务器出错）,")));
  EXPECT_TRUE(lines[4].isEmpty());
}

TEST_F(FaultJourney, StopDuringAHungRequestAnswersAtOnceAndWritesNothingMore) {
  shop().set_fault(id_of(5), FakeShop::Fault::Hang);
  auto& start = find<QAbstractButton>("按钮_开始");
  start.click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return requests_to("/wangwang/updateMemberInfo.do?buyerId=" + id_of(5)) == 1; },
      30000));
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
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return requests_to("/wangwang/updateMemberInfo.do?buyerId=" + id_of(3)) == 1; },
      30000));
  window->close();
  EXPECT_FALSE(window->runs().running());
  std::size_t requests = shop().server().requests().size();
  window.reset();
  QTest::qWait(500);
  EXPECT_EQ(shop().server().requests().size(), requests);
}

}  // namespace
}  // namespace qv::e2e
