/*
 * Runs requests over TLS and plain HTTP to the fake marketplace, which serves both on one port.
 * Trust in its test certificate comes from set_ca_file or from the host map's CA entry. Without
 * either, the system bundle refuses the certificate.
 */
#include <gtest/gtest.h>

#include "net/fetch_page.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "net/web_request.h"
#include "support/fake_marketplace.h"

namespace qv::net {
namespace {

// Requests over TLS and plain HTTP to the one port of the fake.
class Https : public testing::Test {
 protected:
  // Routes the marketplace hosts to the fake and sets short timeouts. The destructor puts back the
  // empty CA file, host map and timeouts, since all three are process-wide.
  Https() {
    test::ScriptedResponse form;
    form.body = "login form";
    fake.on("/member/login.jhtml", form);
    set_host_map(fake.host_map());
    set_timeouts({2, 1});
  }
  ~Https() override {
    set_ca_file({});
    set_host_map({});
    set_timeouts({});
  }

  test::FakeMarketplace fake;
};

TEST_F(Https, RequestsReachTheFakeOverTlsOnceItsCertificateIsTrusted) {
  set_ca_file(test::FakeMarketplace::ca_file());

  EXPECT_EQ(fetch_page("https://login.taobao.com/member/login.jhtml?style=mini"), "login form");
  WebRequest request;
  request.url = "https://login.taobao.com/member/login.jhtml";
  request.cookies = "";
  EXPECT_EQ(web_request(request), "login form");
  EXPECT_EQ(web_request("http://crm.taobao.com/member/login.jhtml"), "login form");

  // The Host header keeps the marketplace name even though the connection goes to the fake. Only
  // the third request, over http, is plain.
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].secure);
  EXPECT_EQ(requests[0].target, "/member/login.jhtml?style=mini");
  EXPECT_EQ(requests[0].header("Host"), "login.taobao.com");
  EXPECT_TRUE(requests[1].secure);
  EXPECT_FALSE(requests[2].secure);
}

TEST_F(Https, TheHostMapsCaEntryTrustsTheFakeAsSetCaFileDoes) {
  // No set_ca_file call here: the CA entry in the fake's host map text is enough for the https
  // request to succeed.
  set_host_map(parse_host_map(fake.host_map_text()));
  EXPECT_EQ(fetch_page("https://login.taobao.com/member/login.jhtml"), "login form");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_TRUE(fake.requests()[0].secure);
}

TEST_F(Https, TheSystemBundleRefusesTheTestCertificate) {
  // The handshake fails, so fetch_page gives empty bytes and the fake records no request.
  EXPECT_EQ(fetch_page("https://login.taobao.com/member/login.jhtml"), "");
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace qv::net
