#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/cookie_store.h"

// The marketplace cookies of a login as the keyring keeps them between starts.
namespace qv::shop {

// The cookies of the marketplace's hosts among these; the others stay out of the keyring.
std::vector<net::Cookie> marketplace_cookies(const std::vector<net::Cookie>& cookies);

// A header line, then one cookie a line: domain, path, name, value, HttpOnly (0/1), secure (0/1)
// and expiry (seconds since 1970, 0 for a session cookie), separated by tabs. The store never
// holds a tab or line break in a field.
std::string serialize_cookies(const std::vector<net::Cookie>& cookies);

// The cookies of a serialized text; nothing when the text is not one.
std::optional<std::vector<net::Cookie>> deserialize_cookies(const std::string& text);

// The cookies that are still valid at `now` (seconds since 1970).
std::vector<net::Cookie> unexpired_cookies(std::vector<net::Cookie> cookies, std::int64_t now);

}  // namespace qv::shop
