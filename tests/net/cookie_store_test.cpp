#include "net/cookie_store.h"

#include "net/fetch_page.h"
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
  add(".taobao.com", "a", "1");
  add(".taobao.com", "a", "2", true);
  add("crm.taobao.com", "b", "3");
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "a=2; b=3");
  EXPECT_EQ(store_cookie_text("CRM.taobao.com", false), "b=3");

  Cookie a;
  a.domain = ".taobao.com";
  a.name = "a";
  remove_cookie(a);
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "b=3");
  ASSERT_EQ(all_cookies().size(), 1u);
  EXPECT_EQ(all_cookies()[0].domain, "crm.taobao.com");
}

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

TEST_F(CookieStore, SecureExpiredAndDeeperPathCookiesAreNotRead) {
  Cookie cookie;
  cookie.domain = "crm.taobao.com";
  cookie.name = "secure";
  cookie.secure = true;
  ASSERT_TRUE(add_cookie(cookie));
  cookie = Cookie{"crm.taobao.com", "/deep", "deep", "1", false, false, 0};
  ASSERT_TRUE(add_cookie(cookie));
  cookie = Cookie{"crm.taobao.com", "/", "old", "1", false, false, 1000};
  ASSERT_TRUE(add_cookie(cookie));
  EXPECT_EQ(store_cookie_text("crm.taobao.com", true), "");
}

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
