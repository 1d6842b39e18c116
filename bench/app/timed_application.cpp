#include "timed_application.h"

#include <QThread>
#include <chrono>

namespace qv::bench {

bool TimedApplication::notify(QObject* receiver, QEvent* event) {
  if (depth_ > 0 || QThread::currentThread() != thread()) {
    return QApplication::notify(receiver, event);
  }
  const QEvent::Type type = event->type();
  const auto start = std::chrono::steady_clock::now();
  ++depth_;
  const bool handled = QApplication::notify(receiver, event);
  --depth_;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
