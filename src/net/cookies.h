#pragma once

#include <string>

#include "core/shared_text.h"

// Cookie texts ("name=value; name=value") and the marketplace's anti-forgery token.
namespace qv::net {

// Folds the incoming cookies into the existing ones: every space is removed from both texts (in
// place), incoming items come first and replace existing items of the same name, items ending in
// "=deleted" are dropped, and repeated identical items are kept once. The result, items joined by
// "; ", also replaces `existing`.
std::string merge_cookies(std::string& existing, std::string& incoming);

// All cookies that the shared store holds for an https request to the domain (the marketplace
// sets its login cookies Secure), HttpOnly ones first; empty when none.
std::string read_browser_cookies(const std::string& domain);

// Takes "_tb_token_" out of the cookies of the marketplace's cookie domain into `token`; when
// there is none, the token becomes empty and the result is false (the caller tells the user
// "tb_token获取失败，请核查": a run's worker must not wait for a box).
bool get_session_token(SharedText& token);

}  // namespace qv::net
