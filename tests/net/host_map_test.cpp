/*
 * Tests parse_host_map on comma-separated host=target text. Hosts are lower-cased and trimmed, and
 * only loopback targets are kept. A "ca" entry gives the CA file. Well-formed entries with other
 * targets are named on stderr, one per line, while malformed ones are dropped silently.
 */
#include "net/host_map.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "text/split_text.h"

namespace qv::net {
namespace {

struct HostMapCase {
  const char* name;
  std::string text;
  HostMap map;
  // Each text here must appear in the matching stderr line. The number of lines must equal the
  // number of entries.
  std::vector<std::string> ignored = {};  // the entries that stderr names, in order
};

void PrintTo(const HostMapCase& c, std::ostream* os) { *os << c.name; }

class ParseHostMap : public testing::TestWithParam<HostMapCase> {};

// stderr is captured around the parse alone, so only its own warnings are counted.
TEST_P(ParseHostMap, KeepsLoopbackTargetsAndTheCaFile) {
  const HostMapCase& c = GetParam();
  testing::internal::CaptureStderr();
  const HostMap map = parse_host_map(c.text);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(map.addresses, c.map.addresses);
  EXPECT_EQ(map.ca_file, c.map.ca_file);
  const std::vector<std::string> lines = text::split_text(said, "\n");
  ASSERT_EQ(lines.size(), c.ignored.size()) << said;
  for (std::size_t i = 0; i < c.ignored.size(); ++i) {
    EXPECT_NE(lines[i].find(c.ignored[i]), std::string::npos) << lines[i];
  }
}

const std::string kCrm = "crm.taobao.com";

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHostMap,
    testing::Values(
        HostMapCase{
            "loopback_ipv4", "crm.taobao.com=127.0.0.1:5555", {{{kCrm, "127.0.0.1:5555"}}, ""}},
        HostMapCase{
            "anywhere_in_127_8", "crm.taobao.com=127.200.3.4:1", {{{kCrm, "127.200.3.4:1"}}, ""}},
        HostMapCase{
            "ipv6_loopback_in_brackets", "crm.taobao.com=[::1]:443", {{{kCrm, "[::1]:443"}}, ""}},
        HostMapCase{
            "localhost_any_case", "crm.taobao.com=LocalHost:80", {{{kCrm, "LocalHost:80"}}, ""}},
        HostMapCase{"hosts_lower_cased_and_trimmed",
                    "CRM.taobao.com = 127.0.0.1:5555, login.taobao.com=127.0.0.1:5556",
                    {{{kCrm, "127.0.0.1:5555"}, {"login.taobao.com", "127.0.0.1:5556"}}, ""}},
        HostMapCase{"ca_file_among_hosts",
                    "crm.taobao.com=127.0.0.1:1, CA= /tmp/test ca.pem ,x=127.0.0.1:2",
                    {{{kCrm, "127.0.0.1:1"}, {"x", "127.0.0.1:2"}}, "/tmp/test ca.pem"}},
        HostMapCase{"empty_ca_file_skipped", "ca=", {}},
        HostMapCase{"private_address_ignored",
                    "crm.taobao.com=10.0.0.1:80",
                    {},
                    {"crm.taobao.com=10.0.0.1:80"}},
        HostMapCase{"named_host_ignored",
                    "a=127.0.0.1:1,crm.taobao.com=proxy.example:8080,b=128.0.0.1:1",
                    {{{"a", "127.0.0.1:1"}}, ""},
                    {"crm.taobao.com=proxy.example:8080", "b=128.0.0.1:1"}},
        HostMapCase{"other_ipv6_ignored", "a=[::2]:1", {}, {"a=[::2]:1"}},
        HostMapCase{"ipv6_loopback_without_brackets_ignored", "a=::1:443", {}, {"a=::1:443"}},
        HostMapCase{"malformed_skipped_silently",
                    "bad,x=127.0.0.1,y=127.0.0.1:99999,z y=127.0.0.1:2,=127.0.0.1:5,w=127.0.0.1:",
                    {}}),
    [](const testing::TestParamInfo<HostMapCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::net
