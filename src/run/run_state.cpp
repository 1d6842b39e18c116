#include "run/run_state.h"

#include "core/ui_thread.h"

namespace qv::run {

void show_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) {
  // Without an application the call runs at once, on the worker, and Stop may come from any
  // thread: the run's mutex then keeps the two apart.
  if (!has_ui_thread()) {
    while_running(*run, call);
    return;
  }
  post_to_ui([run, call = std::move(call)] {
    if (!run->over) call();
  });
}

bool ask_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) {
  if (on_ui_thread()) {
    if (!while_running(*run, [] {})) return false;
    call();
    return while_running(*run, [] {});
  }
  auto done = std::make_shared<bool>(false);
  post_to_ui([run, done, call = std::move(call)] {
    if (while_running(*run, [] {})) call();
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      *done = true;
    }
    run->changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(run->mutex);
  run->changed.wait(lock, [&] { return *done || run->over; });
  return !run->over;
}

bool while_running(Run& run, const std::function<void()>& call) {
  std::lock_guard<std::mutex> lock(run.mutex);
  if (run.over) return false;
  call();
  return true;
}

bool end_run_locked(Run& run) {
  if (run.over) return false;
  run.over = true;
  run.cancel.cancel();
  run.changed.notify_all();
  return true;
}

}  // namespace qv::run
