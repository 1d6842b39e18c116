// Speed of the web layer: web_request over loopback with the thread's connection reused against a
// new connection per call (what one handle set per call costs), and merge_cookies on a realistic
// marketplace jar. Prints each figure beside its baseline with the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "net/cookies.h"
#include "net/host_map.h"
#include "net/web_request.h"
#include "support/fake_marketplace.h"

namespace {

using Clock = std::chrono::steady_clock;

// merge_cookies per call on the shared 2-core build machine when the bench was written (ns); the
// first, allocation-heavy version took about 92,000.
constexpr double kMergeBaselineNs = 9600;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double time_requests(const std::string& url, int calls) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    if (qv::net::web_request(url) != "ok") std::fprintf(stderr, "request %d failed\n", i);
  }
  return seconds_since(start);
}

std::string marketplace_jar() {
  std::string jar;
  const char* names[] = {"cna",
                         "_tb_token_",
                         "cookie2",
                         "t",
                         "sgcookie",
                         "unb",
                         "uc1",
                         "uc3",
                         "uc4",
                         "csg",
                         "lgc",
                         "cancelledSubSites",
                         "dnk",
                         "skt",
                         "existShop",
                         "tracknick",
                         "_cc_",
                         "_l_g_",
                         "sg",
                         "_nk_",
                         "cookie1",
                         "cookie17",
                         "thw",
                         "mt",
                         "isg",
                         "l",
                         "tfstk",
                         "xlly_s",
                         "_m_h5_tk",
                         "_m_h5_tk_enc",
                         "enc",
                         "hng",
                         "v",
                         "JSESSIONID",
                         "lid",
                         "x5sec",
                         "publishItemObj",
                         "ucn",
                         "_samesite_flag_",
                         "tkmb"};
  for (int i = 0; i < 40; ++i) {
    if (i > 0) jar += "; ";
    jar += std::string(names[i]) + '=' +
           std::string(static_cast<std::size_t>(12 + i * 2), 'a' + i % 26);
  }
  return jar;
}

}  // namespace

int main() {
  qv::test::FakeMarketplace fake;
  qv::test::ScriptedResponse kept;
  kept.body = "ok";
  fake.on("/kept", kept);
  qv::test::ScriptedResponse closed = kept;
  closed.close = true;
  fake.on("/closed", closed);
  qv::net::set_host_map(fake.host_map());

  // Rounds alternate the two ways and keep the best of each, which tames a busy machine.
  constexpr int kCalls = 1000;
  constexpr int kRounds = 3;
  time_requests("http://crm.taobao.com/kept", 10);  // warm-up
  double reused = 1e9;
  double fresh = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    reused = std::min(reused, time_requests("http://crm.taobao.com/kept", kCalls));
    fresh = std::min(fresh, time_requests("http://crm.taobao.com/closed", kCalls));
  }
  std::printf("web_request x%d, URL only, loopback, best of %d rounds\n", kCalls, kRounds);
  std::printf("  connection reused per thread : %8.1f ms  (%6.1f us/call)\n", reused * 1e3,
              reused * 1e6 / kCalls);
  std::printf("  new connection per call (baseline): %8.1f ms  (%6.1f us/call)\n", fresh * 1e3,
              fresh * 1e6 / kCalls);
  std::printf("  ratio baseline/reused: %.2fx\n", fresh / reused);

  constexpr int kMerges = 100000;
  const std::string jar = marketplace_jar();
  const auto start = Clock::now();
  std::size_t total = 0;
  for (int i = 0; i < kMerges; ++i) {
    std::string existing = jar;
    std::string incoming = "_tb_token_=fresh" + std::to_string(i % 10) + "; isg=deleted; new=1";
    total += qv::net::merge_cookies(existing, incoming).size();
  }
  const double merge_ns = seconds_since(start) * 1e9 / kMerges;
  std::printf("merge_cookies x%d, 40-cookie jar (%zu bytes), 3 incoming\n", kMerges, jar.size());
  std::printf("  %.0f ns/call; baseline %.0f ns/call; ratio %.2fx  (checksum %zu)\n", merge_ns,
              kMergeBaselineNs, kMergeBaselineNs > 0 ? merge_ns / kMergeBaselineNs : 0.0, total);
  return 0;
}
