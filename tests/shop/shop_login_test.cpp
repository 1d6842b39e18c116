#include "shop/shop_login.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>

#include "fake_shop_view.h"
#include "net/cookie_store.h"
#include "net/fetch_page.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "shop/kept_login.h"
#include "shop/shop_login_window.h"
#include "shop/shop_session.h"
#include "shop/shop_state.h"
#include "support/fake_interruptions.h"
#include "support/fake_marketplace.h"
#include "support/log_recorder.h"
#include "support/memory_keyring.h"
#include "support/message_recorder.h"

namespace qv::shop {

// The one fake marketplace of this test program: the browser reaches it through the host rules
// that the test main sets before the first browser starts.
test::FakeMarketplace& shop_fake();

namespace {

using test::RecordedRequest;
using test::ScriptedResponse;
using test::utf8_page;

constexpr char kTags[] =
    "var tags = quot;:101,&quot;name&quot;:&quot;新客户😀&quot;,"
    "quot;:102,&quot;name&quot;:&quot;A&amp;B&quot;";

// The store's cookies of that name.
std::vector<net::Cookie> store_cookies_named(const std::string& name) {
  std::vector<net::Cookie> named;
  for (const net::Cookie& cookie : net::all_cookies()) {
    if (cookie.name == name) named.push_back(cookie);
  }
  return named;
}

// Whether the browser reported a cookie of that name and value (a spy on cookieAdded).
bool reported(const QSignalSpy& spy, const char* name, const char* value) {
  for (const QList<QVariant>& arguments : spy) {
    auto cookie = arguments.at(0).value<QNetworkCookie>();
    if (cookie.name() == name && cookie.value() == value) return true;
  }
  return false;
}

// The cookie by which a test learns that the browser has caught up with the program's answers.
constexpr char kCaughtUp[] = "caught_up";

class LoginWindow : public testing::Test {
 protected:
  LoginWindow() {
    net::remove_all_cookies();
    fake().clear_requests();
    net::set_host_map(fake().host_map());
    net::set_ca_file(test::FakeMarketplace::ca_file());
  }
  ~LoginWindow() override { net::set_ca_file({}); }

  static test::FakeMarketplace& fake() { return shop_fake(); }

  // The tag page shows the shop only to a browser that logged in: it carries both cookies.
  void serve_tag_page(const std::string& shop_page, const std::string& login_page) {
    fake().on("/label/label_list.htm", [=](const RecordedRequest& request) {
      std::string cookies = request.header("Cookie");
      bool logged_in = cookies.find("cookie2=secret") != std::string::npos &&
                       cookies.find("tracknick=seller") != std::string::npos;
      return utf8_page(logged_in
                           ? shop_page + " _tb_token_=tok" + std::to_string(++token_serial) + "\""
                           : login_page);
    });
  }

  // The program fetches a page whose answer sets the cookie (a Set-Cookie value).
  void fetch_setting_cookie(const std::string& set_cookie,
                            const std::string& host = "crm.taobao.com") {
    ScriptedResponse answer = utf8_page("<p>");
    answer.headers.push_back({"Set-Cookie", set_cookie});
    fake().on("/set_cookie", answer);
    net::fetch_page("https://" + host + "/set_cookie");
  }

  // Waits until the browser has reported every change that the program made to its cookies so
  // far: the browser reports them in order, so one more cookie, set by one more answer (on
  // login.taobao.com, apart from the crm cookies under test), is reported after them all.
  bool browser_caught_up(const QSignalSpy& added) {
    const std::string value = std::to_string(++caught_up_serial);
    fetch_setting_cookie(std::string(kCaughtUp) + "=" + value + "; Path=/", "login.taobao.com");
    return QTest::qWaitFor([&] { return reported(added, kCaughtUp, value.c_str()); }, 10000);
  }

  // The profile of the login window's browser; opens the window.
  QWebEngineCookieStore* browser_cookies() {
    shop_login.open_shop_login();
    auto* browser = shop_login.login_window()->findChild<QWebEngineView*>();
    return browser->page()->profile()->cookieStore();
  }

  ShopState state;
  FakeShopView view;
  ShopSession session{state, view, nullptr};
  test::MemoryKeyring keyring;
  KeptLogin kept_login{session, keyring, nullptr};
  ShopLogin shop_login{session, kept_login, nullptr};
  test::MessageRecorder messages;
  test::LogRecorder log;
  std::atomic<int> token_serial{0};
  int caught_up_serial = 0;
};

TEST_F(LoginWindow, BrowserLoginIsRecognisedByThePollAndLoadsTheTags) {
  serve_tag_page("<span class=\"username\">测试小店😀</span>" + std::string(kTags), "<form>");
  ScriptedResponse login = utf8_page("<p>welcome</p>");
  login.headers.push_back(
      {"Set-Cookie",
       "cookie2=secret; Domain=.taobao.com; Path=/; HttpOnly; Secure; SameSite=None"});
  login.headers.push_back(
      {"Set-Cookie", "tracknick=seller; Domain=.taobao.com; Path=/; Secure; SameSite=None"});
  fake().on("/login_done", login);

  shop_login.open_shop_login();
  ShopLoginWindow* window = shop_login.login_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->polling());
  // The seller logs in: the login page's answer sets the session cookies in the browser.
  auto* browser = window->findChild<QWebEngineView*>(QStringLiteral("超文本浏览框1"));
  QSignalSpy loaded(browser, &QWebEngineView::loadFinished);
  browser->load(QUrl(QStringLiteral("https://login.taobao.com/login_done")));

  QSignalSpy finished(&session, &ShopSession::check_finished);
  for (int polls = 0; polls < 10 && !view.start_enabled; ++polls) ASSERT_TRUE(finished.wait(15000));

  ASSERT_TRUE(view.start_enabled);
  EXPECT_EQ(view.shop_name, "测试小店😀");
  EXPECT_EQ(state.shop_name, "测试小店😀");
  ASSERT_FALSE(messages.shown().empty());
  EXPECT_EQ(messages.shown().back().text, "登录成功店铺：测试小店😀");
  EXPECT_EQ(messages.shown().back().title, "成功");
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->polling());
  EXPECT_EQ(view.tags, (std::vector<std::string>{"新客户😀", "A&amp;B"}));
  EXPECT_EQ(state.tag_ids, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(state.selected_tag_id.get(), "101");
  EXPECT_EQ(state.session_token.get().substr(0, 3), "tok");
  EXPECT_EQ(log.text(), "获取标签完毕！\r\n");
  // The browser's Secure cookies reach the store as Secure, and went out over TLS only.
  for (const char* name : {"cookie2", "tracknick"}) {
    const std::vector<net::Cookie> named = store_cookies_named(name);
    ASSERT_EQ(named.size(), 1u) << name;
    EXPECT_TRUE(named[0].secure) << name;
  }
  EXPECT_TRUE(store_cookies_named("cookie2")[0].http_only);
  for (const RecordedRequest& request : fake().requests()) {
    EXPECT_TRUE(request.secure || request.header_count("Cookie") == 0) << request.target;
  }

  // Choosing the second tag records its id and fetches a new token.
  std::string first_token = state.session_token.get();
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  view.choose(1);
  session.select_tag();
  ASSERT_TRUE(selected.wait(15000));
  EXPECT_EQ(state.selected_tag_id.get(), "102");
  EXPECT_NE(state.session_token.get(), first_token);

  // Shown again after the success: same window, no polling.
  shop_login.open_shop_login();
  EXPECT_EQ(shop_login.login_window(), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->polling());
}

TEST_F(LoginWindow, ResponseCookiesReachTheBrowserAndBrowserCookiesTheRequests) {
  shop_login.open_shop_login();
  auto* browser = shop_login.login_window()->findChild<QWebEngineView*>();
  QWebEngineCookieStore* browser_cookies = browser->page()->profile()->cookieStore();
  QSignalSpy added(browser_cookies, &QWebEngineCookieStore::cookieAdded);

  // A cookie that the browser gets (by script here) goes out with the program's requests.
  browser->setHtml(
      QStringLiteral("<script>document.cookie='seen=1; domain=.taobao.com; path=/'</script>"),
      QUrl(QStringLiteral("http://crm.taobao.com/")));
  ScriptedResponse fresh = utf8_page("<p>");
  fresh.headers.push_back({"Set-Cookie", "fresh=2; Domain=.taobao.com; Path=/; HttpOnly"});
  fresh.headers.push_back({"Set-Cookie", "sealed=3; Domain=.taobao.com; Path=/; Secure"});
  fake().on("/label/label_list.htm", fresh);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return net::store_cookie_text("crm.taobao.com", false).find("seen=1") != std::string::npos;
      },
      10000));
  QSignalSpy finished(&session, &ShopSession::check_finished);
  session.check_shop();
  ASSERT_TRUE(finished.wait(15000));
  ASSERT_FALSE(fake().requests().empty());
  EXPECT_NE(fake().requests().back().header("Cookie").find("seen=1"), std::string::npos);

  // A cookie that a response of the program sets reaches the browser with its marks, HttpOnly
  // and Secure included.
  auto reached = [&](const char* name, bool http_only, bool secure) {
    for (const QList<QVariant>& arguments : added) {
      auto cookie = arguments.at(0).value<QNetworkCookie>();
      if (cookie.name() == name && cookie.isHttpOnly() == http_only && cookie.isSecure() == secure)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return reached("fresh", true, false); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reached("sealed", false, true); }, 10000));
}

TEST_F(LoginWindow, CookieThatResponsesChangeKeepsItsNewestValueWhileTheBrowserCatchesUp) {
  QWebEngineCookieStore* browser = browser_cookies();
  QSignalSpy added(browser, &QWebEngineCookieStore::cookieAdded);
  fetch_setting_cookie("x=old; Domain=.taobao.com; Path=/");
  ASSERT_TRUE(QTest::qWaitFor([&] { return reported(added, "x", "old"); }, 10000));

  // Whenever the browser reports a change of x, a request of the program at that moment must
  // carry the newest value. Connected after the mirror, so this sees the store as the mirror
  // left it.
  std::vector<std::string> values_seen;
  auto watch = [&](const QNetworkCookie& cookie) {
    if (cookie.name() != "x") return;
    values_seen.push_back(net::store_cookie_text("crm.taobao.com", false));
  };
  QObject::connect(browser, &QWebEngineCookieStore::cookieAdded, &session, watch);
  QObject::connect(browser, &QWebEngineCookieStore::cookieRemoved, &session, watch);

  // Two answers change x before the browser hears of the first: it reports old removed, new
  // added, new removed, newer added.
  fetch_setting_cookie("x=new; Domain=.taobao.com; Path=/");
  fetch_setting_cookie("x=newer; Domain=.taobao.com; Path=/");
  ASSERT_TRUE(QTest::qWaitFor([&] { return reported(added, "x", "newer"); }, 10000));
  // The same value again with a lifetime: the browser reports newer removed and added again.
  added.clear();
  fetch_setting_cookie("x=newer; Domain=.taobao.com; Path=/; Max-Age=3600");
  ASSERT_TRUE(QTest::qWaitFor([&] { return reported(added, "x", "newer"); }, 10000));
  ASSERT_TRUE(browser_caught_up(added));  // any late report has come

  EXPECT_GE(values_seen.size(), 6u);
  for (const std::string& text : values_seen) EXPECT_EQ(text, "x=newer");
  std::vector<net::Cookie> x = store_cookies_named("x");
  ASSERT_EQ(x.size(), 1u);
  EXPECT_EQ(x[0].value, "newer");
  EXPECT_NE(x[0].expires, 0);

  // A removal the browser makes itself still reaches the store.
  QWebEngineView* view = shop_login.login_window()->findChild<QWebEngineView*>();
  view->setHtml(QStringLiteral("<script>document.cookie='x=; domain=.taobao.com; path=/; "
                               "expires=Thu, 01 Jan 1970 00:00:00 GMT'</script>"),
                QUrl(QStringLiteral("http://crm.taobao.com/")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return store_cookies_named("x").empty(); }, 10000));
}

TEST_F(LoginWindow, HostOnlyCookieStaysHostOnlyBothWays) {
  QWebEngineCookieStore* browser = browser_cookies();
  QSignalSpy added(browser, &QWebEngineCookieStore::cookieAdded);

  // Set by an answer to the program, without a domain: for crm.taobao.com alone.
  fetch_setting_cookie("h=1; Path=/");
  ASSERT_TRUE(QTest::qWaitFor([&] { return reported(added, "h", "1"); }, 10000));
  // Set by a page in the browser, without a domain.
  QWebEngineView* view = shop_login.login_window()->findChild<QWebEngineView*>();
  view->setHtml(QStringLiteral("<script>document.cookie='b=2; path=/'</script>"),
                QUrl(QStringLiteral("http://crm.taobao.com/")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !store_cookies_named("b").empty(); }, 10000));
  ASSERT_TRUE(browser_caught_up(added));  // any late report has come

  for (const QList<QVariant>& arguments : added) {
    auto cookie = arguments.at(0).value<QNetworkCookie>();
    if (cookie.name() == kCaughtUp) continue;
    EXPECT_EQ(cookie.domain().toStdString(), "crm.taobao.com") << cookie.name().toStdString();
  }
  for (const char* name : {"h", "b"}) {
    std::vector<net::Cookie> named = store_cookies_named(name);
    ASSERT_EQ(named.size(), 1u) << name;
    EXPECT_EQ(named[0].domain, "crm.taobao.com") << name;
  }
  EXPECT_EQ(net::store_cookie_text("crm.taobao.com", false), "h=1; b=2");
  EXPECT_EQ(net::store_cookie_text("shop.crm.taobao.com", false), "");
}

// A check page shows in the login window under the verification's title until the seller has
// passed it, and comes back if the window is closed first; its pass cookie reaches the store.
TEST_F(LoginWindow, CheckPageIsShownUntilPassedAndTheCookieReachesTheStore) {
  fake().on(test::kCheckPagePath,
            [](const RecordedRequest& request) { return test::check_page(request); });
  fake().on(test::kCheckPassPath, [](const RecordedRequest&) { return test::check_pass("ok1"); });
  fake().on("/", [](const RecordedRequest&) { return test::home_page(); });
  const QUrl check(QStringLiteral("https://crm.taobao.com/_____tmd_____/punish?x5secdata=a"));
  const QString title = QStringLiteral("需要验证：请在浏览器中完成验证后继续");
  QSignalSpy passed(&shop_login, &ShopLogin::verification_passed);
  auto check_shown = [&] {
    ShopLoginWindow* window = shop_login.login_window();
    auto* browser = window == nullptr ? nullptr : window->findChild<QWebEngineView*>();
    return browser != nullptr && window->isVisible() && browser->url() == check &&
           browser->title() == QStringLiteral("验证") && window->windowTitle() == title;
  };

  shop_login.show_check_page(check, title);
  ASSERT_TRUE(QTest::qWaitFor(check_shown, 20000));
  shop_login.close_login_window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shop_login.login_window() == nullptr; }, 5000));
  shop_login.open_shop_login();
  ASSERT_TRUE(QTest::qWaitFor(check_shown, 20000)) << "the check comes back with the window";
  EXPECT_TRUE(passed.isEmpty());

  shop_login.login_window()->findChild<QWebEngineView*>()->page()->runJavaScript(
      QStringLiteral("document.getElementById('slider').click()"));
  ASSERT_TRUE(passed.wait(20000));
  EXPECT_FALSE(shop_login.login_window()->isVisible());
  EXPECT_EQ(shop_login.login_window()->windowTitle(), QStringLiteral("请先登录淘宝帐号"));
  ASSERT_TRUE(QTest::qWaitFor([] { return !store_cookies_named("x5sec").empty(); }, 5000));
  EXPECT_TRUE(store_cookies_named("x5sec").front().secure);
  EXPECT_EQ(store_cookies_named("x5sec").front().value, "ok1");
}

}  // namespace
}  // namespace qv::shop
