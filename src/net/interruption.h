#pragma once

#include <string>
#include <string_view>

// The marketplace interrupts a seller who sends many requests, and it does so with HTTP 200 and a
// body, not an error status. A verification sends the seller to a check page (a slider) whose
// pass sets a cookie (x5sec) that later requests must carry:
//   {"ret":["FAIL_SYS_USER_VALIDATE","RGV587_ERROR::SM::…"],"data":{"url":"https://…/_____tmd_____/punish?x5secdata=…"}}
//   a page whose script sends the browser to such a URL ("action":"captcha", rgv587_flag), or a
//   redirect to a marketplace page that is not the login page.
// A timed refusal ("亲，访问受限了", a deny_h5 URL) and HTTP 429 or 503 clear after a while.
namespace qv::net {

// The run-log line, and the browser window's title while the check page is shown.
inline constexpr char kVerificationTitle[] = "需要验证：请在浏览器中完成验证后继续";

enum class InterruptionKind {
  None,
  Verification,  // the seller must pass the check page in the browser
  Busy,          // the same request goes again after a wait
};

struct Interruption {
  InterruptionKind kind = InterruptionKind::None;
  std::string check_url;        // Verification: an https page on a marketplace host
  int retry_after_seconds = 0;  // Busy: the answer's Retry-After in seconds; 0 when not given
};

// The status code of a raw header block's status line ("HTTP/x 200 …"); 0 without one. At most
// three digits are read: a longer code is no status.
int status_code(std::string_view headers);

// The value of the header block's first line with this name (any case), trimmed; empty if none.
std::string header_field(std::string_view headers, std::string_view name);

// An https address on the marketplace (taobao.com or a host under it).
bool is_marketplace_page(std::string_view url);

// A marketplace page of the verification itself (its path holds the check's own markers).
bool is_check_page(std::string_view url);

// Whether the answer (raw header block and body text) is an interruption rather than an answer.
// A redirect to the login host is not one: the login is gone.
Interruption interruption_in(std::string_view headers, std::string_view body);

}  // namespace qv::net
