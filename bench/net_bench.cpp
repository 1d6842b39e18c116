// Speed of the web layer: web_request over https on loopback, as the marketplace is reached, with
// the thread's connection reused against a new connection per call (what one handle set and a TLS
// handshake per call cost), and merge_cookies on a realistic
// marketplace jar against the same merge written the plain way (std::string items), run on the
// same jars after checking that both give the same text. Prints each figure beside its baseline
// with the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_line.h"
#include "net/cookies.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "net/web_request.h"
#include "support/fake_marketplace.h"

namespace {

using Clock = std::chrono::steady_clock;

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

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      items.push_back(text.substr(start));
      break;
    }
    items.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  return items;
}

std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += "; ";
    text += items[i];
  }
  return text;
}

// merge_cookies written the plain way: the jars without spaces split into strings, every name
// compared with the names kept so far, the items joined, split again at "; " and compared with
// the items kept so far.
std::string plain_merge(std::string& existing, std::string& incoming) {
  existing.erase(std::remove(existing.begin(), existing.end(), ' '), existing.end());
  incoming.erase(std::remove(incoming.begin(), incoming.end(), ' '), incoming.end());
  auto name_of = [](const std::string& item) { return item.substr(0, item.find('=')); };
  std::vector<std::string> merged = split(incoming, ";");
  std::vector<std::string> names;
  for (const std::string& item : merged) names.push_back(name_of(item));
  for (const std::string& item : split(existing, ";")) {
    const std::string name = name_of(item);
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
    merged.push_back(item);
  }
  std::vector<std::string> kept;
  for (const std::string& item : merged) {
    const std::string mark = "=deleted";
    const bool deleted = item.size() >= mark.size() &&
                         item.compare(item.size() - mark.size(), mark.size(), mark) == 0;
    if (!deleted) kept.push_back(item);
  }
  std::vector<std::string> unique;
  for (const std::string& item : split(join(kept), "; ")) {
    if (std::find(unique.begin(), unique.end(), item) == unique.end()) unique.push_back(item);
  }
  existing = join(unique);
  return existing;
}

std::string incoming_cookies(int call) {
  return "_tb_token_=fresh" + std::to_string(call % 10) + "; isg=deleted; new=1";
}

using Merge = std::string (*)(std::string&, std::string&);

// Nanoseconds per call, merging a fresh copy of the jar each time; `total` adds the results' sizes.
double time_merges(Merge merge, const std::string& jar, int calls, std::size_t& total) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) {
    std::string existing = jar;
    std::string incoming = incoming_cookies(i);
    total += merge(existing, incoming).size();
  }
  return seconds_since(start) * 1e9 / calls;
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
  qv::net::set_ca_file(fake.ca_file());

  // Rounds alternate the two ways and keep the best of each, which tames a busy machine.
  constexpr int kCalls = 1000;
  constexpr int kRounds = 3;
  time_requests("https://crm.taobao.com/kept", 10);  // warm-up
  double reused = 1e9;
  double fresh = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    reused = std::min(reused, time_requests("https://crm.taobao.com/kept", kCalls));
    fresh = std::min(fresh, time_requests("https://crm.taobao.com/closed", kCalls));
  }
  std::printf("web_request x%d, URL only, https on loopback, best of %d rounds\n", kCalls, kRounds);
  std::printf("  connection reused per thread : %8.1f ms  (%6.1f us/call)\n", reused * 1e3,
              reused * 1e6 / kCalls);
  std::printf("  new connection per call (baseline): %8.1f ms  (%6.1f us/call)\n", fresh * 1e3,
              fresh * 1e6 / kCalls);
  std::printf("  ratio baseline/reused: %.2fx\n", fresh / reused);
  qv::bench::print_line("web_request x1000, reused connection (baseline: new each call)",
                        reused * 1e3, "ms", fresh * 1e3);

  constexpr int kMerges = 100000;
  const std::string jar = marketplace_jar();
  for (int i = 0; i < 10; ++i) {
    std::string existing = jar;
    std::string incoming = incoming_cookies(i);
    std::string plain_existing = jar;
    std::string plain_incoming = incoming_cookies(i);
    if (qv::net::merge_cookies(existing, incoming) != plain_merge(plain_existing, plain_incoming)) {
      std::fprintf(stderr, "merge_cookies and the plain merge differ on incoming %d\n", i);
      return 1;
    }
  }
  // Rounds alternate the two merges and keep the best of each.
  double merge_ns = 1e12;
  double plain_ns = 1e12;
  std::size_t merge_total = 0;
  std::size_t plain_total = 0;
  for (int round = 0; round < kRounds; ++round) {
    merge_ns = std::min(merge_ns, time_merges(qv::net::merge_cookies, jar, kMerges, merge_total));
    plain_ns = std::min(plain_ns, time_merges(plain_merge, jar, kMerges, plain_total));
  }
  std::printf("merge_cookies x%d, 40-cookie jar (%zu bytes), 3 incoming, best of %d rounds\n",
              kMerges, jar.size(), kRounds);
  std::printf(
      "  merge_cookies: %.0f ns/call; plain std::string merge (baseline): %.0f ns/call; "
      "ratio %.2fx  (same results; checksums %zu, %zu)\n",
      merge_ns, plain_ns, plain_ns / merge_ns, merge_total, plain_total);
  qv::bench::print_line("merge_cookies, 40-cookie jar (baseline: plain std::string merge)",
                        merge_ns, "ns", plain_ns);
  return 0;
}
