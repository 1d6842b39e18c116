// The login kept between starts: in the desktop's keyring when there is one (run by
// with_keyring.sh on a private session bus), nowhere when there is none.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "e2e/journey.h"
#include "shop/qt_keyring.h"
#include "shop/shop_login.h"
#include "shop/shop_login_window.h"

namespace qv::e2e {
namespace {

constexpr int kWaitMs = 30000;

bool keyring_under_test() { return qgetenv("QUORVANE_TEST_KEYRING") == "1"; }

// What the keyring holds for the program now.
shop::Keyring::Answer kept_entry() {
  shop::QtKeyring keyring;
  std::optional<shop::Keyring::Answer> answer;
  keyring.read([&answer](shop::Keyring::Answer given, const std::string&) { answer = given; });
  EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, kWaitMs));
  return answer.value_or(shop::Keyring::Answer::Unavailable);
}

// The files under these folders (and the store beside the program) that hold the text.
std::vector<QString> files_holding(const std::string& text, const std::vector<QString>& roots) {
  std::vector<QString> holding;
  QStringList paths;
  for (const QString& root : roots) {
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) paths << files.next();
  }
  QDirIterator store(QCoreApplication::applicationDirPath(), {QStringLiteral("data.edb*")},
                     QDir::Files);
  while (store.hasNext()) paths << store.next();
  for (const QString& path : paths) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.c_str())) {
      holding.push_back(path);
    }
  }
  return holding;
}

// The folders where the program could leave the login: the current folder, the user's data and
// settings folders, and under with_keyring.sh the whole temporary home with the keyring's files.
std::vector<QString> private_folders() {
  std::vector<QString> folders = {QDir::currentPath(), qEnvironmentVariable("XDG_DATA_HOME"),
                                  qEnvironmentVariable("XDG_CONFIG_HOME")};
  if (keyring_under_test()) folders.push_back(qEnvironmentVariable("HOME"));
  return folders;
}

// Waits until the page's script-visible cookies satisfy `wanted`; gives the last ones read.
std::optional<QString> page_cookies_become(QWebEngineView& browser,
                                           const std::function<bool(const QString&)>& wanted) {
  struct Reading {
    bool asked = false;
    std::optional<QString> cookies;
  };
  auto reading = std::make_shared<Reading>();
  bool met = QTest::qWaitFor(
      [&] {
        if (reading->cookies && wanted(*reading->cookies)) return true;
        if (!reading->asked) {
          reading->asked = true;
          browser.page()->runJavaScript(QStringLiteral("document.cookie"),
                                        [reading](const QVariant& value) {
                                          reading->cookies = value.toString();
                                          reading->asked = false;
                                        });
        }
        return false;
      },
      kWaitMs);
  if (met) return std::nullopt;
  return reading->cookies.value_or(QStringLiteral("(no answer)"));
}

class KeptLoginJourney : public Journey {
 protected:
  void SetUp() override {
    if (!keyring_under_test()) GTEST_SKIP() << "needs the keyring of tests/e2e/with_keyring.sh";
    window->show();
  }

  std::string run_log() { return find<QPlainTextEdit>("编辑框1").toPlainText().toStdString(); }

  // Nothing recognised the shop at this start, and nothing asked for a login.
  void expect_logged_out() {
    EXPECT_EQ(text_of("透明标签_店铺"), "当前未登录店铺");
    EXPECT_FALSE(find("按钮_开始").isEnabled());
    EXPECT_EQ(window->shop_login().login_window(), nullptr);
  }
};

TEST_F(KeptLoginJourney, RestartShowsTheShopWithoutALoginAndSignOutAsksForOneAgain) {
  log_in();
  const std::string secret = shop().session_secret();
  ASSERT_FALSE(secret.empty());
  restart();

  ASSERT_TRUE(QTest::qWaitFor([this] { return find("按钮_开始").isEnabled(); }, kWaitMs));
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return find<QComboBox>("组合框_标签").count() == 2; }, kWaitMs));
  EXPECT_EQ(text_of("透明标签_店铺"), FakeShop::kShopName);
  EXPECT_EQ(window->shop_login().login_window(), nullptr);
  EXPECT_EQ(messages.shown().size(), 1U);  // the success box of the first login only
  // The run log shows its lines at the next frame.
  EXPECT_TRUE(QTest::qWaitFor(
      [this] {
        return run_log().find(std::string("已恢复上次登录的店铺：") + FakeShop::kShopName) !=
               std::string::npos;
      },
      kWaitMs));
  EXPECT_EQ(files_holding(secret, private_folders()), std::vector<QString>{});
  // The tagging works on the kept login.
  choose_second_tag();

  // The kept login reaches the browser too; signing out in the login window forgets it in the
  // program and in its browser.
  find<QAbstractButton>("按钮_登录淘宝").click();
  shop::ShopLoginWindow* login = window->shop_login().login_window();
  ASSERT_NE(login, nullptr);
  auto& browser = *login->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
  EXPECT_EQ(page_cookies_become(browser,
                                [](const QString& cookies) {
                                  return cookies.contains(QStringLiteral("tracknick=seller"));
                                }),
            std::nullopt);
  login->findChild<QAbstractButton*>(QStringLiteral("按钮_退出登录"))->click();
  EXPECT_EQ(text_of("透明标签_店铺"), "当前未登录店铺");
  EXPECT_FALSE(find("按钮_开始").isEnabled());
  EXPECT_TRUE(login->polling());
  EXPECT_EQ(page_cookies_become(browser, [](const QString& cookies) { return cookies.isEmpty(); }),
            std::nullopt);
  EXPECT_EQ(kept_entry(), shop::Keyring::Answer::Missing);

  restart();
  QTest::qWait(2000);
  expect_logged_out();
  // The login window asks for a login as on a first start.
  log_in();
  EXPECT_EQ(text_of("透明标签_店铺"), FakeShop::kShopName);
  login = window->shop_login().login_window();
  login->findChild<QAbstractButton*>(QStringLiteral("按钮_退出登录"))->click();
}

TEST_F(KeptLoginJourney, KeptLoginThatNoLongerWorksIsForgottenAtTheNextStart) {
  log_in();
  ASSERT_EQ(kept_entry(), shop::Keyring::Answer::Found);
  shop().reset();  // the marketplace ended the session meanwhile
  restart();

  EXPECT_TRUE(
      QTest::qWaitFor([] { return kept_entry() == shop::Keyring::Answer::Missing; }, kWaitMs));
  expect_logged_out();
  EXPECT_EQ(messages.shown().size(), 1U);
}

// Outside with_keyring.sh the journeys run where no keyring answers.
class NoKeyringJourney : public Journey {};

TEST_F(NoKeyringJourney, LoginIsKeptNowhere) {
  if (keyring_under_test()) GTEST_SKIP() << "runs where no keyring answers";
  window->show();
  log_in();
  const std::string secret = shop().session_secret();
  ASSERT_FALSE(secret.empty());
  restart();
  QTest::qWait(2000);
  EXPECT_EQ(text_of("透明标签_店铺"), "当前未登录店铺");
  EXPECT_FALSE(find("按钮_开始").isEnabled());
  EXPECT_EQ(files_holding(secret, private_folders()), std::vector<QString>{});
}

}  // namespace
}  // namespace qv::e2e
