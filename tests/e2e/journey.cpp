/*
 * Implements the Journey fixture's helpers, which drive one freshly started program against the
 * fake marketplace the way a seller would: widgets are found by object name, buttons are clicked,
 * and QTest::qWaitFor polls visible state until a step has taken effect. The constructor clears
 * cookies, resets and reroutes the marketplace, forgets any kept buyer list and only then starts
 * the window. Helpers that read or write files first set the file dialog's chooser, so the
 * following button click lands on a prepared path. log_in has to come before choose_second_tag and
 * any run.
 */
#include "e2e/journey.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>

#include "app/start_up.h"
#include "buyers/buyer_list_actions.h"
#include "buyers/buyer_list_model.h"
#include "net/cookie_store.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "shop/shop_login.h"
#include "shop/shop_login_window.h"
#include "shop/shop_session.h"
#include "store/store.h"
#include "support/buyer_rows_of.h"
#include "widgets/common_file_dialog.h"

namespace qv::e2e {
namespace {

constexpr int kRunTimeoutMs = 120000;

}  // namespace

std::string gbk_file(const std::vector<FileRow>& rows) {
  std::string text;
  for (const FileRow& row : rows)
    text += row.id.empty() ? row.nick + "\r\n" : row.nick + " " + row.id + "\r\n";
  return text::utf8_to_gbk(text);
}

Journey::Journey() {
  net::remove_all_cookies();
  // A child journey reaches the parent's marketplace through its environment, so only the parent
  // resets the shop, clears its recorded requests and points host lookups and the CA file at it.
  if (std::getenv(kChildJourneyVariable) == nullptr) {
    shop().reset();
    shop().server().clear_requests();
    net::set_host_map(shop().server().host_map());
    net::set_ca_file(test::FakeMarketplace::ca_file());
  }
  store::Store kept(QCoreApplication::applicationDirPath().toStdString());
  // The store beside the executable forgets its list only if it opens, so no buyers carry over
  // from an earlier journey.
  if (kept.open_file()) kept.forget_list();
  window = start_up(skin, update_texts, shop_state, counters);
}

std::string Journey::text_of(const char* label) { return find<QLabel>(label).text().toStdString(); }

void Journey::log_in() {
  find<QAbstractButton>("按钮_登录淘宝").click();
  shop::ShopLoginWindow* login = window->shop_login().login_window();
  ASSERT_NE(login, nullptr);
  auto* browser = login->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
  // The login page's path and title, and then a non-zero contents height, are awaited before the
  // script presses the form's 'go' element.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return browser->url().path() == QStringLiteral("/member/login.jhtml") &&
               !browser->title().isEmpty();
      },
      20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return browser->page()->contentsSize().height() > 0; }, 20000));
  browser->page()->runJavaScript(QStringLiteral("document.getElementById('go').click()"));
  // The login counts as done only once all of these hold in turn: Start is enabled, the login
  // window is hidden, two tags are listed and the session token is set.
  ASSERT_TRUE(QTest::qWaitFor([&] { return find("按钮_开始").isEnabled(); }, 30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !login->isVisible(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QComboBox>("组合框_标签").count() == 2; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shop_state.session_token.get().empty(); }, 20000));
}

void Journey::restart() {
  if (window) window->close();
  window.reset();
  // shop_state belongs to the fixture and outlives the window, so it is emptied by hand; after
  // this only what the program keeps outside its memory can restore the login.
  net::remove_all_cookies();
  shop_state.shop_name.clear();
  shop_state.tag_ids.clear();
  shop_state.session_token.set({});
  shop_state.selected_tag_id.set({});
  window = start_up(skin, update_texts, shop_state, counters);
  ASSERT_NE(window, nullptr);
  window->show();
}

void Journey::choose_second_tag() {
  QSignalSpy selected(&window->shop_session(), &shop::ShopSession::tag_selected);
  auto& tags = find<QComboBox>("组合框_标签");
  tags.setCurrentIndex(1);
  // Setting the index from code does not emit activated, so it is emitted by hand, and the spy
  // waits for the session to take the tag.
  emit tags.activated(1);
  ASSERT_TRUE(selected.wait(20000));
  ASSERT_EQ(shop_state.selected_tag_id.get(), FakeShop::kSecondTagId);
}

void Journey::import_file(const QString& path) {
  window->file_dialog().set_chooser(
      [path](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(path); });
  QSignalSpy finished(&window->buyer_actions(), &buyers::BuyerListActions::import_finished);
  find<QAbstractButton>("按钮_导入").click();
  ASSERT_TRUE(finished.wait(20000));
}

QString Journey::write_file(const char* name, const std::string& bytes) {
  QString path = QString::fromStdString(folder.file(name));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

std::string Journey::export_rows(bool handled, const char* name) {
  QString path = QString::fromStdString(folder.file(name));
  window->file_dialog().set_chooser(
      [path](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(path); });
  find<QAbstractButton>(handled ? "按钮_导出已添加" : "按钮_导出未添加").click();
  // The file is read straight after the click, with no wait.
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll().toStdString();
}

void Journey::run_to_the_end() {
  auto& start = find<QAbstractButton>("按钮_开始");
  start.click();
  // Pressing Start turns the button into Stop at once, before any request is answered.
  EXPECT_EQ(start.text(), QStringLiteral("停止"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return start.text() == QStringLiteral("开始添加"); }, kRunTimeoutMs));
}

void Journey::clear_store() {
  // Clearing the database asks for confirmation, so Ok is queued before the click.
  messages.answer_next(MessageAnswer::Ok);
  find<QAbstractButton>("按钮_清空数据库").click();
}

int Journey::requests_to(const std::string& path) {
  int count = 0;
  for (const test::RecordedRequest& request : shop().server().requests()) {
    if (request.target.compare(0, path.size(), path) == 0) ++count;
  }
  return count;
}

std::vector<buyers::BuyerRow> Journey::rows() { return test::plain_rows(window->buyer_list()); }

}  // namespace qv::e2e
