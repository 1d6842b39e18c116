/*
 * Reads and writes the process's one libcurl cookie jar through a shared easy handle, in the jar's
 * tab-separated Netscape line format, and reports the jar's changes to a single listener.
 * add_cookie and remove_cookie write lines into the jar and record their own change in known_jar.
 * report_response_cookies compares the current jar with known_jar, so the listener hears only
 * about changes that responses made. It then stores the current jar as known_jar and calls the
 * listener outside the lock.
 */
#include "net/cookie_store.h"

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "net/curl_share.h"
#include "text/ascii.h"
#include "text/split_text.h"

namespace qv::net {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;  // domain, path, name
using Jar = std::map<Key, Cookie>;

// Guards listener and known_jar together.
std::mutex listener_mutex;
CookieListener listener;
Jar known_jar;  // the store as the listener last learnt it

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// A tab or line break would break the field out of its place in the jar's tab-separated line.
bool clean_field(const std::string& field) {
  return field.find_first_of("\t\r\n") == std::string::npos;
}

// The jar's line format: domain, subdomains flag, path, secure, expiry, name, value.
std::string netscape_line(const Cookie& cookie) {
  // The subdomains flag follows the leading dot, so ".example.com" gets TRUE and "example.com"
  // FALSE.
  const bool subdomains = !cookie.domain.empty() && cookie.domain.front() == '.';
  std::string line = cookie.http_only ? std::string(kHttpOnlyPrefix) : std::string();
  line += cookie.domain + '\t' + (subdomains ? "TRUE" : "FALSE") + '\t' + cookie.path + '\t' +
          (cookie.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(cookie.expires) + '\t' +
          cookie.name + '\t' + cookie.value;
  return line;
}

bool parse_line(std::string_view line, Cookie& cookie) {
  // The jar marks HttpOnly cookies by this prefix before the domain; it is removed before the
  // fields are split.
  cookie.http_only = line.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix;
  if (cookie.http_only) line.remove_prefix(kHttpOnlyPrefix.size());
  std::vector<std::string> fields = text::split_text(line, "\t");
  // Six fields are taken as a line whose value is empty.
  if (fields.size() == 6) fields.emplace_back();  // an empty value
  if (fields.size() != 7) return false;
  cookie.domain = fields[0];
  // Field 1, the subdomains flag, is not read; the domain keeps its leading dot, which
  // netscape_line turns back into the flag.
  cookie.path = fields[2];
  cookie.secure = fields[3] == "TRUE";
  // strtoll gives 0 for a field that is not a number, and 0 reads as a session cookie.
  cookie.expires = std::strtoll(fields[4].c_str(), nullptr, 10);
  cookie.name = fields[5];
  cookie.value = fields[6];
  return true;
}

bool expired(const Cookie& cookie, std::int64_t now) {
  // A session cookie never counts as expired; the expiry of 1 written by remove_cookie is always
  // in the past.
  return cookie.expires != 0 && cookie.expires <= now;
}

Key key_of(const Cookie& cookie) { return {cookie.domain, cookie.path, cookie.name}; }

Jar jar_of(const std::vector<Cookie>& cookies) {
  Jar jar;
  for (const Cookie& cookie : cookies) jar[key_of(cookie)] = cookie;
  return jar;
}

bool same(const Cookie& a, const Cookie& b) {
  // Domain, path and name form the key, so these are the only fields left to compare.
  return a.value == b.value && a.http_only == b.http_only && a.secure == b.secure &&
         a.expires == b.expires;
}

bool domain_matches(std::string_view host, const std::string& domain) {
  // A leading dot matches the bare domain and any host ending in the dotted form: ".example.com"
  // matches "example.com" and "a.example.com" but not "badexample.com". Without a dot, only the
  // exact host matches.
  if (!domain.empty() && domain.front() == '.') {
    const std::string_view bare = std::string_view(domain).substr(1);
    return host == bare ||
           (host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain);
  }
  return host == domain;
}

void set_cookie_line(const std::string& line) {
  auto handle = shared_easy_handle();
  // Without a shared handle nothing is set.
  if (handle) curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, line.c_str());
}

// Keeps the listener's view in step with a change that the browser side made itself, so that it
// is not reported back as a response's cookie.
void note_own_change(const Cookie& cookie, bool removed) {
  std::lock_guard<std::mutex> lock(listener_mutex);
  if (!listener) return;
  if (removed) {
    known_jar.erase(key_of(cookie));
  } else {
    known_jar[key_of(cookie)] = cookie;
  }
}

}  // namespace

bool add_cookie(const Cookie& cookie) {
  if (cookie.name.empty() || cookie.domain.empty()) return false;
  for (const std::string* field : {&cookie.domain, &cookie.path, &cookie.name, &cookie.value}) {
    if (!clean_field(*field)) return false;
  }
  Cookie stored = cookie;
  // An empty path becomes "/", so that store_cookie_text, which takes only "/", finds the cookie
  // and its key equals one added with "/".
  if (stored.path.empty()) stored.path = "/";
  set_cookie_line(netscape_line(stored));
  note_own_change(stored, false);
  return true;
}

void remove_cookie(const Cookie& cookie) {
  if (cookie.name.empty() || cookie.domain.empty()) return;
  if (!clean_field(cookie.domain) || !clean_field(cookie.path) || !clean_field(cookie.name)) {
    return;
  }
  // The jar has no removal by name: an expired cookie in the same place replaces the old one and
  // is dropped by the jar; reads skip it until then.
  Cookie gone = cookie;
  gone.value.clear();
  gone.expires = 1;
  set_cookie_line(netscape_line(gone));
  // Dropped from known_jar now, so the next report does not tell the listener of this removal.
  note_own_change(cookie, true);
}

void remove_all_cookies() {
  // "ALL" makes libcurl erase every cookie; the listener's view is cleared to match, so no
  // removals are reported.
  set_cookie_line("ALL");
  std::lock_guard<std::mutex> lock(listener_mutex);
  known_jar.clear();
}

std::vector<Cookie> all_cookies() {
  std::vector<Cookie> cookies;
  auto handle = shared_easy_handle();
  if (!handle) return cookies;
  curl_slist* lines = nullptr;
  if (curl_easy_getinfo(handle.get(), CURLINFO_COOKIELIST, &lines) != CURLE_OK) return cookies;
  const std::int64_t now = std::time(nullptr);
  for (const curl_slist* line = lines; line != nullptr; line = line->next) {
    Cookie cookie;
    // Lines that do not parse and cookies already expired are left out.
    if (parse_line(line->data, cookie) && !expired(cookie, now)) cookies.push_back(cookie);
  }
  curl_slist_free_all(lines);
  return cookies;
}

std::string store_cookie_text(std::string_view host_name, bool include_http_only) {
  const std::string host = text::ascii_lowercase(host_name);
  std::string text;
  for (const Cookie& cookie : all_cookies()) {
    if (cookie.path != "/" || !domain_matches(host, cookie.domain)) continue;
    if (cookie.http_only && !include_http_only) continue;
    if (!text.empty()) text += "; ";
    text += cookie.name + '=' + cookie.value;
  }
  return text;
}

CookieListener set_cookie_listener(CookieListener new_listener) {
  // The snapshot is taken before the lock, since all_cookies does not need listener_mutex;
  // removing the listener empties known_jar.
  Jar jar = new_listener ? jar_of(all_cookies()) : Jar();
  std::lock_guard<std::mutex> lock(listener_mutex);
  std::swap(listener, new_listener);
  known_jar = std::move(jar);
  return new_listener;
}

void report_response_cookies() {
  CookieListener to_call;
  std::vector<std::pair<Cookie, bool>> changes;
  {
    std::lock_guard<std::mutex> lock(listener_mutex);
    if (!listener) return;
    Jar now = jar_of(all_cookies());
    // A key missing from known_jar, or one whose value or flags differ, is reported as added or
    // changed.
    for (const auto& [key, cookie] : now) {
      const auto known = known_jar.find(key);
      if (known == known_jar.end() || !same(known->second, cookie)) {
        changes.emplace_back(cookie, false);
      }
    }
    for (const auto& [key, cookie] : known_jar) {
      // Keys only in known_jar are reported as removed; expired cookies land here too, because
      // all_cookies skips them.
      if (now.count(key) == 0) changes.emplace_back(cookie, true);
    }
    known_jar = std::move(now);
    // The listener is copied and called after the lock is released, so it can add or remove
    // cookies itself without blocking on listener_mutex.
    to_call = listener;
  }
  for (const auto& [cookie, removed] : changes) to_call(cookie, removed);
}

}  // namespace qv::net
