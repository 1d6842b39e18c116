#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/cookie_store.h"

namespace qv::net {

// Puts a cookie for the whole path "/" into the shared store.
inline void add_store_cookie(const std::string& domain, const std::string& name,
                             const std::string& value, bool http_only = false) {
  Cookie cookie;
  cookie.domain = domain;
  cookie.name = name;
  cookie.value = value;
  cookie.http_only = http_only;
  ASSERT_TRUE(add_cookie(cookie));
}

}  // namespace qv::net
