// The fake as the program's requests meet it: TLS and plain HTTP on one port, and plain HTTP for
// the marketplace sent to https as the live marketplace does.
#include "support/fake_marketplace.h"

#include <gtest/gtest.h>

#include <ostream>

#include "net/fetch_page.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "net/web_request.h"

namespace qv::test {
namespace {

// One row of the table: the fake's plain-HTTP mode, the URL asked for, the expected first line of
// the answer, the expected Location of a redirect, and whether the fake should record the request
// as arriving over TLS.
struct PlainCase {
  const char* name;
  PlainHttp plain;
  std::string url;
  std::string status_line;
  std::string location;  // of a redirect; empty for an answer
  bool secure;
};

// Lets googletest print a case by its name alone instead of dumping the struct's bytes.
void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainHttpRequest : public testing::TestWithParam<PlainCase> {
 protected:
  // Each case starts its own fake in the case's mode, so the request log holds only that case's
  // request; the net layer is pointed at it through the host map and CA file.
  PlainHttpRequest() : fake(GetParam().plain) {
    fake.on("/a", utf8_page("page"));
    net::set_host_map(fake.host_map());
    net::set_ca_file(FakeMarketplace::ca_file());
  }
  // Both are cleared so that no later test in the process reaches this fake's address or trusts
  // its certificate once the fake is gone.
  ~PlainHttpRequest() override {
    net::set_ca_file({});
    net::set_host_map({});
  }

  FakeMarketplace fake;
};

TEST_P(PlainHttpRequest, GetsTheScriptOrARedirectToHttps) {
  const PlainCase& c = GetParam();
  net::WebRequest request;
  request.url = c.url;
  // The client must not follow the 301, so the redirect itself is checked and the fake sees
  // exactly one request.
  request.no_redirect = true;
  const std::string body = net::web_request(request);
  EXPECT_EQ(request.response_headers.substr(0, request.response_headers.find("\r\n")),
            c.status_line);
  if (c.location.empty()) {
    EXPECT_EQ(body, "page");
  } else {
    EXPECT_EQ(request.location, c.location);
  }
  const std::vector<RecordedRequest> requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/a?b=1");
  // A redirected request is recorded as not secure, because the fake answered the plain request
  // itself and no https follow-up was made.
  EXPECT_EQ(requests[0].secure, c.secure);
}

constexpr char kOk[] = "HTTP/1.1 200 OK";
constexpr char kMoved[] = "HTTP/1.1 301 Moved Permanently";

// In RedirectedToHttps mode the maker's host is answered over plain HTTP while crm and login are
// redirected; each test is named by its case's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainHttpRequest,
    testing::Values(PlainCase{"crm_redirected", PlainHttp::RedirectedToHttps,
                              "http://crm.taobao.com/a?b=1", kMoved, "https://crm.taobao.com/a?b=1",
                              false},
                    PlainCase{"login_redirected", PlainHttp::RedirectedToHttps,
                              "http://login.taobao.com/a?b=1", kMoved,
                              "https://login.taobao.com/a?b=1", false},
                    PlainCase{"https_answered", PlainHttp::RedirectedToHttps,
                              "https://crm.taobao.com/a?b=1", kOk, "", true},
                    PlainCase{"maker_answered_over_plain_http", PlainHttp::RedirectedToHttps,
                              "http://update.quorvane.example/a?b=1", kOk, "", false},
                    PlainCase{"plain_answered", PlainHttp::Answered, "http://crm.taobao.com/a?b=1",
                              kOk, "", false},
                    PlainCase{"tls_answered", PlainHttp::Answered, "https://crm.taobao.com/a?b=1",
                              kOk, "", true}),
    [](const testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

// HTTP/1.0 requests (fetch_page) and HTTP/1.1 ones (web_request) in turn over TLS: a connection
// that the fake closes after its answer is not taken for a later request.
TEST(FakeMarketplace, AnswersHttp10AndHttp11RequestsInTurnOverTls) {
  FakeMarketplace fake;
  fake.on("/a", utf8_page("page"));
  net::set_host_map(fake.host_map());
  net::set_ca_file(FakeMarketplace::ca_file());
  // Four rounds of two HTTP/1.0 fetches and then one HTTP/1.1 request; a connection wrongly reused
  // after the fake closed it fails that round, which the streamed round number identifies.
  for (int round = 0; round < 4; ++round) {
    EXPECT_EQ(net::fetch_page("https://crm.taobao.com/a"), "page") << round;
    EXPECT_EQ(net::fetch_page("https://crm.taobao.com/a"), "page") << round;
    EXPECT_EQ(net::web_request("https://crm.taobao.com/a"), "page") << round;
  }
  net::set_ca_file({});
  net::set_host_map({});
}

TEST(FakeMarketplace, HostMapTextAndBrowserFlagsNameItsPortAndCertificate) {
  FakeMarketplace fake;
  const net::HostMap map = net::parse_host_map(fake.host_map_text());
  EXPECT_EQ(map.addresses, fake.host_map().addresses);
  EXPECT_EQ(map.ca_file, FakeMarketplace::ca_file());
  for (const char* host : {"login.taobao.com", "www.taobao.com", "crm.taobao.com",
                           "tradecard.taobao.com", "update.quorvane.example"}) {
    EXPECT_EQ(map.addresses.at(host), fake.address()) << host;
  }
  const std::string flags = fake.browser_flags();
  // rfind at position 0 matches only at the start, so the flags must begin with the resolver rule.
  EXPECT_EQ(flags.rfind("--host-resolver-rules=\"MAP ", 0), 0u) << flags;
  // The commas on both sides require the login host's rule to sit between two other rules.
  EXPECT_NE(flags.find(",MAP login.taobao.com " + fake.address() + ","), std::string::npos);
  EXPECT_NE(flags.find("\" --ignore-certificate-errors"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
