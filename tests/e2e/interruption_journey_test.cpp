// A run that the marketplace interrupts as it interrupts busy sellers: verifications that the
// seller passes in the login window's browser, and busy answers that the run waits out.
#include <QPlainTextEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "e2e/journey.h"
#include "net/interruption.h"
#include "shop/shop_login.h"
#include "shop/shop_login_window.h"

namespace qv::e2e {
namespace {

using test::Interruption;

constexpr char kMemberUpdate[] = "/wangwang/updateMemberInfo.do";
constexpr char kTagAssignment[] = "/member/resultMessage.htm";
constexpr char kNameCard[] = "/tradecard/nameCard.htm";
constexpr int kRunTimeoutMs = 120000;

class InterruptionJourney : public Journey {
 protected:
  // Starts the run and, each time the login window shows a check page, passes it by its slider,
  // until the run has ended. Gives the window titles seen while the checks were shown.
  std::vector<QString> run_passing_checks() {
    std::vector<QString> titles;
    QUrl passed;  // the check page whose slider was pressed last
    auto& start = find<QAbstractButton>("按钮_开始");
    start.click();
    const bool ended = QTest::qWaitFor(
        [&] {
          shop::ShopLoginWindow* login = window->shop_login().login_window();
          auto* browser = login == nullptr
                              ? nullptr
                              : login->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
          if (browser != nullptr && login->isVisible() && browser->url() != passed &&
              browser->url().path() == QString::fromUtf8(test::kCheckPagePath) &&
              browser->title() == QStringLiteral("验证")) {
            titles.push_back(login->windowTitle());
            passed = browser->url();
            browser->page()->runJavaScript(
                QStringLiteral("document.getElementById('slider').click()"));
          }
          return start.text() == QStringLiteral("开始添加");
        },
        kRunTimeoutMs);
    EXPECT_TRUE(ended);
    return titles;
  }
};

// Ten buyers, three of them without IDs; the member update, the tag assignment and the name card
// each meet a verification once, and two busy answers come in between.
TEST_F(InterruptionJourney, SellerPassesEachCheckAndEveryBuyerIsTaggedOnce) {
  window->show();
  log_in();
  std::vector<FileRow> file_rows;
  for (int i = 1; i <= 10; ++i) {
    const std::string nick = "验证买家" + std::to_string(i);
    const std::string id = std::to_string(660000 + i);
    shop().add_buyer(nick, id);
    file_rows.push_back({nick, i % 4 == 0 ? std::string() : id});
  }
  import_file(write_file("buyers.txt", gbk_file(file_rows)));
  shop().interrupt(kMemberUpdate, Interruption::VerificationJson, 1);
  shop().interrupt(kTagAssignment, Interruption::VerificationRedirect, 3);
  shop().interrupt(kNameCard, Interruption::VerificationPage, 1);
  const QString main_title = window->windowTitle();

  const std::vector<QString> titles = run_passing_checks();
  EXPECT_EQ(titles, std::vector<QString>(3, QString::fromUtf8(net::kVerificationTitle)));
  EXPECT_EQ(window->windowTitle(), main_title);
  EXPECT_EQ(shop().checks_passed(), 3) << "each resent request carried the pass";

  const std::map<std::string, std::vector<std::string>> tagged = shop().tagged();
  EXPECT_EQ(tagged.size(), file_rows.size());
  for (const auto& [buyer, tags] : tagged) EXPECT_EQ(tags.size(), 1u) << buyer;
  for (const buyers::BuyerRow& row : rows())
    EXPECT_EQ(row.add_result, "添加成功") << row.buyer_nick;
  EXPECT_EQ(shop().member_update_count(), 11) << "one member update again after its check, no more";
  EXPECT_EQ(counters.request_failures, 0);
  EXPECT_EQ(messages.shown().back().text.rfind("登录成功店铺", 0), 0u) << "no message since";
  EXPECT_EQ(export_rows(false, "remaining.txt"), "");
  const QString log = find<QPlainTextEdit>("编辑框1").toPlainText();
  EXPECT_EQ(log.count(QString::fromUtf8(net::kVerificationTitle)), 3);
}

// Busy answers (429 and 503, each naming a wait of 1 s) are waited out and the same buyer goes
// again; nothing counts as refused and nobody is marked failed.
TEST_F(InterruptionJourney, BusyMarketplaceIsWaitedOut) {
  window->show();
  log_in();
  std::vector<FileRow> file_rows;
  for (int i = 1; i <= 4; ++i) {
    const std::string nick = "繁忙买家" + std::to_string(i);
    shop().add_buyer(nick, std::to_string(550000 + i));
    file_rows.push_back({nick, std::to_string(550000 + i)});
  }
  import_file(write_file("buyers.txt", gbk_file(file_rows)));
  shop().interrupt(kMemberUpdate, Interruption::TooManyRequests, 0);
  shop().interrupt(kTagAssignment, Interruption::Unavailable, 1);
  run_to_the_end();
  for (const buyers::BuyerRow& row : rows())
    EXPECT_EQ(row.add_result, "添加成功") << row.buyer_nick;
  for (const auto& [buyer, tags] : shop().tagged()) EXPECT_EQ(tags.size(), 1u) << buyer;
  EXPECT_EQ(counters.request_failures, 0);
  const QString log = find<QPlainTextEdit>("编辑框1").toPlainText();
  EXPECT_EQ(log.count(QStringLiteral("淘宝繁忙或访问受限，已暂停添加，")), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("1秒后重新添加这个买家")));
}

}  // namespace
}  // namespace qv::e2e
