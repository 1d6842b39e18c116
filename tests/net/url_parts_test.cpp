/*
 * Checks how url_host, url_port and url_path split a URL into host, port and path, using a table
 * of URLs with the expected result of each. It then checks the extra url_host modes and how
 * header_value reads a header line.
 */
#include "net/url_parts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qv::net {
namespace {

struct UrlCase {
  const char* name;
  std::string url;
  std::string host;
  int port;
  std::string path;
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class UrlParts : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlParts, SplitsTheUrl) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(url_host(c.url), c.host);
  EXPECT_EQ(url_port(c.url), c.port);
  EXPECT_EQ(url_path(c.url), c.path);
}

// The host comes back lower-cased, while the path and query keep their case. A missing scheme
// counts as http, with port 80 and path "/". An empty or non-numeric port gives 0, not the
// scheme's default, and https without a port gives 443.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParts,
    testing::Values(UrlCase{"upper_case_https_with_port", "HTTPS://CRM.Taobao.COM:8443/A/b.htm?X=Y",
                            "crm.taobao.com", 8443, "/A/b.htm?X=Y"},
                    UrlCase{"no_scheme_no_path", "crm.taobao.com", "crm.taobao.com", 80, "/"},
                    UrlCase{"empty_port", "http://crm.taobao.com:/x", "crm.taobao.com", 0, "/x"},
                    UrlCase{"bad_port", "http://h:8x/", "h", 0, "/"},
                    UrlCase{"https_default", "https://h/p", "h", 443, "/p"},
                    UrlCase{"host_inside_scheme", "http://t/p", "t", 80, "/p"},
                    UrlCase{"no_host", "http:///p", "", 80, "/p"},
                    UrlCase{"empty", "", "", 80, "/"}),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// With true, only the last two dot labels are kept, so the leading labels and the port go, while a
// one-label host stays whole. The third argument keeps the full host with its port.
TEST(UrlHost, KeepsPortOrLastTwoLabels) {
  EXPECT_EQ(url_host("http://a.b.taobao.com:81/x", true), "taobao.com");
  EXPECT_EQ(url_host("http://a.b.taobao.com:81/x", false, true), "a.b.taobao.com:81");
  EXPECT_EQ(url_host("http://localhost/", true), "localhost");
}

TEST(HeaderValue, TakesTheTrimmedTextAfterTheFirstColon) {
  // Only the text after the first colon is taken, and it is trimmed of spaces.
  EXPECT_EQ(header_value("Location:  http://x/y "), "http://x/y");
  EXPECT_EQ(header_value("no colon"), "");
}

}  // namespace
}  // namespace qv::net
