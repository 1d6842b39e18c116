#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "buyers/buyer_list.h"
#include "core/work_gate.h"
#include "run/buyer_requests.h"
#include "run/marketplace_day.h"
#include "run/run_counters.h"
#include "run/run_view.h"
#include "shop/shop_state.h"
#include "store/store.h"

// The tagging run behind 按钮_开始: one worker thread walks the buyer list, looks every buyer up
// in the de-duplication store under the shop and the tag, adds and tags the new ones and shows
// each row's outcome.
//
// Stop is immediate for the user: the caption flips, the request in flight is aborted, and the
// abandoned worker writes no further row, counter, log line or message. A buyer whose tag the
// marketplace confirmed is remembered all the same; the worker closes the store as it goes. A new
// run's worker first waits for the previous one to be gone, so two runs never overlap.
//
// Only a buyer's own failure (no ID, refused for that buyer) marks its row "添加失败"; a buyer
// that met no answer, the daily allowance or an expired login stays unhandled, with its reason,
// for the next run. The run counts the shop's adds per marketplace day in the store and waits,
// before the count passes the allowance (or when the marketplace names its daily limit), for
// the next day, then goes on by itself. An expired login pauses the run on its buyer until the
// shop check recognises the same shop again. A verification pauses it on its buyer until the
// seller has passed the check page in the browser (the third in a row ends the run); a busy
// marketplace makes it wait (Retry-After, else 60 s growing to 10 min) and send the buyer again.
// Either doubles the pace between buyers for the rest of the run. Stop ends every wait at once.
//
// The worker reads its rows from the buyer list and writes each row's result there once (the list
// keeps it in the store: a confirmed buyer's result in the transaction that remembers the buyer).
// Everything else it shows it posts to the UI thread, and it never waits for the UI thread except
// for a message box: a box at the start of a run is given up when the run is stopped, and the run
// ends (caption, store, work gate) before the box of the failure limit or of a failed store is
// shown.
//
//   RunController runs(shop, counters, store, list, gate, window,
//                      marketplace_requests(shop.session_token, counters));
//   connect(start_button, &QPushButton::clicked, [&] { runs.press(); });
//   // closeEvent: runs.shutdown();
namespace qv::run {

struct Run;

// The marketplace's daily allowance of member updates per shop, and the clock that tells its day.
struct DailyAllowance {
  int adds = 5000;
  Clock now = [] { return std::chrono::system_clock::now(); };
};

class RunController {
 public:
  RunController(const shop::ShopState& shop, RunCounters& counters, store::Store& store,
                buyers::BuyerList& list, WorkGate& gate, RunView& view, BuyerRequests requests);
  ~RunController();  // shutdown()
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // The click of 按钮_开始, on the UI thread: starts a run after the token and tag checks, or
  // stops the run under way.
  void press();
  // Stops a run under way and waits for its worker (the main window is closing).
  void shutdown();
  bool running() const;
  // The shop check recognised `shop` (its tags and token read afresh): a run paused on an expired
  // login goes on, or stops when it is another shop. UI thread.
  void shop_recognised(const std::string& shop);
  // The seller passed the check page that the paused run showed: the run sends its buyer again.
  // UI thread.
  void verification_passed();
  // Used by the runs that start afterwards.
  void set_daily_allowance(DailyAllowance allowance);
  // Waits until the latest run's worker is gone (the run ends by itself or is stopped); false when
  // there was no worker to wait for.
  bool wait_for_worker();

 private:
  void start();
  void stop();
  void run_loop(const std::shared_ptr<Run>& run, const std::string& shop,
                const DailyAllowance& allowance, int pace_seconds);
  // Ends the run from its worker as Stop does, on the UI thread, unless it was stopped first: the
  // closing line, the caption, the work gate, then the message (text and title) if any.
  void finish(const std::shared_ptr<Run>& run, const std::string& closing_line,
              const std::string& text = {}, const std::string& title = {});

  struct RunScope;
  // Waits for the next marketplace day; false when the run was stopped meanwhile.
  bool wait_for_next_day(RunScope& scope, int from_index, const std::string& why);
  // Pauses until the seller logs in again; false when the run stopped or another shop came.
  bool wait_for_login(RunScope& scope);
  // Shows the check page and waits until the seller passed it; false when the run stopped, or
  // when it was the third verification in a row (the run then ends with a message).
  bool wait_for_verification(RunScope& scope, const std::string& check_url);
  // Waits as long as the busy marketplace asks, counting down in the run log; false when stopped.
  bool wait_while_busy(RunScope& scope, int retry_after_seconds);
  // Waits until `deadline` on the run's clock, calling `tick` with the seconds left as it goes;
  // false when the run stopped meanwhile.
  bool wait_until(RunScope& scope, std::chrono::system_clock::time_point deadline,
                  const std::function<void(long seconds_left)>& tick = {});
  // Doubles the pace between buyers for the rest of the run (at least 1 s, at most 60 s).
  void slow_down(RunScope& scope);
  // The day's count, read again when the marketplace day has changed.
  int adds_today(RunScope& scope);

  // Posts the call to the UI thread, where it runs unless shutdown() came first.
  void post_unless_shut(std::function<void()> call);

  const shop::ShopState& shop_;
  RunCounters& counters_;
  store::Store& store_;
  buyers::BuyerList& list_;
  WorkGate& gate_;
  RunView& view_;
  BuyerRequests requests_;
  DailyAllowance allowance_;
  std::shared_ptr<Run> current_;  // the latest run; replaced on the UI thread only
  std::thread worker_;            // the latest run's worker
  // Cleared by shutdown(), on the UI thread: what a run posts is then dropped.
  std::shared_ptr<bool> window_open_ = std::make_shared<bool>(true);
};

}  // namespace qv::run
