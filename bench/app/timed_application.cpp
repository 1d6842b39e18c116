/*
 * Times the UI thread's work by overriding QApplication::notify. The outermost event on the UI
 * thread is timed and charged to a bucket chosen by its type. An update request nested inside it
 * is timed on its own and charged to painting, and its time is subtracted from the outer event, so
 * no second counts twice.
 */
#include "timed_application.h"

#include <QThread>
#include <chrono>

namespace qv::bench {

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

bool TimedApplication::notify(QObject* receiver, QEvent* event) {
  // Events delivered on other threads pass through untimed.
  if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
  const QEvent::Type type = event->type();
  if (depth_ > 0) {
    // Other nested events stay inside the outer event's time; painting_ stops an update request
    // nested in another from counting twice.
    if (type != QEvent::UpdateRequest || painting_) return QApplication::notify(receiver, event);
    const auto start = std::chrono::steady_clock::now();
    painting_ = true;
    const bool handled = QApplication::notify(receiver, event);
    painting_ = false;
    inner_painting_ += seconds_since(start);
    ++times_.paint_count;
    return handled;
  }
  const auto start = std::chrono::steady_clock::now();
  ++depth_;
  painting_ = type == QEvent::UpdateRequest;
  inner_painting_ = 0;
  const bool handled = QApplication::notify(receiver, event);
  painting_ = false;
  --depth_;
  times_.painting += inner_painting_;
  // Example: a 12 ms timer event that triggered a 5 ms nested repaint adds 5 ms to painting and 7
  // ms to timers.
  const double seconds = seconds_since(start) - inner_painting_;
  switch (type) {
    case QEvent::MetaCall:
      times_.hop_calls += seconds;
      ++times_.hop_call_count;
      break;
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Paint:
      times_.painting += seconds;
      ++times_.paint_count;
      break;
    case QEvent::LayoutRequest:
      times_.layout += seconds;
      break;
    case QEvent::Timer:
      times_.timers += seconds;
      break;
    default:
      times_.other += seconds;
      break;
  }
  return handled;
}

}  // namespace qv::bench
