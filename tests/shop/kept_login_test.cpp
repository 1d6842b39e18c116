#include "shop/kept_login.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include "fake_shop_view.h"
#include "net/cookie_store.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "shop/kept_cookies.h"
#include "shop/shop_session.h"
#include "shop/shop_state.h"
#include "support/fake_marketplace.h"
#include "support/log_recorder.h"
#include "support/memory_keyring.h"
#include "support/message_recorder.h"

namespace qv::shop {
namespace {

using test::ScriptedResponse;

constexpr char kShop[] = "测试小店";
constexpr char kTagPage[] = "/label/label_list.htm";
constexpr int kWaitMs = 15000;

net::Cookie login_cookie(const std::string& value) {
  net::Cookie cookie;
  cookie.domain = ".taobao.com";
  cookie.name = "cookie2";
  cookie.value = value;
  cookie.http_only = true;
  return cookie;
}

bool store_holds(const net::Cookie& wanted) {
  for (const net::Cookie& cookie : net::all_cookies()) {
    if (cookie.name == wanted.name && cookie.value == wanted.value) return true;
  }
  return false;
}

// A kept login and the session it checks, against a marketplace that knows the login
// "cookie2=good".
class KeptLoginCheck : public testing::Test {
 protected:
  KeptLoginCheck() {
    net::remove_all_cookies();
    net::set_host_map(fake.host_map());
    net::set_ca_file(test::FakeMarketplace::ca_file());
    fake.on(kTagPage, tag_page_for);
  }
  ~KeptLoginCheck() override { net::set_ca_file({}); }

  static ScriptedResponse tag_page_for(const test::RecordedRequest& request) {
    return test::utf8_page(
        request.header("Cookie").find("cookie2=good") != std::string::npos
            ? std::string("<span class=\"username\">") + kShop +
                  "</span> quot;:7,&quot;name&quot;:&quot;VIP&quot; _tb_token_=t\""
            : "<form>please log in</form>");
  }

  std::vector<net::Cookie> kept_cookies() {
    if (!keyring.secret()) return {};
    return deserialize_cookies(*keyring.secret()).value_or(std::vector<net::Cookie>{});
  }

  // Lets every check already begun end and its answer come back to the UI thread. A check starts
  // its request in the background at once, so a check that was going to start has sent it by then.
  void settle() {
    QCoreApplication::processEvents();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kWaitMs));
    QCoreApplication::processEvents();
  }

  // Logs in as the browser would and checks the shop.
  void log_in() {
    net::add_cookie(login_cookie("good"));
    QSignalSpy finished(&session, &ShopSession::check_finished);
    session.check_shop();
    ASSERT_TRUE(finished.wait(kWaitMs));
  }

  test::FakeMarketplace fake;
  ShopState state;
  FakeShopView view;
  ShopSession session{state, view, nullptr};
  test::MemoryKeyring keyring;
  KeptLogin kept{session, keyring, nullptr};
  test::MessageRecorder messages;
  test::LogRecorder log;
};

TEST_F(KeptLoginCheck, SuccessfulCheckKeepsTheMarketplaceCookiesOnly) {
  net::Cookie maker;
  maker.domain = "update.quorvane.example";
  maker.name = "visit";
  maker.value = "1";
  net::add_cookie(maker);
  log_in();
  std::vector<net::Cookie> kept_now = kept_cookies();
  ASSERT_EQ(kept_now.size(), 1U);
  EXPECT_EQ(kept_now[0].value, "good");
  EXPECT_TRUE(kept_now[0].http_only);
}

TEST_F(KeptLoginCheck, KeptLoginThatStillWorksShowsTheShopWithALogLineInsteadOfAMessage) {
  keyring.set_secret(serialize_cookies({login_cookie("good")}));
  QSignalSpy finished(&session, &ShopSession::check_finished);
  kept.restore();
  ASSERT_TRUE(finished.wait(kWaitMs));

  EXPECT_TRUE(finished.front().at(0).toBool());
  EXPECT_TRUE(store_holds(login_cookie("good")));
  EXPECT_EQ(view.shop_name, kShop);
  EXPECT_TRUE(view.start_enabled);
  EXPECT_EQ(view.tags, std::vector<std::string>{"VIP"});
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_EQ(log.lines().front(), std::string("已恢复上次登录的店铺：") + kShop + "\r\n");
  EXPECT_EQ(kept_cookies().size(), 1U);  // kept again, as after any successful check
}

TEST_F(KeptLoginCheck, KeptLoginThatNoLongerWorksIsForgottenSilently) {
  keyring.set_secret(serialize_cookies({login_cookie("stale")}));
  QSignalSpy refused(&session, &ShopSession::kept_shop_refused);
  kept.restore();
  ASSERT_TRUE(refused.wait(kWaitMs));

  EXPECT_FALSE(keyring.secret());
  EXPECT_FALSE(store_holds(login_cookie("stale")));
  EXPECT_EQ(view.shop_name, "当前未登录店铺");
  EXPECT_FALSE(view.start_enabled);
  EXPECT_TRUE(messages.shown().empty());
  // The seller then logs in as usual, and that login is kept.
  log_in();
  EXPECT_EQ(kept_cookies().size(), 1U);
}

TEST_F(KeptLoginCheck, NothingToPutBackMeansNoCheck) {
  const struct {
    const char* name;
    bool available;
    std::optional<std::string> secret;
    bool kept_afterwards;
  } cases[] = {
      {"nothing_kept", true, std::nullopt, false},
      {"no_keyring", false, std::nullopt, false},
      {"not_a_kept_login", true, std::string("garbage"), false},
      {"no_cookies", true, serialize_cookies({}), false},
      {"every_cookie_expired", true, serialize_cookies({[] {
         net::Cookie expired = login_cookie("good");
         expired.expires = 1000;
         return expired;
       }()}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyring.available = c.available;
    if (c.secret) keyring.set_secret(*c.secret);
    fake.clear_requests();
    kept.restore();
    settle();
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(keyring.secret().has_value(), c.kept_afterwards);
    EXPECT_TRUE(net::all_cookies().empty());
    EXPECT_EQ(view.shop_name, "当前未登录店铺");
  }
}

TEST_F(KeptLoginCheck, AnswerArrivingAfterTheSellerActedIsIgnored) {
  keyring.answer_at_once = false;
  const struct {
    const char* name;
    bool log_in;  // else the seller signs out
  } cases[] = {{"after_a_login", true}, {"after_a_sign_out", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net::remove_all_cookies();
    keyring.set_secret(serialize_cookies({login_cookie("stale")}));
    kept.restore();
    if (c.log_in) {
      log_in();
    } else {
      kept.sign_out();
    }
    fake.clear_requests();
    keyring.answer_reads();
    settle();
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_FALSE(store_holds(login_cookie("stale")));
    EXPECT_EQ(store_holds(login_cookie("good")), c.log_in);
    EXPECT_EQ(keyring.secret().has_value(), c.log_in);
  }
}

// The tag page's answers from the `from`-th request on, held on the fake's thread until opened.
struct HeldAnswers {
  explicit HeldAnswers(int from) : from(from), released(release.get_future().share()) {}
  void open() {
    std::call_once(opened, [this] { release.set_value(); });
  }

  const int from;
  std::atomic<int> arrived{0};
  std::promise<void> release;
  std::shared_future<void> released;
  std::once_flag opened;
};

// Sign-out wins: an answer to a shop check, a tag list or a token asked for before "退出登录"
// and arriving after it shows no shop, enables nothing and keeps nothing in the keyring.
TEST_F(KeptLoginCheck, AnswerArrivingAfterSignOutIsDropped) {
  const struct {
    const char* name;
    bool kept;      // the kept login's check at start; else the login window's polling check
    int held_from;  // the first request whose answer comes after the sign-out
  } cases[] = {
      {"kept_login_check", true, 1},
      {"polling_check", false, 1},
      {"tag_list_after_the_check", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.tags.clear();
    auto held = std::make_shared<HeldAnswers>(c.held_from);
    struct Opener {
      std::shared_ptr<HeldAnswers> held;
      ~Opener() { held->open(); }
    } opener{held};
    fake.on(kTagPage, [held](const test::RecordedRequest& request) {
      if (++held->arrived >= held->from) held->released.wait();
      return tag_page_for(request);
    });
    if (c.kept) {
      keyring.set_secret(serialize_cookies({login_cookie("good")}));
      kept.restore();
    } else {
      net::add_cookie(login_cookie("good"));
      session.check_shop();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->arrived >= held->from; }, kWaitMs));

    kept.sign_out();
    const int writes = keyring.writes;
    const std::size_t shown = messages.shown().size();
    const std::size_t logged = log.lines().size();
    held->open();
    settle();

    EXPECT_EQ(view.shop_name, "当前未登录店铺");
    EXPECT_EQ(state.shop_name, "");
    EXPECT_FALSE(view.start_enabled);
    EXPECT_TRUE(view.tags.empty());
    EXPECT_EQ(state.session_token.get(), "");
    EXPECT_EQ(keyring.writes, writes);
    EXPECT_FALSE(keyring.secret());
    EXPECT_EQ(messages.shown().size(), shown);
    EXPECT_EQ(log.lines().size(), logged);

    // The dropped check holds up no later one: the next login is recognised.
    log_in();
    EXPECT_EQ(view.shop_name, kShop);
    kept.sign_out();
  }
}

TEST_F(KeptLoginCheck, SignOutForgetsTheLoginAndEmptiesTheStoreAndTheShop) {
  log_in();
  ASSERT_TRUE(keyring.secret());
  ASSERT_TRUE(view.start_enabled);
  kept.sign_out();
  EXPECT_FALSE(keyring.secret());
  EXPECT_TRUE(net::all_cookies().empty());
  EXPECT_EQ(view.shop_name, "当前未登录店铺");
  EXPECT_FALSE(view.start_enabled);
  EXPECT_EQ(state.shop_name, "");
  EXPECT_EQ(state.session_token.get(), "");
}

}  // namespace
}  // namespace qv::shop
