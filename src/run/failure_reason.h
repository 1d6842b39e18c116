#pragma once

#include <string>
#include <string_view>
#include <utility>

// Why a buyer was not added, judged from the marketplace's answers, and whether that failure is
// the buyer's own. Only the buyer's own failures are final ("添加失败"); the others (no answer,
// the daily allowance, an expired login) leave the row unhandled so that a later run sends it
// again.
//
// The rules, in the order they are applied to an answer:
//  - no answer: no response at all (network down, time-out, cancelled);
//  - an interruption (net/interruption.h): a verification to pass in the browser, or a busy
//    marketplace (HTTP 429 or 503, a timed refusal) to wait for; neither is a verdict;
//  - no answer: a status of 500 or more, a redirect that leads neither to the login host nor to
//    another marketplace page, or a body that carries no verdict (empty, or neither the member
//    update's "code" nor any text at all for a tag assignment);
//  - login expired: a redirect to the login host, a body that is the login page (it names the
//    login host or its login path), or a refusal whose text says the seller is not logged in or
//    the token is invalid (未登录, 请登录, 重新登录, 登录超时, 登录失效, 登录已过期, token, 令牌);
//  - daily allowance: a refusal whose text names a limit (上限, 限额) or a day together with a
//    full count (今日/今天/每日/每天/当日/当天 with 已满/超过/超出/达到);
//  - otherwise the refusal is the buyer's own: the member update's or the tag page's own words.
namespace qv::run {

enum class Failure {
  None,
  NoBuyerId,      // the name card carries no buyer ID
  MemberRefused,  // the member update was refused for this buyer
  TagRefused,     // the tag assignment was refused for this buyer
  NoAnswer,       // network, time-out or server error
  LoginExpired,
  DailyLimit,
  Verification,  // the marketplace asks the seller to pass a check page
  Busy,          // the marketplace asks to come back later
};

struct BuyerOutcome {
  // Written {Failure::X, words}, or from a bare Failure.
  BuyerOutcome(Failure failure = Failure::None, std::string detail = {})  // NOLINT: implicit
      : failure(failure), detail(std::move(detail)) {}
  static BuyerOutcome verification(std::string check_url);
  static BuyerOutcome busy(int retry_after_seconds);

  Failure failure;
  std::string detail;           // the marketplace's own words, when the answer carried any
  std::string check_url;        // Verification: the page to pass in the browser
  int retry_after_seconds = 0;  // Busy: the wait the marketplace named; 0 when it named none

  bool added() const { return failure == Failure::None; }
};

// A buyer's own failure is final; any other leaves the buyer for the next run.
bool is_buyers_own(Failure failure);

// The reason as the run log, the tooltip and the reasons export show it; empty for success.
std::string failure_reason_text(const BuyerOutcome& outcome);

// One answer of the marketplace: the raw header block of the response (status line first; empty
// when no response came), the body as text and the address that gave it.
struct MarketplaceAnswer {
  std::string headers;
  std::string body;
  std::string url = {};  // the address that answered, after the redirects followed
};

// What the answer tells before its verdict is read: NoAnswer, Verification, Busy, LoginExpired,
// or None when the body must be read.
BuyerOutcome answer_without_verdict(const MarketplaceAnswer& answer);

// Neither the buyer's failure nor a refusal: the same request goes again after a wait.
bool is_interruption(Failure failure);

// The member update's JSONP answer says success: "code":1 followed by a character that is not a
// digit (code 10 or 12 is a refusal).
bool member_update_succeeded(std::string_view body);

// The tag assignment's page says success: it holds "成功" and none of "不成功", "未成功", "失败".
bool tag_assignment_succeeded(std::string_view page);

// The member update's answer: success only for "code":1 followed by a non-digit.
BuyerOutcome judge_member_update(const MarketplaceAnswer& answer);

// The tag assignment's page: success only when it holds "成功" and none of "不成功", "未成功",
// "失败".
BuyerOutcome judge_tag_assignment(const MarketplaceAnswer& answer);

}  // namespace qv::run
