/*
 * Filters the window's UpdateRequest events so that at most about one repaint passes per frame. A
 * request 16 ms or more after the last repaint passes at once when no timer is waiting. An earlier
 * request is swallowed, and a single-shot timer is set for the rest of the frame; e.g. 5 ms after
 * a repaint, the timer is set for 11 ms. On timeout, one UpdateRequest is sent, and the filter
 * lets it through because repainting_held_ is set.
 */
#include "widgets/paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace qv {
namespace {

constexpr qint64 kFrameMs = 16;

}  // namespace

PaintPacer::PaintPacer(QWidget& window) : QObject(&window), window_(window) {
  held_.setSingleShot(true);
  held_.setTimerType(Qt::PreciseTimer);
  connect(&held_, &QTimer::timeout, this, &PaintPacer::repaint_held);
  since_repaint_.start();
  window_.installEventFilter(this);
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || event->type() != QEvent::UpdateRequest || repainting_held_) {
    return false;
  }
  const qint64 elapsed = since_repaint_.elapsed();
  if (elapsed >= kFrameMs && !held_.isActive()) {
    since_repaint_.restart();
    return false;
  }
  // Qt asks for no other repaint of the window until this one is done: the changes gather.
  if (!held_.isActive()) held_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - elapsed)));
  return true;
}

void PaintPacer::repaint_held() {
  since_repaint_.restart();
  repainting_held_ = true;
  QEvent update(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(&window_, &update);
  repainting_held_ = false;
}

}  // namespace qv
