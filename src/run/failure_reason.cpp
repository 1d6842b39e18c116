/*
 * Judges the marketplace's answers to a buyer's member update and tag assignment, and words the
 * outcome for the run. Both judges first call answer_without_verdict, which settles a missing
 * response, a check page, a busy signal, a server error, a redirect or a login page. Only when it
 * gives None is the body read for success. A refusal's words then go through refusal, which sorts
 * out login and daily-limit wording before blaming the buyer.
 */
#include "run/failure_reason.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>

#include "core/hosts.h"
#include "net/interruption.h"
#include "net/url_parts.h"
#include "text/ascii.h"
#include "text/json_string.h"
#include "text/text_util.h"

namespace qv::run {
namespace {

using text::contains;
using text::contains_any;

// The longest piece of a page's own words that a reason quotes, in characters.
constexpr int kQuotedCharacters = 60;

// The Chinese words match as bytes; only "token" is matched after lowercasing, so "Token" and
// "TOKEN" count too.
bool says_not_logged_in(std::string_view text) {
  return contains_any(text, {"未登录", "请登录", "重新登录", "登录超时", "登录失效", "登录已过期",
                             "令牌"}) ||
         contains(text::ascii_lowercase(std::string(text)), "token");
}

// A limit word alone is enough; a day word needs a full-count word with it, so "今日已满" matches and
// "今日" alone does not.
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
  // Login is checked first, so a text naming both, e.g. "请登录…上限", gives LoginExpired.
  if (says_not_logged_in(words)) return {Failure::LoginExpired, std::move(words)};
  if (names_daily_limit(words)) return {Failure::DailyLimit, std::move(words)};
  return {own, std::move(words)};
}

// The page's visible words, on one line, cut to a length that a tooltip shows.
std::string page_words(const std::string& page) {
  // The first alternative drops a script or style element with its contents, and \1 ties the
  // closing tag to the opening name; being non-greedy, it removes two scripts separately. Any
  // other tag is dropped alone and keeps its text.
  static const QRegularExpression kHidden(
      QStringLiteral("<(script|style)[^>]*>.*?</\\1>|<[^>]*>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  QString words = QString::fromStdString(page).remove(kHidden).simplified();
  // Counts QString units: a 70-character text becomes its first 60 plus "…".
  if (words.size() > kQuotedCharacters) words = words.left(kQuotedCharacters) + QStringLiteral("…");
  return words.toStdString();
}

}  // namespace

BuyerOutcome BuyerOutcome::verification(std::string check_url) {
  BuyerOutcome outcome(Failure::Verification);
  outcome.check_url = std::move(check_url);
  return outcome;
}

BuyerOutcome BuyerOutcome::busy(int retry_after_seconds) {
  BuyerOutcome outcome(Failure::Busy);
  outcome.retry_after_seconds = retry_after_seconds;
  return outcome;
}

BuyerOutcome answer_without_verdict(const MarketplaceAnswer& answer) {
  const int status = net::status_code(answer.headers);
  // A status of 0 means no status line could be read, as with the empty header block of a request
  // that got no response.
  if (status == 0) return {Failure::NoAnswer, {}};
  // A request whose redirects were followed may land on the check page itself.
  if (net::is_check_page(answer.url)) return BuyerOutcome::verification(answer.url);
  const net::Interruption interruption = net::interruption_in(answer.headers, answer.body);
  switch (interruption.kind) {
    case net::InterruptionKind::Verification:
      return BuyerOutcome::verification(interruption.check_url);
    case net::InterruptionKind::Busy:
      return BuyerOutcome::busy(interruption.retry_after_seconds);
    case net::InterruptionKind::None:
      break;
  }
  // This comes after the interruption check, so a 503 carrying a busy signal gives Busy, not
  // NoAnswer.
  if (status >= 500) return {Failure::NoAnswer, {}};
  if (status >= 300 && status < 400) {
    // A redirect to the login host means the session is gone; any other 3xx answer carries no
    // verdict.
    return {net::url_host(net::header_field(answer.headers, "Location")) == hosts::kLogin
                ? Failure::LoginExpired
                : Failure::NoAnswer,
            {}};
  }
  // Reached for 2xx and 4xx answers, whose bodies may still be the login page.
  if (is_login_page(answer.body)) return {Failure::LoginExpired, {}};
  return {};
}

bool is_interruption(Failure failure) {
  return failure == Failure::Verification || failure == Failure::Busy;
}

bool member_update_succeeded(std::string_view body) {
  constexpr std::string_view kSuccess = "\"code\":1";
  // The search goes on from at + 1, so an earlier "code":10 cannot hide a later "code":1.
  for (std::size_t at = body.find(kSuccess); at != std::string_view::npos;
       at = body.find(kSuccess, at + 1)) {
    const std::size_t next = at + kSuccess.size();
    // "code":1 at the very end of the body is not success: e.g. "code":12 fails on '2', "code":1,
    // succeeds on ','.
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
    case Failure::Verification:
      return "淘宝要求验证";
    case Failure::Busy:
      return "淘宝繁忙或访问受限，稍后重试";
  }
  return {};
}

BuyerOutcome judge_member_update(const MarketplaceAnswer& answer) {
  // added() holds only for None, so every early finding is returned as it stands.
  if (BuyerOutcome early = answer_without_verdict(answer); !early.added()) return early;
  if (member_update_succeeded(answer.body)) return {};
  const std::string_view body = answer.body;
  // A refusal always carries its code; anything else is no verdict.
  if (!contains(body, "\"code\"")) return {Failure::NoAnswer, {}};
  // The marketplace's words, on one line.
  std::string words = text::json_string_value(body, "msg");
  std::replace(words.begin(), words.end(), '\n', ' ');
  return refusal(std::move(words), Failure::MemberRefused);
}

BuyerOutcome judge_tag_assignment(const MarketplaceAnswer& answer) {
  if (BuyerOutcome early = answer_without_verdict(answer); !early.added()) return early;
  if (tag_assignment_succeeded(answer.body)) return {};
  std::string words = page_words(answer.body);
  // A page with no visible words after stripping its tags carries no verdict.
  if (words.empty()) return {Failure::NoAnswer, {}};
  return refusal(std::move(words), Failure::TagRefused);
}

}  // namespace qv::run
