#pragma once

#include <string>

#include "support/fake_marketplace.h"

// The answers with which the live marketplace interrupts a busy seller, as the fake gives them:
// verifications that send the seller to a check page (a slider), and busy answers that clear by
// themselves. The check page's slider leads to its pass, which sets the cookie x5sec and sends
// the browser on to the marketplace's home page, as the live marketplace does.
namespace qv::test {

enum class Interruption {
  VerificationJson,      // {"ret":["FAIL_SYS_USER_VALIDATE",…],"data":{"url":<check page>}}
  VerificationJsonp,     // the same inside jsonp43(…)
  VerificationPage,      // a page whose script sends the browser to the check page
  VerificationRedirect,  // 302 to the check page
  AccessLimited,         // the page "亲，访问受限了"
  DenyBody,              // {"rgv587_flag":"sm","url":".../deny_h5"}
  TooManyRequests,       // HTTP 429, Retry-After: 1
  Unavailable,           // HTTP 503, Retry-After: 1
};

inline constexpr char kCheckPagePath[] = "/_____tmd_____/punish";
inline constexpr char kCheckPassPath[] = "/_____tmd_____/verify";
inline constexpr char kPassCookie[] = "x5sec";

bool is_verification(Interruption how);

// The answer that interrupts a request; a verification names the check page of check `check_id`.
ScriptedResponse interruption_answer(Interruption how, const std::string& check_id);

// The check page of the check that the request's x5secdata names: a page with the slider
// (id "slider") that leads to the pass.
ScriptedResponse check_page(const RecordedRequest& request);

// The pass of a check: sets x5sec to `pass_value` (Secure, SameSite=None, for every marketplace
// host) and sends the browser on to the marketplace's home page.
ScriptedResponse check_pass(const std::string& pass_value);

// The marketplace's home page, where a passed check lands.
ScriptedResponse home_page();

}  // namespace qv::test
