/*
 * Sorts a marketplace answer into a verification, a temporary refusal or neither, from its status
 * line, headers and body. interruption_in reads the status with status_code and picks a case. 429
 * and 503 are Busy, with a capped Retry-After. A redirect becomes Verification only when it leads
 * to a marketplace page that is not the login page. A 200 body is scanned for refusal texts and
 * verification markers. Any check address must pass is_marketplace_page, else the answer counts as
 * Busy, so a browser is only sent to an https marketplace host.
 */
#include "net/interruption.h"

#include <algorithm>
#include <cctype>

#include "core/hosts.h"
#include "net/url_parts.h"
#include "text/ascii.h"
#include "text/json_string.h"
#include "text/text_util.h"

namespace qv::net {
namespace {

// A wait the marketplace asks for is honoured up to this long.
constexpr int kLongestRetryAfter = 3600;

bool is_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

// Delta-seconds of a Retry-After value; 0 for a date or anything else.
int retry_after_of(std::string_view headers) {
  const std::string value = header_field(headers, "Retry-After");
  // More than nine digits is refused before stoi, so the value fits an int; "120" gives 120, and
  // "7200" is capped to 3600.
  if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return 0;
  }
  return std::min(std::stoi(value), kLongestRetryAfter);
}

// The check address that an interrupting body names: its JSON "url", else the quoted address
// around the check path in a script.
std::string named_url(std::string_view body) {
  std::string url = text::json_string_value(body, "url");
  if (url.empty()) {
    const std::size_t marker = body.find("_____tmd_____");
    if (marker == std::string_view::npos) return {};
    // Without a JSON url, the address is the quoted text around the marker: the nearest quote
    // before it opens it, and the same quote character after it closes it.
    const std::size_t open = body.find_last_of("\"'", marker);
    if (open == std::string_view::npos) return {};
    const std::size_t close = body.find(body[open], marker);
    if (close == std::string_view::npos) return {};
    url = std::string(body.substr(open + 1, close - open - 1));
  }
  if (url.rfind("//", 0) == 0) url.insert(0, "https:");
  return text::trim_spaces(url);
}

bool carries_verification_marker(std::string_view body) {
  return text::contains_any(body, {"FAIL_SYS_USER_VALIDATE", "RGV587", "rgv587_flag",
                                   "_____tmd_____", "\"action\":\"captcha\""});
}

bool is_timed_refusal_page(std::string_view body) {
  return text::contains_any(body, {"亲，访问受限了", "很抱歉，现在暂时无法处理您的请求"});
}

// A body that interrupts: a check page to pass, or a refusal that clears after a while (a deny
// address, or a check address the browser may not be sent to).
Interruption body_interruption(std::string_view body) {
  if (is_timed_refusal_page(body)) return {InterruptionKind::Busy, {}, 0};
  if (!carries_verification_marker(body)) return {};
  std::string url = named_url(body);
  // An address with "deny" in it, or one off the marketplace, is treated as a refusal to wait out
  // rather than a page to show.
  if (text::contains(url, "deny") || !is_marketplace_page(url))
    return {InterruptionKind::Busy, {}, 0};
  return {InterruptionKind::Verification, std::move(url), 0};
}

}  // namespace

int status_code(std::string_view headers) {
  if (headers.rfind("HTTP/", 0) != 0) return 0;
  const std::size_t space = headers.find(' ');
  if (space == std::string_view::npos) return 0;
  int code = 0;
  std::size_t at = space + 1;
  // Reads at most three digits after the first space: "HTTP/1.1 200 OK" gives 200, while "HTTP/1.1
  // 2000" still has a digit in the fourth place and fails the next test.
  for (; at < headers.size() && at < space + 4 && headers[at] >= '0' && headers[at] <= '9'; ++at) {
    code = code * 10 + (headers[at] - '0');
  }
  const bool three_digits =
      at == space + 4 && (at == headers.size() || headers[at] < '0' || headers[at] > '9');
  return three_digits ? code : 0;
}

std::string header_field(std::string_view headers, std::string_view name) {
  const std::string prefix = text::ascii_lowercase(name) + ':';
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only the line's prefix is lower-cased for the comparison, so "location:" matches "Location:
    // /x"; the first matching line wins.
    if (text::ascii_lowercase(line.substr(0, prefix.size())) == prefix) {
      return header_value(line);
    }
    start = end + 1;
  }
  return {};
}

bool is_marketplace_page(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (text::ascii_lowercase(url.substr(0, kScheme.size())) != kScheme) return false;
  const std::string_view rest = url.substr(kScheme.size());
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // A port must be all digits; "host:" and "host:8x" are rejected.
  if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
      return false;
    }
    host = host.substr(0, colon);
  }
  // No user part, backslash or other character that a browser might read as another host.
  if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) return false;
  const std::string lower = text::ascii_lowercase(host);
  const std::string domain = hosts::kMarketplaceDomain;
  // The dot before the domain stops a host that only ends in the domain's letters, such as "x"
  // plus the domain, from matching; only the domain itself or a subdomain passes.
  return lower == domain ||
         (lower.size() > domain.size() + 1 &&
          lower.compare(lower.size() - domain.size() - 1, std::string::npos, '.' + domain) == 0);
}

bool is_check_page(std::string_view url) {
  return is_marketplace_page(url) &&
         text::contains_any(url, {"_____tmd_____", "/punish", "x5secdata"});
}

Interruption interruption_in(std::string_view headers, std::string_view body) {
  const int status = status_code(headers);
  if (status == 429 || status == 503) {
    return {InterruptionKind::Busy, {}, retry_after_of(headers)};
  }
  if (status >= 300 && status < 400) {
    const std::string location = header_field(headers, "Location");
    // The login host is excluded, because a redirect there means the session has ended, not that a
    // check is needed.
    if (is_marketplace_page(location) && url_host(location) != hosts::kLogin) {
      return {InterruptionKind::Verification, location, 0};
    }
    return {};
  }
  if (status == 200) return body_interruption(body);
  return {};
}

}  // namespace qv::net
