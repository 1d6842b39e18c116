// A run of 10,000 rows against an instant local marketplace: rows per second, the share of the
// time spent outside the marketplace calls, and the peak memory. Measured once with the store
// (one synchronous write per added buyer) and once without it.
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "bench_line.h"
#include "net/host_map.h"
#include "net/internet_client.h"
#include "run/member_add.h"
#include "run/run_controller.h"
#include "store/store_schema.h"
#include "support/fake_marketplace.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
// Serves as the row count, as the daily allowance given to the controller and as the divisor for
// rows per second. Because the allowance equals the row count, the allowance is as large as the
// whole list.
constexpr int kRows = 10000;

// A RunView that shows nothing and asks nothing, so the timed span holds the controller and the
// marketplace calls rather than drawing. It always gives the same tag text and a pace of 0
// seconds.
class ListView : public qv::run::RunView {
 public:
  void scroll_to_row(int) override {}
  void set_start_caption(const std::string&) override {}
  std::string tag_text() override { return "老客户"; }
  void show_daily_adds(int, int) override {}
  void ask_for_login() override {}
  void ask_for_verification(const std::string&, const std::string&) override {}
  void notify(const std::string&, const std::string&) override {}
  int pace_seconds() override { return 0; }
};

// Each ID is 30000000000 plus the row's 1-based number, so no two rows share an ID. For example, a
// count of 3 gives IDs 30000000001 to 30000000003, with nicks 买家1 to 买家3.
qv::buyers::BuyerRows buyer_rows(int count) {
  qv::buyers::BuyerRows rows;
  for (int i = 1; i <= count; ++i)
    rows.add("买家" + std::to_string(i), std::to_string(30000000000LL + i), {});
  return rows;
}

// The run's time in seconds.
double measure(const char* label, bool with_store) {
  const qv::test::TempFolder temp;
  const std::string& folder = temp.path();
  const std::filesystem::path previous = std::filesystem::current_path();
  // Relative paths written during the run resolve inside the temporary folder; the previous
  // directory is put back after the run.
  std::filesystem::current_path(folder);  // init.init goes here
  // Only the with-store run finds a data.edb with the schema in the folder; the other run's folder
  // has no such file.
  if (with_store) {
    sqlite3* db = nullptr;
    sqlite3_open((folder + "/data.edb").c_str(), &db);
    sqlite3_exec(db, qv::store::kStoreSchema, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  qv::shop::ShopState shop;
  qv::run::RunCounters counters;
  // The token and the selected tag ID are set up front, as a login would set them; the fake
  // marketplace answers by path alone.
  shop.session_token.set("tok");
  shop.selected_tag_id.set("7");
  qv::store::Store store(folder);
  qv::buyers::BuyerList list(&store);
  list.replace(buyer_rows(kRows));
  qv::WorkGate gate;
  ListView view;

  // Time spent inside the marketplace calls, measured around them.
  qv::run::BuyerRequests plain = qv::run::marketplace_requests(shop.session_token, counters);
  // Sums only the time spent in member_add. resolve_buyer_id is passed on unwrapped, so its time
  // counts as outside the marketplace calls.
  Clock::duration inside{};
  qv::run::BuyerRequests timed{
      plain.resolve_buyer_id,
      [&](const qv::run::RunContext& context, const std::string& id, const std::string& tag_id) {
        const auto start = Clock::now();
        qv::run::BuyerOutcome added = plain.member_add(context, id, tag_id);
        inside += Clock::now() - start;
        return added;
      }};
  // The clock also covers the controller's construction and its destruction at the end of the
  // block, since it is read after the block closes.
  const auto start = Clock::now();
  {
    qv::run::RunController runs(shop, counters, store, list, gate, view, timed);
    runs.set_daily_allowance({kRows, [] { return std::chrono::system_clock::now(); }});
    runs.press();
    // Blocks until the worker is done, so the span covers every row.
    runs.wait_for_worker();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double inside_seconds = std::chrono::duration<double>(inside).count();
  std::filesystem::current_path(previous);
  // The outside share is (seconds - inside_seconds) / seconds. For example, 2.0 s in all with 1.5
  // s inside gives 25.0%. Rows per second divides kRows, not the successes, by the time.
  std::printf(
      "%-14s %6d rows added in %6.2f s: %7.0f rows/s, %5.1f%% of the time outside the "
      "marketplace calls\n",
      label, list.counts().successes, seconds, kRows / seconds,
      100.0 * (seconds - inside_seconds) / seconds);
  return seconds;
}

}  // namespace

int main() {
  qv::test::FakeMarketplace marketplace;
  // Both scripted pages share the same response; the tagging page differs only in its body.
  const qv::test::ScriptedResponse added = qv::test::utf8_page("jsonp43({\"code\":1})");
  marketplace.on("/wangwang/updateMemberInfo.do", added);
  qv::test::ScriptedResponse tagged = added;
  tagged.body = "设置成功";
  marketplace.on("/member/resultMessage.htm", tagged);
  // Points the network client's host names and CA file at the fake marketplace, so every request
  // reaches it.
  qv::net::set_host_map(marketplace.host_map());
  qv::net::set_ca_file(marketplace.ca_file());

  const double with_store = measure("with store", true);
  const double without_store = measure("without store", false);
  qv::bench::print_line("run of 10000 rows with store (baseline: without store)", with_store, "s",
                        without_store);
  // On Linux ru_maxrss is in kilobytes, hence the division by 1024. It is the process's peak over
  // both runs, not over either one alone.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of the process: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
