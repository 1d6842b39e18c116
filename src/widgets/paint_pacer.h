#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace qv {

// Holds a top-level window's repaints to one per frame (16 ms). Qt repaints what changed at the
// next turn of the event loop; a run's worker changes the window many times a frame, each change
// on a UI-thread hop of its own, and would otherwise have the window repainted after every hop.
// A change still shows within a frame, and the window's widgets keep their state at once.
class PaintPacer : public QObject {
 public:
  explicit PaintPacer(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void repaint_held();

  QWidget& window_;
  QElapsedTimer since_repaint_;
  QTimer held_;
  bool repainting_held_ = false;
};

}  // namespace qv
