#pragma once

#include <functional>
#include <string>

#include "net/cancel_token.h"
#include "run/failure_reason.h"

// The marketplace requests that a run makes for one buyer (member_add.h binds them to the
// marketplace). Each gets the run's context for that buyer: a log and messages that stay silent
// once the run is stopped, the flag that Stop sets to abort the request in flight, and what to do
// the moment the marketplace confirms the buyer's tag.
namespace qv::run {

struct RunContext {
  std::function<void(const std::string& line)> log;
  const net::CancelToken& cancel;
  // Shows a message box ("信息：") and waits until it is closed or the run is stopped.
  std::function<void(const std::string& text)> tell;
  // Called once the tag assignment's answer says success, before anything is shown and even
  // when Stop came right after the answer: the run remembers the buyer here.
  std::function<void()> tagged;
  // Called once the member update's answer says success (one add of the day's allowance used),
  // even when Stop came right after the answer.
  std::function<void()> member_added;
  // The marketplace confirmed this buyer's member update before the tag assignment was
  // interrupted: only the tag assignment is sent again.
  bool member_added_before = false;
};

// The name card's answer: the buyer's ID, or why there is none (NoBuyerId when the card holds
// none; NoAnswer, LoginExpired, Verification or Busy when no card came).
struct BuyerIdLookup {
  std::string buyer_id;
  BuyerOutcome outcome;
};

struct BuyerRequests {
  // The buyer ID read from the buyer's name card.
  std::function<BuyerIdLookup(const RunContext&, const std::string& buyer_nick)> resolve_buyer_id;
  // Member update and assignment of the tag for a known buyer ID.
  std::function<BuyerOutcome(const RunContext&, const std::string& buyer_id,
                             const std::string& tag_id)>
      member_add;
};

}  // namespace qv::run
