/*
 * Tests the shared cookie store through the WireTest fixture's helpers: adding, replacing,
 * removing and refusing cookies, which cookies a read for a host returns, how Secure cookies
 * travel over https but not plain HTTP, and which changes reach the cookie listener. Cookies reach
 * the store either directly through add and add_cookie, or from Set-Cookie headers on the fake
 * marketplace's answers to fetch_page and web_request.
 */
#include "net/cookie_store.h"

#include <ostream>

#include "net/fetch_page.h"
#include "net/web_request.h"
#include "wire_test.h"

namespace qv::net {
namespace {

using CookieStore = WireTest;

struct Change {
  std::string domain;
  std::string name;
  std::string value;
  bool http_only;
  bool removed;
  bool operator==(const Change& other) const {
    return domain == other.domain && name == other.name && value == other.value &&
           http_only == other.http_only && removed == other.removed;
  }
};

TEST_F(CookieStore, AddsReplacesAndRemovesCookies) {
  // A second add with the same domain and name replaces the first. The second one is HttpOnly, so
  // the read with false at the next check leaves a=2 out while b=3 stays.
  add(".taobao.com", "a", "1");
  add(".taobao.com", "a", "2", true);
  add("crm.taobao.com", "b", "3");
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "a=2; b=3");
  // The host is matched without regard to case: "CRM" still finds the crm.taobao.com cookie.
  EXPECT_EQ(store_cookie_text("CRM.taobao.com", false), "b=3");

  // Only the domain and name are set here, and that is enough for remove_cookie to drop a=2.
  Cookie a;
  a.domain = ".taobao.com";
  a.name = "a";
  remove_cookie(a);
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "b=3");
  ASSERT_EQ(all_cookies().size(), 1u);
  EXPECT_EQ(all_cookies()[0].domain, "crm.taobao.com");
}

// A value holding a tab or a line break is refused, and so is an empty name; add_cookie returns
// false and nothing is stored.
TEST_F(CookieStore, RefusesCookiesThatWouldBreakTheJar) {
  Cookie cookie;
  cookie.domain = ".taobao.com";
  cookie.name = "a";
  cookie.value = "1\t2";
  EXPECT_FALSE(add_cookie(cookie));
  cookie.value = "1\nb=2";
  EXPECT_FALSE(add_cookie(cookie));
  cookie.value = "1";
  cookie.name = "";
  EXPECT_FALSE(add_cookie(cookie));
  EXPECT_TRUE(all_cookies().empty());
}

// Read as an https request to the host carries them: Secure ones too.
TEST_F(CookieStore, SecureCookiesAreReadExpiredAndDeeperPathOnesNot) {
  // Fields run domain, path, name, value, http_only, secure, then expiry. An expiry of 0 is read
  // here as no expiry, while 1000 is already past.
  Cookie cookie{"crm.taobao.com", "/", "secure", "1", false, true, 0};
  ASSERT_TRUE(add_cookie(cookie));
  cookie = Cookie{"crm.taobao.com", "/deep", "deep", "1", false, false, 0};
  ASSERT_TRUE(add_cookie(cookie));
  cookie = Cookie{"crm.taobao.com", "/", "old", "1", false, false, 1000};
  ASSERT_TRUE(add_cookie(cookie));
  // Only the Secure cookie comes back. The /deep cookie is under a deeper path than the read, and
  // "old" has expired.
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "secure=1");
}

struct SchemeCase {
  const char* name;
  std::string url;
  bool secure_sent;    // the Secure cookie goes out with the request
  bool secure_stored;  // a Secure cookie that the answer sets is kept, with its mark
};

// Makes gtest print a failing case by its name instead of by its bytes.
void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }

// The token and the login go over TLS only: a Secure cookie is neither sent over plain HTTP nor
// taken from a plain-HTTP answer.
class SecureCookies : public WireTest, public testing::WithParamInterface<SchemeCase> {
 protected:
  // Trusts the fake's test certificate so https requests reach it. The destructor clears the
  // setting again so later tests use the default trust.
  SecureCookies() { set_ca_file(test::FakeMarketplace::ca_file()); }
  ~SecureCookies() override { set_ca_file({}); }
};

TEST_P(SecureCookies, TravelOverHttpsOnly) {
  // The token is Secure and not HttpOnly; "plain" is neither, so it should go out whatever the
  // scheme.
  ASSERT_TRUE(add_cookie({".taobao.com", "/", "_tb_token_", "t0k", false, true, 0}));
  add(".taobao.com", "plain", "1");
  fake.on("/x", page("ok", {{"Set-Cookie", "set=2; Domain=.taobao.com; Path=/; Secure"}}));
  EXPECT_EQ(web_request(GetParam().url), "ok");

  const std::string sent = only_request().header("Cookie");
  EXPECT_NE(sent.find("plain=1"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("_tb_token_=t0k") != std::string::npos, GetParam().secure_sent) << sent;
  int stored = 0;
  for (const Cookie& cookie : all_cookies()) {
    if (cookie.name != "set") continue;
    ++stored;
    EXPECT_TRUE(cookie.secure);
  }
  // Over plain HTTP the Secure cookie from the answer is not kept at all. Over https it is kept
  // exactly once, still marked Secure.
  EXPECT_EQ(stored, GetParam().secure_stored ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecureCookies,
    testing::Values(SchemeCase{"https", "https://crm.taobao.com/x", true, true},
                    SchemeCase{"plain_http", "http://crm.taobao.com/x", false, false}),
    [](const testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

// Changes made through add never reach the listener, before it is set or after. Only cookies set
// by responses are reported. A Max-Age=0 answer is reported as a removal that carries the stored
// cookie's old value 42 and its HttpOnly mark.
TEST_F(CookieStore, ListenerLearnsOfResponseCookiesOnly) {
  add(".taobao.com", "own", "1");
  std::vector<Change> changes;
  set_cookie_listener([&](const Cookie& cookie, bool removed) {
    changes.push_back({cookie.domain, cookie.name, cookie.value, cookie.http_only, removed});
  });
  add(".taobao.com", "browser", "2");  // the browser's own change is not echoed

  fake.on("/set", page("", {{"Set-Cookie", "sid=42; Domain=.taobao.com; Path=/; HttpOnly"}}));
  fetch_page("http://crm.taobao.com/set");
  fake.on("/unset", page("", {{"Set-Cookie", "sid=; Domain=.taobao.com; Path=/; Max-Age=0"}}));
  fetch_page("http://crm.taobao.com/unset");

  const std::vector<Change> expected = {{".taobao.com", "sid", "42", true, false},
                                        {".taobao.com", "sid", "42", true, true}};
  EXPECT_EQ(changes, expected);
}

}  // namespace
}  // namespace qv::net
