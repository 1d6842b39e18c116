#include "shop/shop_session.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>

#include "core/run_log.h"
#include "core/session_state.h"
#include "net/cookie_store.h"
#include "net/host_map.h"
#include "shop/shop_login_window.h"
#include "support/fake_marketplace.h"
#include "support/message_recorder.h"

namespace qv::shop {

// The one fake marketplace of this test program: the browser reaches it through the host rules
// that the test main sets before the first browser starts.
test::FakeMarketplace& shop_fake();

namespace {

using test::RecordedRequest;
using test::ScriptedResponse;

constexpr char kTags[] =
    "var tags = quot;:101,&quot;name&quot;:&quot;新客户😀&quot;,"
    "quot;:102,&quot;name&quot;:&quot;A&amp;B&quot;";

ScriptedResponse page(std::string body) {
  ScriptedResponse response;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  response.body = std::move(body);
  return response;
}

class ShopSessionTest : public testing::Test {
 protected:
  ShopSessionTest() {
    net::remove_all_cookies();
    fake().clear_requests();
    net::set_host_map(fake().host_map());
    start.setEnabled(false);
    previous_log = set_run_log_sink([this](const std::string& line) { log += line; });
  }
  ~ShopSessionTest() override { set_run_log_sink(previous_log); }

  static test::FakeMarketplace& fake() { return shop_fake(); }

  // The tag page shows the shop only to a browser that logged in: it carries both cookies.
  void serve_tag_page(const std::string& shop_page, const std::string& login_page) {
    fake().on("/label/label_list.htm", [=](const RecordedRequest& request) {
      std::string cookies = request.header("Cookie");
      bool logged_in = cookies.find("cookie2=secret") != std::string::npos &&
                       cookies.find("tracknick=seller") != std::string::npos;
      return page(logged_in ? shop_page + " _tb_token_=tok" + std::to_string(++token_serial) + "\""
                            : login_page);
    });
  }

  SessionState state;
  QLabel shop_label{QStringLiteral("当前未登录店铺")};
  QPushButton start;
  QComboBox tags;
  ShopSession session{state, shop_label, start, tags, nullptr};
  test::MessageRecorder messages;
  std::string log;
  RunLogSink previous_log;
  std::atomic<int> token_serial{0};
};

TEST_F(ShopSessionTest, BrowserLoginIsRecognisedByThePollAndLoadsTheTags) {
  serve_tag_page("<span class=\"username\">测试小店😀</span>" + std::string(kTags), "<form>");
  ScriptedResponse login = page("<p>welcome</p>");
  login.headers.push_back({"Set-Cookie", "cookie2=secret; Domain=.taobao.com; Path=/; HttpOnly"});
  login.headers.push_back({"Set-Cookie", "tracknick=seller; Domain=.taobao.com; Path=/"});
  fake().on("/login_done", login);

  session.open_shop_login();
  ShopLoginWindow* window = session.login_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->polling());
  // The seller logs in: the login page's answer sets the session cookies in the browser.
  auto* browser = window->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
  QSignalSpy loaded(browser, &QWebEngineView::loadFinished);
  browser->load(QUrl(QStringLiteral("http://login.taobao.com/login_done")));

  QSignalSpy finished(&session, &ShopSession::check_finished);
  for (int polls = 0; polls < 10 && !start.isEnabled(); ++polls) ASSERT_TRUE(finished.wait(15000));

  ASSERT_TRUE(start.isEnabled());
  EXPECT_EQ(shop_label.text(), QStringLiteral("测试小店😀"));
  EXPECT_EQ(state.shop_name, "测试小店😀");
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().text, "登录成功店铺：测试小店😀");
  EXPECT_EQ(messages.shown().back().title, "成功");
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->polling());
  ASSERT_EQ(tags.count(), 2);
  EXPECT_EQ(tags.itemText(0), QStringLiteral("新客户😀"));
  EXPECT_EQ(tags.itemText(1), QStringLiteral("A&amp;B"));
  EXPECT_EQ(tags.currentText(), QStringLiteral("新客户😀"));
  EXPECT_EQ(state.tag_ids, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(state.selected_tag_id.get(), "101");
  EXPECT_EQ(state.session_token.get().substr(0, 3), "tok");
  EXPECT_EQ(log, "获取标签完毕！\r\n");

  // Choosing the second tag records its id and fetches a new token.
  std::string first_token = state.session_token.get();
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  tags.setCurrentIndex(1);
  session.select_tag();
  EXPECT_EQ(state.selected_tag_id.get(), "102") << "at once, before the page is back";
  ASSERT_TRUE(selected.wait(15000));
  EXPECT_EQ(state.selected_tag_id.get(), "102");
  EXPECT_NE(state.session_token.get(), first_token);
  EXPECT_EQ(tags.currentText(), QStringLiteral("A&amp;B"));

  // Shown again after the success: same window, no polling.
  session.open_shop_login();
  EXPECT_EQ(session.login_window(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->polling());
}

TEST_F(ShopSessionTest, NoLoginLeavesTheLabelBlankAndShowsNothing) {
  serve_tag_page("<span class=\"username\">测试小店</span>", "<form>please log in</form>");
  QSignalSpy finished(&session, &ShopSession::check_finished);
  session.check_shop();
  ASSERT_TRUE(finished.wait(15000));
  EXPECT_EQ(shop_label.text(), QString());
  EXPECT_FALSE(start.isEnabled());
  EXPECT_TRUE(messages.shown().empty());
}

TEST_F(ShopSessionTest, ResponseCookiesReachTheBrowserAndBrowserCookiesTheRequests) {
  session.open_shop_login();
  auto* browser = session.login_window()->findChild<QWebEngineView*>();
  QWebEngineCookieStore* browser_cookies = browser->page()->profile()->cookieStore();
  QSignalSpy added(browser_cookies, &QWebEngineCookieStore::cookieAdded);

  // A cookie that the browser gets (by script here) goes out with the program's requests.
  browser->setHtml(
      QStringLiteral("<script>document.cookie='seen=1; domain=.taobao.com; path=/'</script>"),
      QUrl(QStringLiteral("http://crm.taobao.com/")));
  ScriptedResponse fresh = page("<p>");
  fresh.headers.push_back({"Set-Cookie", "fresh=2; Domain=.taobao.com; Path=/; HttpOnly"});
  fake().on("/label/label_list.htm", fresh);
  QTRY_VERIFY_WITH_TIMEOUT(
      net::store_cookie_text("crm.taobao.com", false).find("seen=1") != std::string::npos, 10000);
  QSignalSpy finished(&session, &ShopSession::check_finished);
  session.check_shop();
  ASSERT_TRUE(finished.wait(15000));
  ASSERT_FALSE(fake().requests().empty());
  EXPECT_NE(fake().requests().back().header("Cookie").find("seen=1"), std::string::npos);

  // A cookie that a response of the program sets reaches the browser, HttpOnly included.
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        for (const QList<QVariant>& arguments : added) {
          auto cookie = arguments.at(0).value<QNetworkCookie>();
          if (cookie.name() == "fresh" && cookie.isHttpOnly()) return true;
        }
        return false;
      }(),
      10000);
}

TEST_F(ShopSessionTest, RefreshWithoutTagsKeepsTheEarlierListAndStillTakesTheToken) {
  // Before any list: the token is taken and the chosen tag stays as it was.
  state.selected_tag_id.set("old");
  fake().on("/label/label_list.htm", page("no tags _tb_token_=first\""));
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  session.refresh_tags();
  ASSERT_TRUE(selected.wait(15000));
  EXPECT_EQ(state.session_token.get(), "first");
  EXPECT_EQ(state.selected_tag_id.get(), "old");
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].text, "您的店铺未发现标签，请先添加标签！");
  EXPECT_EQ(messages.shown()[0].title, "信息：");

  fake().on("/label/label_list.htm", page(std::string(kTags) + " _tb_token_=second\""));
  session.refresh_tags();
  ASSERT_TRUE(selected.wait(15000));
  tags.setCurrentIndex(1);
  session.select_tag();
  ASSERT_TRUE(selected.wait(15000));

  fake().on("/label/label_list.htm", page("no tags any more _tb_token_=third\""));
  session.refresh_tags();
  ASSERT_TRUE(selected.wait(15000));
  EXPECT_EQ(tags.count(), 2);
  EXPECT_EQ(state.tag_ids, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(state.selected_tag_id.get(), "102");
  EXPECT_EQ(state.session_token.get(), "third");
  EXPECT_EQ(log, "获取标签完毕！\r\n");
}

// The window closes while the tag page hangs: the fetch ends with the session, so the closing
// program does not wait for it to time out.
TEST_F(ShopSessionTest, FetchInFlightEndsWithTheSession) {
  ScriptedResponse hang;
  hang.behaviour = test::Behaviour::Hang;
  fake().on("/label/label_list.htm", hang);
  auto closing = std::make_unique<ShopSession>(state, shop_label, start, tags, nullptr);
  closing->refresh_tags();
  for (int waited = 0; fake().requests().empty() && waited < 5000; waited += 10) {
    QThread::msleep(10);
  }
  ASSERT_FALSE(fake().requests().empty());
  closing.reset();
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(3000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.shown().empty()) << "a gone session shows nothing";
}

}  // namespace
}  // namespace qv::shop
