// The fake marketplace of the end-to-end tests as a stand-alone server, HTTPS-only like the live
// marketplace, for trying the program without the real marketplace (scripts/demo). It writes a
// GBK buyer file of buyers that it knows into the folder it is given, prints what the program
// and its browser need to reach it (the host map with the certificate to trust, the browser's
// flags) as NAME=value lines, and serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/fake_shop.h"
#include "text/charset.h"

namespace {

constexpr int kDistinctBuyers = 48;
constexpr int kAcceptedBetweenChecks = 20;
constexpr int kRequestsBeforeBusy = 10;

// 50 lines: a third without IDs, every tenth buyer unknown to the marketplace, two lines twice.
std::string demo_buyer_file(qv::test::FakeShop& shop) {
  std::string text;
  std::string repeated;
  for (int i = 1; i <= kDistinctBuyers; ++i) {
    const std::string nick = "演示买家" + std::to_string(i) + "号";
    const std::string id = std::to_string(770000 + i);
    if (i % 10 != 0) shop.add_buyer(nick, id);
    const std::string line = (i % 3 == 0 ? nick : nick + " " + id) + "\r\n";
    text += line;
    if (i == 5 || i == 12) repeated += line;
  }
  return qv::text::utf8_to_gbk(text + repeated);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_marketplace_server <folder for the buyer file>\n");
    return 2;
  }
  // Blocked before the server's threads start, so that only sigwait below takes them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  qv::test::FakeShop shop;
  // As the live marketplace meets a busy seller: a check page to pass now and then, and a moment
  // when it is too busy to answer.
  shop.verify_every(kAcceptedBetweenChecks);
  shop.interrupt("/wangwang/updateMemberInfo.do", qv::test::Interruption::TooManyRequests,
                 kRequestsBeforeBusy);
  const std::string buyer_file = std::string(argv[1]) + "/demo_buyers.txt";
  std::ofstream(buyer_file, std::ios::binary) << demo_buyer_file(shop);

  std::printf("QUORVANE_HOST_MAP=%s\n", shop.server().host_map_text().c_str());
  std::printf("QTWEBENGINE_CHROMIUM_FLAGS=%s\n", shop.server().browser_flags().c_str());
  std::printf("DEMO_USER=%s\n", qv::test::FakeShop::kUser);
  std::printf("DEMO_PASSWORD=%s\n", qv::test::FakeShop::kPassword);
  std::printf("DEMO_BUYER_FILE=%s\n", buyer_file.c_str());
  std::printf("DEMO_SHOP=%s\n", qv::test::FakeShop::kShopName);
  std::printf("DEMO_CHECK_EVERY=%d\n", kAcceptedBetweenChecks);
  std::fflush(stdout);

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  return 0;
}
