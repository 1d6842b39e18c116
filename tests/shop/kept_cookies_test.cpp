/*
 * Covers the text form that keeps a login's cookies: serialize_cookies and deserialize_cookies
 * must give back every field, and any text that does not follow the form gives nullopt.
 * marketplace_cookies keeps cookies by domain, and unexpired_cookies drops those expired at a
 * given time.
 */
#include "shop/kept_cookies.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qv::shop {
namespace {

// std::tie gives a tuple of references, so one EXPECT_EQ compares all seven fields and prints both
// sides on a mismatch.
auto fields(const net::Cookie& c) {
  return std::tie(c.domain, c.path, c.name, c.value, c.http_only, c.secure, c.expires);
}

// Sets only domain, name, value and expiry; path and the two flags keep Cookie's defaults.
net::Cookie cookie(std::string domain, std::string name, std::string value = "v",
                   std::int64_t expires = 0) {
  net::Cookie made;
  made.domain = std::move(domain);
  made.name = std::move(name);
  made.value = std::move(value);
  made.expires = expires;
  return made;
}

TEST(KeptCookies, SerializedCookiesComeBackFieldForField) {
  net::Cookie http_only = cookie(".taobao.com", "cookie2", "1a2b3c", 0);
  http_only.http_only = true;
  // The value holds '=', ';', a space and non-ASCII text, and the third cookie has an empty value;
  // all must survive.
  net::Cookie secure = cookie("login.taobao.com", "_l_g_", "x=y;z 中文", 4102444800);
  secure.secure = true;
  secure.path = "/member";
  const std::vector<net::Cookie> cookies = {http_only, secure, cookie("crm.taobao.com", "e", "")};

  std::optional<std::vector<net::Cookie>> back = deserialize_cookies(serialize_cookies(cookies));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), cookies.size());
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    EXPECT_EQ(fields((*back)[i]), fields(cookies[i])) << i;
  }
  // An empty list comes back as an engaged empty vector, not as nullopt.
  std::optional<std::vector<net::Cookie>> none = deserialize_cookies(serialize_cookies({}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(KeptCookies, TextThatIsNotAKeptLoginGivesNothing) {
  // Seven tab-separated fields; valid only after a version 1 header line.
  const std::string good_line = ".taobao.com\t/\tcookie2\tv\t1\t0\t0";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no_header", good_line},
      {"other_version", "quorvane-cookies 2\n" + good_line},
      {"six_fields", "quorvane-cookies 1\n.taobao.com\t/\tcookie2\tv\t1\t0"},
      {"eight_fields", "quorvane-cookies 1\n" + good_line + "\t0"},
      {"flag_not_0_or_1", "quorvane-cookies 1\n.taobao.com\t/\tcookie2\tv\t2\t0\t0"},
      {"expiry_not_a_number", "quorvane-cookies 1\n.taobao.com\t/\tcookie2\tv\t1\t0\t12x"},
      {"negative_expiry", "quorvane-cookies 1\n.taobao.com\t/\tcookie2\tv\t1\t0\t-5"},
      {"empty_name", "quorvane-cookies 1\n.taobao.com\t/\t\tv\t1\t0\t0"},
      {"empty_domain", "quorvane-cookies 1\n\t/\tcookie2\tv\t1\t0\t0"},
      {"empty_line", "quorvane-cookies 1\n" + good_line + "\n"},
  };
  // From these cases: the header must be present and say version 1, each line must have exactly
  // seven fields with flags 0 or 1, a non-negative numeric expiry and non-empty name and domain,
  // and a trailing empty line fails the whole text.
  for (const auto& c : cases) {
    EXPECT_FALSE(deserialize_cookies(c.text)) << c.name;
  }
}

TEST(KeptCookies, OnlyTheMarketplacesCookiesAreKept) {
  const struct {
    const char* domain;
    bool kept;
  } cases[] = {
      {".taobao.com", true},
      {"taobao.com", true},
      {"crm.taobao.com", true},
      {".login.taobao.com", true},
      {"nottaobao.com", false},
      {"taobao.com.example", false},
      {"update.quorvane.example", false},
  };
  for (const auto& c : cases) {
    // A domain is kept when it is the marketplace domain or one of its subdomains, with or without
    // a leading dot; a longer name ending in the same letters or a name with a suffix after it is
    // dropped.
    EXPECT_EQ(marketplace_cookies({cookie(c.domain, "n")}).size(), c.kept ? 1U : 0U) << c.domain;
  }
}

TEST(KeptCookies, ExpiredCookiesAreDroppedAndSessionCookiesStay) {
  const std::int64_t now = 1700000000;
  // Expiry 0 marks a session cookie and stays; an expiry equal to now counts as expired, so only
  // later ones stay, in their original order.
  std::vector<net::Cookie> left = unexpired_cookies(
      {cookie(".taobao.com", "session", "v", 0), cookie(".taobao.com", "later", "v", now + 1),
       cookie(".taobao.com", "now", "v", now), cookie(".taobao.com", "past", "v", now - 1)},
      now);
  ASSERT_EQ(left.size(), 2U);
  EXPECT_EQ(left[0].name, "session");
  EXPECT_EQ(left[1].name, "later");
}

}  // namespace
}  // namespace qv::shop
