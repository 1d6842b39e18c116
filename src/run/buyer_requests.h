#pragma once

#include <functional>
#include <string>

#include "net/cancel_token.h"

// The marketplace requests that a run makes for one buyer (member_add.h binds them to the
// marketplace). Each gets the run's context: a log that stays silent once the run is stopped, and
// the flag that Stop sets to abort the request in flight.
namespace qv::run {

struct RunContext {
  std::function<void(const std::string&)> log;
  const net::CancelToken& cancel;
};

struct BuyerRequests {
  // The buyer ID read from the buyer's name card; empty when none was found.
  std::function<std::string(const RunContext&, const std::string& buyer_nick)> resolve_buyer_id;
  // Member update and tag assignment for a known buyer ID; true when both succeeded.
  std::function<bool(const RunContext&, const std::string& buyer_id)> member_add;
};

}  // namespace qv::run
