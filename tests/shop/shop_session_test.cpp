/*
 * Drives ShopSession against a local fake marketplace over TLS and checks what a fake view, the
 * shared ShopState, recorded messages and the log end up holding. Each test scripts the tag page,
 * calls check_shop, refresh_tags or select_tag, and waits on the session's signals through
 * QSignalSpy. Each spy is made before the call so a quick answer is not missed. Together the tests
 * pin the charset rule, pages without a shop or tags, the token taken on every fetch, later
 * choices winning, fetches ending with the session, and the verification detour.
 */
#include "shop/shop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <memory>

#include "fake_shop_view.h"
#include "net/cookie_store.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "shop/shop_state.h"
#include "support/eventually.h"
#include "support/fake_marketplace.h"
#include "support/log_recorder.h"
#include "support/message_recorder.h"
#include "text/charset.h"

namespace qv::shop {
namespace {

using test::ScriptedResponse;
using test::utf8_page;

constexpr char kTagPage[] = "/label/label_list.htm";
constexpr char kTags[] =
    "var tags = quot;:101,&quot;name&quot;:&quot;新客户😀&quot;,"
    "quot;:102,&quot;name&quot;:&quot;A&amp;B&quot;";
// Every signal wait allows 15 seconds, since each answer crosses a TLS connection to the fake.
constexpr int kWaitMs = 15000;

// The session against a local fake marketplace, seen through a fake view.
class ShopCheck : public testing::Test {
 protected:
  // The cookie store is global, so it is emptied first. The host map and CA file then send
  // crm.taobao.com to the fake and make its certificate accepted, before the session fetches
  // anything.
  ShopCheck() {
    net::remove_all_cookies();
    net::set_host_map(fake.host_map());
    net::set_ca_file(test::FakeMarketplace::ca_file());
  }
  // The CA file is reset so later tests in the program stop trusting the fake.
  ~ShopCheck() override { net::set_ca_file({}); }

  // Serves the tag page with a new token at each request.
  void serve_tag_page(const std::string& body) {
    // Tokens run tok1, tok2 and so on, so a test can see that a later fetch replaced the earlier
    // token.
    fake.on(kTagPage, [this, body](const test::RecordedRequest&) {
      return utf8_page(body + " _tb_token_=tok" + std::to_string(++token_serial) + "\"");
    });
  }

  // Every request so far went over TLS to the CRM host.
  void expect_https_only() const {
    const std::vector<test::RecordedRequest> requests = fake.requests();
    EXPECT_FALSE(requests.empty());
    for (const test::RecordedRequest& request : requests) {
      EXPECT_TRUE(request.secure) << request.target;
      // The Host header must stay crm.taobao.com even though the host map points the connection at
      // the fake.
      EXPECT_EQ(request.header("Host"), "crm.taobao.com") << request.target;
    }
  }

  void refresh_and_wait() {
    QSignalSpy selected(&session, &ShopSession::tag_selected);
    session.refresh_tags();
    ASSERT_TRUE(selected.wait(kWaitMs));
  }

  test::FakeMarketplace fake{test::PlainHttp::RedirectedToHttps};
  ShopState state;
  FakeShopView view;
  // Declared after state and view, which it is given, so it is built after them and destroyed
  // before them.
  ShopSession session{state, view, nullptr};
  test::MessageRecorder messages;
  test::LogRecorder log;
  std::atomic<int> token_serial{0};
};

TEST_F(ShopCheck, RecognisedShopIsAnnouncedAndItsTagsLoaded) {
  serve_tag_page("<span class=\"username\">测试小店😀</span>" + std::string(kTags));
  QSignalSpy recognised(&session, &ShopSession::shop_recognised);
  QSignalSpy finished(&session, &ShopSession::check_finished);
  session.check_shop();
  // This call comes while the first check still runs and must not start another, as the counts of
  // one below show.
  session.check_shop();  // ignored while the first check runs
  ASSERT_TRUE(finished.wait(kWaitMs));

  EXPECT_EQ(recognised.count(), 1);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_TRUE(finished.front().at(0).toBool());
  EXPECT_EQ(view.shop_name, "测试小店😀");
  EXPECT_EQ(state.shop_name, "测试小店😀");
  EXPECT_TRUE(view.start_enabled);
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].text, "登录成功店铺：测试小店😀");
  EXPECT_EQ(messages.shown()[0].title, "成功");
  EXPECT_EQ(view.tags, (std::vector<std::string>{"新客户😀", "A&amp;B"}));
  EXPECT_EQ(view.edit_text, "新客户😀");
  EXPECT_EQ(state.tag_ids, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(state.selected_tag_id.get(), "101");
  EXPECT_EQ(state.session_token.get().substr(0, 3), "tok");
  EXPECT_EQ(log.text(), "获取标签完毕！\r\n");
  expect_https_only();
}

// One charset rule for the shop check, the tag list and the token: UTF-8 when the headers or the
// page say so, GBK otherwise.
TEST_F(ShopCheck, PageInEitherCharsetIsRead) {
  const std::string utf8_page = "<span class=\"username\">测试小店</span>" + std::string(kTags);
  // The GBK page holds no emoji, which GBK cannot encode, so its first tag is expected without
  // one.
  const std::string gbk_page = text::utf8_to_gbk(
      "<span class=\"username\">测试小店</span>"
      "quot;:101,&quot;name&quot;:&quot;新客户&quot;,"
      "quot;:102,&quot;name&quot;:&quot;A&amp;B&quot;");
  struct Case {
    const char* name;
    test::HeaderList headers;
    std::string body;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {"gbk_without_charset", {}, gbk_page, {"新客户", "A&amp;B"}},
      {"gbk_declared",
       {{"Content-Type", "text/html; charset=GBK"}},
       gbk_page,
       {"新客户", "A&amp;B"}},
      {"utf8_said_by_page", {}, "<meta charset=\"utf-8\">" + utf8_page, {"新客户😀", "A&amp;B"}},
      {"utf8_said_by_headers",
       {{"Content-Type", "text/html; charset=UTF-8"}},
       utf8_page,
       {"新客户😀", "A&amp;B"}},
  };
  // One session and state serve every case; tags and token are reset so each case must fill them
  // again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.tags.clear();
    state.session_token.set("");
    fake.on(kTagPage, [&c](const test::RecordedRequest&) {
      ScriptedResponse response;
      response.headers = c.headers;
      // The ASCII token reads the same under either charset, so every case expects plain tok.
      response.body = c.body + " _tb_token_=tok\"";
      return response;
    });
    QSignalSpy finished(&session, &ShopSession::check_finished);
    session.check_shop();
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_TRUE(finished.front().at(0).toBool());
    EXPECT_EQ(view.shop_name, "测试小店");
    EXPECT_EQ(view.tags, c.tags);
    EXPECT_EQ(state.tag_ids, (std::vector<std::string>{"101", "102"}));
    EXPECT_EQ(state.session_token.get(), "tok");
  }
}

TEST_F(ShopCheck, ShopNotFoundLeavesStartDisabledAndSaysNothing) {
  struct Case {
    const char* page;
    const char* shown_name;
  };
  const Case cases[] = {
      {"<form>please log in</form>", ""},
      {"<span class=\"username\">小店</span>", "小店"},  // four GBK bytes: too short for a shop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    fake.on(kTagPage, utf8_page(c.page));
    QSignalSpy recognised(&session, &ShopSession::shop_recognised);
    QSignalSpy finished(&session, &ShopSession::check_finished);
    session.check_shop();
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_FALSE(finished.front().at(0).toBool());
    EXPECT_EQ(recognised.count(), 0);
    // A name too short for a shop is still shown, while start stays disabled and no success
    // message appears.
    EXPECT_EQ(view.shop_name, c.shown_name);
    EXPECT_FALSE(view.start_enabled);
    EXPECT_TRUE(view.tags.empty());
    EXPECT_TRUE(messages.shown().empty());
  }
}

TEST_F(ShopCheck, ChoosingATagRecordsItsIdAndTakesAFreshToken) {
  serve_tag_page(kTags);
  refresh_and_wait();
  const std::string first_token = state.session_token.get();

  view.choose(1);
  // The typed text must be replaced by the chosen tag's name once its page is back.
  view.edit_text = "typed over";
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  session.select_tag();
  EXPECT_EQ(state.selected_tag_id.get(), "102") << "at once, before the page is back";
  ASSERT_TRUE(selected.wait(kWaitMs));
  EXPECT_EQ(state.selected_tag_id.get(), "102");
  EXPECT_NE(state.session_token.get(), first_token);
  EXPECT_EQ(view.edit_text, "A&amp;B");
  expect_https_only();
}

TEST_F(ShopCheck, LaterChoiceWinsOverAnEarlierOneStillWaiting) {
  serve_tag_page(kTags);
  refresh_and_wait();
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  view.choose(1);
  session.select_tag();
  view.choose(0);
  session.select_tag();
  ASSERT_TRUE(selected.wait(kWaitMs));
  // The two choices bring a single tag_selected, which leaves the later one, tag 101, in force.
  EXPECT_EQ(selected.count(), 1);
  EXPECT_EQ(state.selected_tag_id.get(), "101");
}

TEST_F(ShopCheck, RefreshWithoutTagsKeepsTheEarlierListAndStillTakesTheToken) {
  // Before any list: the token is taken and the chosen tag stays as it was.
  state.selected_tag_id.set("old");
  fake.on(kTagPage, utf8_page("no tags _tb_token_=first\""));
  refresh_and_wait();
  EXPECT_EQ(state.session_token.get(), "first");
  EXPECT_EQ(state.selected_tag_id.get(), "old");
  EXPECT_EQ(view.edit_text, "");
  ASSERT_EQ(messages.shown().size(), 1U);
  EXPECT_EQ(messages.shown()[0].text, "您的店铺未发现标签，请先添加标签！");
  EXPECT_EQ(messages.shown()[0].title, "信息：");

  fake.on(kTagPage, utf8_page(std::string(kTags) + " _tb_token_=second\""));
  refresh_and_wait();
  view.choose(1);
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  session.select_tag();
  ASSERT_TRUE(selected.wait(kWaitMs));

  fake.on(kTagPage, utf8_page("no tags any more _tb_token_=third\""));
  refresh_and_wait();
  // A later page without tags keeps the two-tag list, the edit text and the chosen 102, yet its
  // token third replaces second.
  EXPECT_EQ(view.tags.size(), 2U);
  EXPECT_EQ(view.edit_text, "A&amp;B");
  EXPECT_EQ(state.tag_ids, (std::vector<std::string>{"101", "102"}));
  EXPECT_EQ(state.selected_tag_id.get(), "102");
  EXPECT_EQ(state.session_token.get(), "third");
  // Only the refresh that found tags wrote a log line.
  EXPECT_EQ(log.text(), "获取标签完毕！\r\n");
}

}  // namespace
// The window closes while the tag page hangs: the fetch ends with the session, so the closing
// program does not wait for it to time out.
TEST_F(ShopCheck, FetchInFlightEndsWithTheSession) {
  ScriptedResponse hang;
  hang.behaviour = test::Behaviour::Hang;
  fake.on(kTagPage, hang);
  // A session of its own on the heap, so it can be destroyed while its fetch hangs.
  auto closing = std::make_unique<ShopSession>(state, view, nullptr);
  closing->refresh_tags();
  // Waits until the request has reached the fake, so the fetch is really in flight when the
  // session goes.
  ASSERT_TRUE(test::eventually([&] { return !fake.requests().empty(); }));
  closing.reset();
  // The global thread pool must drain within three seconds, which the hanging fetch would prevent
  // unless ending the session stopped it.
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(3000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(messages.shown().empty()) << "a gone session shows nothing";
}

// A tag page that is the marketplace's verification shows its check page instead of saying the
// shop has no tags; once the check is passed the tags are read again.
TEST_F(ShopCheck, VerificationOnTheTagPageAsksForTheCheckThenReadsAgain) {
  std::atomic<int> pages{0};
  fake.on(kTagPage, [&](const test::RecordedRequest&) {
    // Only the first request gets the FAIL_SYS_USER_VALIDATE answer carrying the check address;
    // every later one gets the tags and token tok9.
    if (++pages == 1) {
      return utf8_page(
          "{\"ret\":[\"FAIL_SYS_USER_VALIDATE\"],\"data\":{\"url\":\"https://crm.taobao.com/"
          "_____tmd_____/punish?x5secdata=s1\"}}");
    }
    return utf8_page(std::string(kTags) + " _tb_token_=tok9\"");
  });
  QSignalSpy needed(&session, &ShopSession::verification_needed);
  QSignalSpy selected(&session, &ShopSession::tag_selected);
  session.refresh_tags();
  ASSERT_TRUE(needed.wait(kWaitMs));
  EXPECT_EQ(needed.front().at(0).toString(),
            QStringLiteral("https://crm.taobao.com/_____tmd_____/punish?x5secdata=s1"));
  EXPECT_TRUE(messages.shown().empty());
  // The verification is logged in place of the no-tags message, and no tags are shown yet.
  EXPECT_EQ(log.text(), "需要验证：请在浏览器中完成验证后继续\r\n");
  EXPECT_TRUE(view.tags.empty());

  // Reporting the check as passed must fetch the tag page again, which now answers with tags and
  // tok9.
  session.verification_passed();
  ASSERT_TRUE(selected.wait(kWaitMs));
  EXPECT_EQ(view.tags, (std::vector<std::string>{"新客户😀", "A&amp;B"}));
  EXPECT_EQ(state.session_token.get(), "tok9");
  EXPECT_TRUE(messages.shown().empty());
}

}  // namespace qv::shop
