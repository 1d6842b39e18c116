#include "run/failure_reason.h"

#include <QRegularExpression>
#include <QString>
#include <initializer_list>

#include "core/hosts.h"
#include "net/url_parts.h"
#include "text/ascii.h"

namespace qv::run {
namespace {

// The longest piece of a page's own words that a reason quotes, in characters.
constexpr int kQuotedCharacters = 60;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

// The status code of the header block's status line; 0 without one.
int status_of(const std::string& headers) {
  const std::size_t space = headers.find(' ');
  if (headers.rfind("HTTP/", 0) != 0 || space == std::string::npos) return 0;
  int code = 0;
  for (std::size_t at = space + 1; at < headers.size() && headers[at] >= '0' && headers[at] <= '9';
       ++at) {
    code = code * 10 + (headers[at] - '0');
  }
  return code;
}

std::string location_of(const std::string& headers) {
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    const std::string line = headers.substr(start, end - start);
    if (net::ascii_lowercase(line).rfind("location:", 0) == 0) return net::header_value(line);
    start = end + 2;
  }
  return {};
}

bool says_not_logged_in(std::string_view text) {
  return contains_any(text, {"未登录", "请登录", "重新登录", "登录超时", "登录失效", "登录已过期",
                             "令牌"}) ||
         contains(net::ascii_lowercase(std::string(text)), "token");
}

bool names_daily_limit(std::string_view text) {
  return contains_any(text, {"上限", "限额"}) ||
         (contains_any(text, {"今日", "今天", "每日", "每天", "当日", "当天"}) &&
          contains_any(text, {"已满", "超过", "超出", "达到"}));
}

bool is_login_page(std::string_view body) {
  return contains(body, hosts::kLogin) || contains(body, "/member/login.jhtml");
}

// A refusal with these words: login gone, the daily allowance, or the buyer's own `own`.
BuyerOutcome refusal(std::string words, Failure own) {
  if (says_not_logged_in(words)) return {Failure::LoginExpired, std::move(words)};
  if (names_daily_limit(words)) return {Failure::DailyLimit, std::move(words)};
  return {own, std::move(words)};
}

// The page's visible words, on one line, cut to a length that a tooltip shows.
std::string page_words(const std::string& page) {
  static const QRegularExpression kHidden(
      QStringLiteral("<(script|style)[^>]*>.*?</\\1>|<[^>]*>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  QString words = QString::fromStdString(page).remove(kHidden).simplified();
  if (words.size() > kQuotedCharacters) words = words.left(kQuotedCharacters) + QStringLiteral("…");
  return words.toStdString();
}

void append_code_point(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

Failure transport_failure(const MarketplaceAnswer& answer) {
  const int status = status_of(answer.headers);
  if (status == 0 || status >= 500) return Failure::NoAnswer;
  if (status >= 300 && status < 400) {
    return net::url_host(location_of(answer.headers)) == hosts::kLogin ? Failure::LoginExpired
                                                                       : Failure::NoAnswer;
  }
  if (is_login_page(answer.body)) return Failure::LoginExpired;
  return Failure::None;
}

bool member_update_succeeded(std::string_view body) {
  constexpr std::string_view kSuccess = "\"code\":1";
  for (std::size_t at = body.find(kSuccess); at != std::string_view::npos;
       at = body.find(kSuccess, at + 1)) {
    const std::size_t next = at + kSuccess.size();
    if (next < body.size() && (body[next] < '0' || body[next] > '9')) return true;
  }
  return false;
}

bool tag_assignment_succeeded(std::string_view page) {
  return contains(page, "成功") && !contains_any(page, {"不成功", "未成功", "失败"});
}

bool is_buyers_own(Failure failure) {
  return failure == Failure::NoBuyerId || failure == Failure::MemberRefused ||
         failure == Failure::TagRefused;
}

std::string failure_reason_text(const BuyerOutcome& outcome) {
  auto with_words = [&](std::string text) {
    return outcome.detail.empty() ? text : text + "（" + outcome.detail + "）";
  };
  switch (outcome.failure) {
    case Failure::None:
      return {};
    case Failure::NoBuyerId:
      return "买家名片上没有买家ID";
    case Failure::MemberRefused:
      return with_words("淘宝拒绝添加会员");
    case Failure::TagRefused:
      return with_words("淘宝拒绝设置标签");
    case Failure::NoAnswer:
      return "淘宝没有应答（网络中断、超时或服务器出错）";
    case Failure::LoginExpired:
      return "店铺登录已失效";
    case Failure::DailyLimit:
      return with_words("今日添加数量已达淘宝上限");
  }
  return {};
}

std::string jsonp_message(std::string_view body) {
  constexpr std::string_view kKey = "\"msg\"";
  std::size_t at = body.find(kKey);
  if (at == std::string_view::npos) return {};
  at = body.find_first_not_of(" \t", at + kKey.size());
  if (at == std::string_view::npos || body[at] != ':') return {};
  at = body.find_first_not_of(" \t", at + 1);
  if (at == std::string_view::npos || body[at] != '"') return {};
  std::string out;
  for (++at; at < body.size() && body[at] != '"'; ++at) {
    if (body[at] != '\\' || at + 1 >= body.size()) {
      out += body[at];
      continue;
    }
    const char escaped = body[++at];
    if (escaped == 'u' && at + 4 < body.size()) {
      const std::string hex(body.substr(at + 1, 4));
      const unsigned long code = std::strtoul(hex.c_str(), nullptr, 16);
      append_code_point(out, static_cast<unsigned>(code));
      at += 4;
    } else {
      out += escaped == 'n' ? ' ' : escaped;
    }
  }
  return out;
}

BuyerOutcome judge_member_update(const MarketplaceAnswer& answer) {
  if (const Failure transport = transport_failure(answer); transport != Failure::None) {
    return {transport, {}};
  }
  if (member_update_succeeded(answer.body)) return {};
  const std::string_view body = answer.body;
  // A refusal always carries its code; anything else is no verdict.
  if (!contains(body, "\"code\"")) return {Failure::NoAnswer, {}};
  return refusal(jsonp_message(body), Failure::MemberRefused);
}

BuyerOutcome judge_tag_assignment(const MarketplaceAnswer& answer) {
  if (const Failure transport = transport_failure(answer); transport != Failure::None) {
    return {transport, {}};
  }
  if (tag_assignment_succeeded(answer.body)) return {};
  std::string words = page_words(answer.body);
  if (words.empty()) return {Failure::NoAnswer, {}};
  return refusal(std::move(words), Failure::TagRefused);
}

}  // namespace qv::run
