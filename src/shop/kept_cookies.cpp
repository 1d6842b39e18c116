/*
 * Turns marketplace cookies into text and back: a header line, then one line per cookie with seven
 * tab-separated fields. marketplace_cookies picks the cookies to keep, deserialize_cookies accepts
 * a text only when the header and every line parse, and unexpired_cookies drops the cookies past
 * their time.
 */
#include "shop/kept_cookies.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "core/hosts.h"

namespace qv::shop {
namespace {

constexpr std::string_view kHeader = "quorvane-cookies 1";

// A leading dot is ignored; the base itself matches, and so does any name ending in a dot plus the
// base, so a name that only ends with the base's letters does not.
bool is_marketplace_domain(std::string_view domain) {
  if (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  std::string_view base = hosts::kMarketplaceDomain;
  if (domain == base) return true;
  return domain.size() > base.size() && domain.substr(domain.size() - base.size()) == base &&
         domain[domain.size() - base.size() - 1] == '.';
}

// Always gives at least one part: an empty text gives one empty part, and "a\t\tb" gives "a", ""
// and "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<bool> flag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

// Empty text, trailing characters, a value out of range and negative numbers all give nothing.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

std::optional<net::Cookie> cookie_of(std::string_view line) {
  std::vector<std::string_view> fields = split(line, '\t');
  // Domain and name must be present; path and value may be empty.
  if (fields.size() != 7 || fields[0].empty() || fields[2].empty()) return std::nullopt;
  std::optional<bool> http_only = flag(fields[4]);
  std::optional<bool> secure = flag(fields[5]);
  std::optional<std::int64_t> expires = number(fields[6]);
  if (!http_only || !secure || !expires) return std::nullopt;
  net::Cookie cookie;
  cookie.domain = fields[0];
  cookie.path = fields[1];
  cookie.name = fields[2];
  cookie.value = fields[3];
  cookie.http_only = *http_only;
  cookie.secure = *secure;
  cookie.expires = *expires;
  return cookie;
}

}  // namespace

std::vector<net::Cookie> marketplace_cookies(const std::vector<net::Cookie>& cookies) {
  std::vector<net::Cookie> kept;
  std::copy_if(cookies.begin(), cookies.end(), std::back_inserter(kept),
               [](const net::Cookie& cookie) { return is_marketplace_domain(cookie.domain); });
  return kept;
}

// Each cookie line is preceded by a newline, so the text never ends in one and an empty list gives
// just the header.
std::string serialize_cookies(const std::vector<net::Cookie>& cookies) {
  std::string text(kHeader);
  for (const net::Cookie& cookie : cookies) {
    text += '\n' + cookie.domain + '\t' + cookie.path + '\t' + cookie.name + '\t' + cookie.value +
            '\t' + (cookie.http_only ? '1' : '0') + '\t' + (cookie.secure ? '1' : '0') + '\t' +
            std::to_string(cookie.expires);
  }
  return text;
}

std::optional<std::vector<net::Cookie>> deserialize_cookies(const std::string& text) {
  std::vector<std::string_view> lines = split(text, '\n');
  // split gives at least one part, so front() always exists. One bad line rejects the whole text:
  // a text ending in a newline has an empty last line, which fails.
  if (lines.front() != kHeader) return std::nullopt;
  std::vector<net::Cookie> cookies;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::optional<net::Cookie> cookie = cookie_of(lines[i]);
    if (!cookie) return std::nullopt;
    cookies.push_back(std::move(*cookie));
  }
  return cookies;
}

// expires 0 never expires; with now 100, a cookie expiring at 100 goes and one at 101 stays.
std::vector<net::Cookie> unexpired_cookies(std::vector<net::Cookie> cookies, std::int64_t now) {
  cookies.erase(std::remove_if(cookies.begin(), cookies.end(),
                               [now](const net::Cookie& cookie) {
                                 return cookie.expires != 0 && cookie.expires <= now;
                               }),
                cookies.end());
  return cookies;
}

}  // namespace qv::shop
