#pragma once

#include <QApplication>
#include <cstdint>

// The application object of a bench that drives the main window: a QApplication that times the
// UI thread's work by the kind of event it handles. Each outermost event counts once, except that
// an update request handled inside another event (a repaint held for a frame and sent by a timer)
// counts as painting.
namespace qv::bench {

struct UiThreadTimes {
  double hop_calls = 0;  // calls queued by other threads (a run's UI-thread hops)
  double painting = 0;   // update requests and paints
  double layout = 0;     // layout requests
  double timers = 0;
  double other = 0;
  std::int64_t hop_call_count = 0;
  std::int64_t paint_count = 0;
};

class TimedApplication : public QApplication {
 public:
  TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

  bool notify(QObject* receiver, QEvent* event) override;
  UiThreadTimes times() const { return times_; }
  void reset_times() { times_ = {}; }

 private:
  UiThreadTimes times_;
  int depth_ = 0;              // events being handled on the UI thread
  bool painting_ = false;      // an update request is being handled
  double inner_painting_ = 0;  // update requests handled inside the outermost event
};

}  // namespace qv::bench
