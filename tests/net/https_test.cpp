#include <gtest/gtest.h>

#include "net/fetch_page.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "net/web_request.h"
#include "support/fake_marketplace.h"

namespace qv::net {
namespace {

// The login host over HTTPS on the fake's second port, the other hosts over plain HTTP.
class Https : public testing::Test {
 protected:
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

  test::FakeMarketplace fake{test::Tls::On};
};

TEST_F(Https, RequestsReachTheFakeOverTlsOnceItsCertificateIsTrusted) {
  set_ca_file(test::FakeMarketplace::ca_file());

  EXPECT_EQ(fetch_page("https://login.taobao.com/member/login.jhtml?style=mini"), "login form");
  WebRequest request;
  request.url = "https://login.taobao.com/member/login.jhtml";
  request.cookies = "";
  EXPECT_EQ(web_request(request), "login form");
  EXPECT_EQ(web_request("http://crm.taobao.com/member/login.jhtml"), "login form");

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].secure);
  EXPECT_EQ(requests[0].target, "/member/login.jhtml?style=mini");
  EXPECT_EQ(requests[0].header("Host"), "login.taobao.com");
  EXPECT_TRUE(requests[1].secure);
  EXPECT_FALSE(requests[2].secure);
}

TEST_F(Https, TheHostMapsCaEntryTrustsTheFakeAsSetCaFileDoes) {
  set_host_map(parse_host_map(fake.host_map_text() + ",ca=" + test::FakeMarketplace::ca_file()));
  EXPECT_EQ(fetch_page("https://login.taobao.com/member/login.jhtml"), "login form");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_TRUE(fake.requests()[0].secure);
}

TEST_F(Https, TheSystemBundleRefusesTheTestCertificate) {
  EXPECT_EQ(fetch_page("https://login.taobao.com/member/login.jhtml"), "");
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(Https, HostMapTextAndBrowserFlagsNameBothPorts) {
  EXPECT_EQ(parse_host_map(fake.host_map_text()), fake.host_map());
  EXPECT_EQ(fake.host_map().addresses.at("login.taobao.com"), fake.tls_address());
  EXPECT_EQ(fake.host_map().addresses.at("crm.taobao.com"), fake.address());
  const std::string flags = fake.browser_flags();
  EXPECT_NE(flags.find("--host-resolver-rules=\"MAP crm.taobao.com " + fake.address()),
            std::string::npos);
  EXPECT_NE(flags.find(",MAP login.taobao.com " + fake.tls_address() + ","), std::string::npos);
  EXPECT_NE(flags.find("\" --ignore-certificate-errors"), std::string::npos);
}

}  // namespace
}  // namespace qv::net
