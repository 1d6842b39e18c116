#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/update_texts.h"
#include "run/run_counters.h"
#include "shop/shop_state.h"
#include "skin/skin_engine.h"
#include "support/fake_marketplace.h"
#include "support/message_recorder.h"

// The program's main window as main() makes it (start_up: font, skin, update check, window),
// shown on its tagging page, against a local fake marketplace in this process that answers the
// update check and a run's two requests per buyer (member update, tag assignment), after a set
// delay. The shop counts as recognised and a tag as chosen; buyers come in through 导入买家, and a
// run is started with 开始添加 and followed to its end by a 10 ms timer on the UI thread. Needs the
// QApplication, and runs from a ProgramFolder (the window's store lies beside the program).
namespace qv::bench {

class WindowDriver {
 public:
  WindowDriver();

  MainWindow& window() { return *window_; }
  // The texts of the message boxes shown so far (each answered at once).
  std::vector<std::string> messages() const;

  void set_answer_delay(std::chrono::milliseconds delay);
  // Imports `rows` buyers with their IDs through the import button, replacing the list; the 10 ms
  // timer's longest lateness meanwhile.
  double import_buyers(int rows);

  struct Run {
    double seconds = 0;  // from the click to the caption 开始添加 again
    int successes = 0;   // as the window shows them
    double longest_timer_lateness_ms = 0;
  };
  // One run under the tag, to its end, or stopped with 停止 once `added` buyers show as added.
  Run run(const std::string& tag_id, int added = 0);
  // The 10 ms timer's longest lateness over this time with nothing under way.
  double idle_timer_lateness_ms(std::chrono::milliseconds duration);

 private:
  // Runs the event loop with a 10 ms timer until `done` says so; the timer's longest lateness.
  double follow(const std::function<bool()>& done);

  test::FakeMarketplace marketplace_;
  test::MessageRecorder messages_;
  skin::SkinEngine skin_;
  UpdateTexts update_texts_;
  shop::ShopState shop_;
  run::RunCounters counters_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace qv::bench
