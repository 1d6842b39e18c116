#pragma once

#include <gtest/gtest.h>

#include "net/cookie_store.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "store_cookie.h"
#include "support/fake_marketplace.h"

namespace qv::net {

// A test against the local fake marketplace: the marketplace's hosts lead to it, the shared store
// starts empty, and a silent server gives up after a second.
class WireTest : public testing::Test {
 protected:
  void SetUp() override {
    remove_all_cookies();
    set_host_map(fake.host_map());
    set_timeouts({2, 1});
  }
  void TearDown() override {
    set_cookie_listener(nullptr);
    set_host_map({});
    set_timeouts({});
    remove_all_cookies();
  }

  static test::ScriptedResponse page(std::string body, test::HeaderList headers = {},
                                     int status = 200) {
    test::ScriptedResponse response;
    response.status = status;
    response.headers = std::move(headers);
    response.body = std::move(body);
    return response;
  }

  static void add(const std::string& domain, const std::string& name, const std::string& value,
                  bool http_only = false) {
    add_store_cookie(domain, name, value, http_only);
  }

  test::RecordedRequest only_request() const {
    const auto requests = fake.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? test::RecordedRequest() : requests.front();
  }

  test::FakeMarketplace fake;
};

}  // namespace qv::net
