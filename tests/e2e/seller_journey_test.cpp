// The seller's whole day, driven through the program's widgets as a seller would: start-up with
// the update check, login in the embedded browser, tags, a buyer file, runs, exports, close.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/common_file_dialog.h"
#include "app/session_state.h"
#include "app/start_up.h"
#include "buyers/buyer_file.h"
#include "buyers/buyer_list_actions.h"
#include "buyers/buyer_list_model.h"
#include "e2e/fake_shop.h"
#include "net/charset.h"
#include "net/cookie_store.h"
#include "net/internet_client.h"
#include "run/dedup_store.h"
#include "shop/shop_login_window.h"
#include "shop/shop_session.h"
#include "support/message_recorder.h"

namespace qv::e2e {

FakeShop& fake_shop();

namespace {

constexpr int kRunTimeoutMs = 120000;

struct FileRow {
  std::string nick;
  std::string id;  // as the file gives it
};

// About 200 rows: Chinese nicknames, a third without IDs (most of them known to the name card),
// some buyers nobody knows, some rows twice.
std::vector<FileRow> buyer_rows(FakeShop& shop) {
  std::vector<FileRow> rows;
  for (int i = 1; i <= 180; ++i) {
    std::string nick = "买家" + std::to_string(i) + "号";
    std::string id = std::to_string(880000 + i);
    bool unknown = i % 20 == 0;
    if (!unknown) shop.add_buyer(nick, id);
    rows.push_back({nick, i % 3 == 0 ? std::string() : id});
  }
  for (int i = 1; i <= 20; ++i) rows.push_back(rows[static_cast<std::size_t>(i * 7)]);
  return rows;
}

std::string gbk_file(const std::vector<FileRow>& rows) {
  std::string text;
  for (const FileRow& row : rows) text += row.id.empty() ? row.nick + "\r\n" : row.nick + " " + row.id + "\r\n";
  return net::utf8_to_gbk(text);
}

class SellerJourney : public testing::Test {
 protected:
  SellerJourney() {
    shop().reset();
    shop().server().clear_requests();
    net::remove_all_cookies();
    net::set_host_map(shop().server().host_map());
    net::set_ca_file(test::FakeMarketplace::ca_file());
    window = start_up(state);
  }

  static FakeShop& shop() { return fake_shop(); }

  template <typename T = QWidget>
  T& find(const char* name) {
    T* widget = window->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }

  std::string text_of(const char* label) { return find<QLabel>(label).text().toStdString(); }

  // Logs in through the login form in the embedded browser; the poll recognises the shop.
  void log_in() {
    find<QAbstractButton>("按钮_登录淘宝").click();
    shop::ShopLoginWindow* login = window->shop_session().login_window();
    ASSERT_NE(login, nullptr);
    auto* browser = login->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
    QTRY_VERIFY_WITH_TIMEOUT(browser->url().path() == QStringLiteral("/member/login.jhtml") &&
                                 !browser->title().isEmpty(),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(browser->page()->contentsSize().height() > 0, 20000);
    browser->page()->runJavaScript(QStringLiteral("document.getElementById('go').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(find("按钮_开始").isEnabled(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!login->isVisible(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(find<QComboBox>("组合框_标签").count(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!state.session_token.get().empty(), 20000);
  }

  void choose_second_tag() {
    QSignalSpy selected(&window->shop_session(), &shop::ShopSession::tag_selected);
    auto& tags = find<QComboBox>("组合框_标签");
    tags.setCurrentIndex(1);
    emit tags.activated(1);
    ASSERT_TRUE(selected.wait(20000));
    ASSERT_EQ(state.selected_tag_id.get(), FakeShop::kSecondTagId);
  }

  void import_file(const QString& path) {
    window->file_dialog().set_chooser(
        [path](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(path); });
    QSignalSpy finished(&window->buyer_actions(), &buyers::BuyerListActions::import_finished);
    find<QAbstractButton>("按钮_导入").click();
    ASSERT_TRUE(finished.wait(20000));
  }

  QString write_file(const char* name, const std::string& bytes) {
    QString path = folder.filePath(QString::fromUtf8(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  std::string export_rows(bool handled, const char* name) {
    QString path = folder.filePath(QString::fromUtf8(name));
    window->file_dialog().set_chooser(
        [path](CommonFileDialog::Mode, const QString&) { return std::optional<QString>(path); });
    find<QAbstractButton>(handled ? "按钮_导出已添加" : "按钮_导出未添加").click();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
  }

  // Presses start and waits until the run has ended by itself.
  void run_to_the_end() {
    auto& start = find<QAbstractButton>("按钮_开始");
    start.click();
    EXPECT_EQ(start.text(), QStringLiteral("停止"));
    QTRY_COMPARE_WITH_TIMEOUT(start.text(), QStringLiteral("开始添加"), kRunTimeoutMs);
  }

  void clear_store() {
    messages.answer_next(MessageAnswer::Ok);
    find<QAbstractButton>("按钮_清空数据库").click();
  }

  const std::vector<buyers::BuyerRow>& rows() { return window->buyer_list().rows(); }

  std::string expected_export(bool handled) {
    int count = 0;
    return buyers::export_buyer_text(rows(), handled, count);
  }

  int requests_to(const std::string& path) {
    int count = 0;
    for (const test::RecordedRequest& request : shop().server().requests()) {
      if (request.target.compare(0, path.size(), path) == 0) ++count;
    }
    return count;
  }

  QTemporaryDir folder;
  test::MessageRecorder messages;
  SessionState state;
  std::unique_ptr<MainWindow> window;
};

TEST_F(SellerJourney, TagsEveryKnownBuyerOnceAndNeverSendsThemAgain) {
  ASSERT_NE(window, nullptr);
  window->show();
  EXPECT_EQ(find<QPlainTextEdit>("编辑框_开发日志").toPlainText(),
            QStringLiteral("开发日志：第一行\n第二行"));
  EXPECT_EQ(find<QPlainTextEdit>("编辑框_更新日志").toPlainText(),
            QStringLiteral("\n\n   更新二\n\n   更新一"));
  EXPECT_TRUE(messages.shown().empty());  // 2.1 is the newest version

  log_in();
  EXPECT_EQ(text_of("透明标签_店铺"), FakeShop::kShopName);
  EXPECT_EQ(messages.shown().back().text, std::string("登录成功店铺：") + FakeShop::kShopName);
  choose_second_tag();
  clear_store();

  std::vector<FileRow> file_rows = buyer_rows(shop());
  QString buyers = write_file("buyers.txt", gbk_file(file_rows));
  import_file(buyers);
  ASSERT_EQ(rows().size(), file_rows.size());
  EXPECT_EQ(text_of("透明标签_会员总数"), std::to_string(file_rows.size()));

  run_to_the_end();

  std::map<std::string, std::vector<std::string>> tagged = shop().tagged();
  std::set<std::string> seen;
  int successes = 0, failures = 0;
  for (std::size_t i = 0; i < rows().size(); ++i) {
    const FileRow& row = file_rows[i];
    std::string id = std::to_string(880000 + std::stoi(row.nick.substr(6)));
    bool known = std::stoi(row.nick.substr(6)) % 20 != 0;
    SCOPED_TRACE(row.nick);
    if (!known) {
      EXPECT_EQ(rows()[i].add_result, "添加失败");
      ++failures;
      if (!row.id.empty()) seen.insert(id);
    } else if (seen.count(id)) {
      EXPECT_EQ(rows()[i].add_result, "已是会员，跳过添加！");
    } else {
      EXPECT_EQ(rows()[i].add_result, "添加成功");
      EXPECT_EQ(tagged[id], std::vector<std::string>{FakeShop::kSecondTagId});
      seen.insert(id);
      ++successes;
    }
  }
  EXPECT_EQ(text_of("透明标签_已添加"), std::to_string(successes));
  EXPECT_EQ(text_of("透明标签_失败"), std::to_string(failures));
  EXPECT_EQ(static_cast<int>(tagged.size()), successes);

  EXPECT_EQ(export_rows(true, "handled.txt"), expected_export(true));
  EXPECT_EQ(export_rows(false, "unhandled.txt"), expected_export(false));

  // The same file again: no buyer that was added is sent again.
  shop().server().clear_requests();
  import_file(buyers);
  run_to_the_end();
  for (const test::RecordedRequest& request : shop().server().requests()) {
    for (const auto& [id, tags] : tagged) {
      EXPECT_EQ(request.target.find("buyerId=" + id + "&"), std::string::npos) << request.target;
    }
  }
  for (const buyers::BuyerRow& row : rows()) EXPECT_NE(row.add_result, "添加成功") << row.buyer_nick;

  // The login window, shown again, closes with the main window.
  find<QAbstractButton>("按钮_登录淘宝").click();
  QPointer<shop::ShopLoginWindow> login = window->shop_session().login_window();
  ASSERT_TRUE(login && login->isVisible());
  window->close();
  EXPECT_TRUE(!login || !login->isVisible());
}

}  // namespace
}  // namespace qv::e2e
