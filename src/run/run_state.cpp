#include "run/run_state.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qv::run {

bool on_ui(const std::shared_ptr<Run>& run, std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    return while_running(*run, call);
  }
  auto done = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      app,
      [run, done, call = std::move(call)] {
        {
          std::lock_guard<std::mutex> lock(run->mutex);
          if (!run->over) call();
          *done = true;
        }
        run->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(run->mutex);
  run->changed.wait(lock, [&] { return *done || run->over; });
  return !run->over;
}

bool on_ui_unlocked(const std::shared_ptr<Run>& run, std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    if (!while_running(*run, [] {})) return false;
    call();
    return while_running(*run, [] {});
  }
  auto done = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      app,
      [run, done, call = std::move(call)] {
        if (while_running(*run, [] {})) call();
        {
          std::lock_guard<std::mutex> lock(run->mutex);
          *done = true;
        }
        run->changed.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(run->mutex);
  run->changed.wait(lock, [&] { return *done || run->over; });
  return !run->over;
}

void post_to_ui(std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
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
