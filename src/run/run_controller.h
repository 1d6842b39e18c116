#pragma once

#include <memory>

#include "core/session_state.h"
#include "core/work_gate.h"
#include "run/buyer_requests.h"
#include "run/dedup_store.h"
#include "run/run_view.h"

// The tagging run behind 按钮_开始: one worker thread walks the buyer list, looks every buyer up
// in the de-duplication store, adds and tags the new ones and shows each row's outcome.
//
// Stop is immediate for the user: the caption flips, the request in flight is aborted, the store
// is closed, and the abandoned worker writes no further row, counter or log line. A new run's
// worker first waits for the previous one to be gone, so two runs never overlap.
//
//   RunController runs(state, store, gate, window, marketplace_requests(state));
//   connect(start_button, &QPushButton::clicked, [&] { runs.press(); });
//   // closeEvent: runs.shutdown();
namespace qv::run {

struct Run;

class RunController {
 public:
  RunController(SessionState& state, DedupStore& store, WorkGate& gate, RunView& view,
                BuyerRequests requests);
  ~RunController();  // shutdown()
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // The click of 按钮_开始, on the UI thread: starts a run after the token and tag checks, or
  // stops the run under way.
  void press();
  // Stops a run under way and waits for its worker (the main window is closing).
  void shutdown();
  bool running() const;

 private:
  void start();
  void stop();
  void run_loop(const std::shared_ptr<Run>& run);

  SessionState& state_;
  DedupStore& store_;
  WorkGate& gate_;
  RunView& view_;
  BuyerRequests requests_;
  std::shared_ptr<Run> current_;  // the latest run; replaced on the UI thread only
};

}  // namespace qv::run
