#pragma once

#include <string>
#include <string_view>

#include "core/shared_text.h"
#include "run/buyer_requests.h"
#include "run/failure_reason.h"
#include "run/run_counters.h"

// One buyer's requests to the marketplace, each a plain GET through web_request with the URL
// alone, so the seller's login cookies travel with it and the token travels in the query. A
// CRM redirect is not followed: one to the login host means the login is gone, one to another
// marketplace page is a verification. Values put into the
// URLs (buyer ID, token, tag id) are percent-encoded: a file or a page cannot add or change query
// parameters. A request refused for the buyer or left without an answer adds 1 to
// counters.request_failures; only a tag assignment that succeeds (the buyer is added and tagged)
// sets it back to 0. An expired login, the daily allowance, a verification, a busy marketplace and
// an aborted request leave it alone.
namespace qv::run {

// The buyer ID on the buyer's name card (queried with the nickname's GBK bytes, redirects
// followed). A card without an ID is the buyer's own failure and not counted as a refused
// request; no card (no answer, or the login page instead) is not the buyer's, and no answer
// counts.
BuyerIdLookup resolve_buyer_id(RunCounters& counters, const RunContext& context,
                               const std::string& buyer_nick);

// Puts the member under the tag. context.tagged is called as soon as the answer says success,
// even when the run was stopped meanwhile.
BuyerOutcome assign_tag(const SharedText& token, RunCounters& counters, const RunContext& context,
                        const std::string& buyer_id, const std::string& tag_id);

// Adds the buyer to the shop's members under the name "t" + counters.member_add_count and then
// assigns the tag (only assigns it when context.member_added_before); the outcome of the first
// request that failed. context.member_added is called as soon as the member update's answer says
// success. Fetches the token first when it is empty, telling the user (context.tell) when there is
// none. After a successful member update the count replaces init.init in the current folder (the
// owner's alone, a link there replaced, never followed), unless the run was stopped meanwhile.
BuyerOutcome member_add(SharedText& token, RunCounters& counters, const RunContext& context,
                        const std::string& buyer_id, const std::string& tag_id);

// The run's requests bound to the marketplace, with the session's token.
BuyerRequests marketplace_requests(SharedText& token, RunCounters& counters);

}  // namespace qv::run
