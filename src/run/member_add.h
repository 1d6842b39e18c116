#pragma once

#include <string>
#include <string_view>

#include "core/session_state.h"
#include "run/buyer_requests.h"

// One buyer's requests to the marketplace, each a plain GET through web_request with the URL
// alone, so the seller's login cookies travel with it and the token travels in the query. Values
// put into the URLs (buyer ID, token, tag id) are percent-encoded: a file or a page cannot add
// or change query parameters. A request that is judged refused adds 1 to
// state.request_failures; only a tag assignment that succeeds (the buyer is added and tagged) sets
// it back to 0. An aborted request is judged neither way.
namespace qv::run {

// The member update's JSONP answer says success: "code":1 followed by a character that is not a
// digit (code 10 or 12 is a refusal).
bool member_update_succeeded(std::string_view body);

// The tag assignment's page says success: it holds "成功" and none of "不成功", "未成功", "失败".
bool tag_assignment_succeeded(std::string_view page);

// The buyer ID on the buyer's name card (queried with the nickname's GBK bytes); empty when the
// page gives none. Not counted as a refused request.
std::string resolve_buyer_id(const RunContext& context, const std::string& buyer_nick);

// Puts the member under the tag; true when the answer says success. context.tagged is called as
// soon as the answer says success, even when the run was stopped meanwhile.
bool assign_tag(SessionState& state, const RunContext& context, const std::string& buyer_id,
                const std::string& tag_id);

// Adds the buyer to the shop's members under the name "t" + member_add_count and then assigns
// the tag; true when both succeeded. Fetches the token first when it is empty, telling the user
// (context.tell) when there is none. After a successful member update the count is written to
// init.init in the current folder, unless the run was stopped meanwhile.
bool member_add(SessionState& state, const RunContext& context, const std::string& buyer_id,
                const std::string& tag_id);

// The run's requests bound to the marketplace.
BuyerRequests marketplace_requests(SessionState& state);

}  // namespace qv::run
