#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The shared cookie store: the one jar that every request of the program uses (unless it brings
// its own cookies) and that the embedded browser's profile mirrors in both directions. The
// browser side adds and removes cookies here, HttpOnly ones included, and listens for the cookies
// that responses set.
namespace qv::net {

struct Cookie {
  std::string domain;  // a leading "." makes the cookie valid for subdomains too
  std::string path = "/";
  std::string name;
  std::string value;
  bool http_only = false;
  bool secure = false;
  std::int64_t expires = 0;  // seconds since 1970; 0 for a session cookie
};

// Adds the cookie or replaces the one with its domain, path and name. False (and nothing added)
// when the name or domain is empty or a field holds a tab or line break.
bool add_cookie(const Cookie& cookie);

// Removes the cookie with the given domain, path and name, if the store holds it.
void remove_cookie(const Cookie& cookie);

void remove_all_cookies();

// Every cookie that has not expired.
std::vector<Cookie> all_cookies();

// The cookies that a request for "https://host/" carries, Secure ones included, as
// "name=value; name=value"; HttpOnly ones only with `include_http_only`.
std::string store_cookie_text(std::string_view host, bool include_http_only);

// Called with each cookie that a response added or changed (`removed` false) or removed or let
// expire (`removed` true). It runs on the thread of the request, outside every lock of the store;
// a listener that needs another thread should post the change there rather than wait for it.
using CookieListener = std::function<void(const Cookie& cookie, bool removed)>;

// Installs the listener and gives back the one it replaces.
CookieListener set_cookie_listener(CookieListener listener);

// Tells the listener what the responses of the request just made changed in the store; called by
// the internet client after a response that set cookies.
void report_response_cookies();

}  // namespace qv::net
