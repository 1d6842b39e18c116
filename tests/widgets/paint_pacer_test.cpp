#include "widgets/paint_pacer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace qv {
namespace {

// A widget that remembers which of its states it painted last.
class StatePainter : public QWidget {
 public:
  using QWidget::QWidget;

  void change_to(int state) {
    state_ = state;
    update();
  }
  // Whether the widget gets painted in its current state while events are processed.
  bool gets_painted() {
    return QTest::qWaitFor([this] { return painted_ == state_; }, 5000);
  }

 protected:
  void paintEvent(QPaintEvent*) override { painted_ = state_; }

 private:
  int state_ = 0;
  int painted_ = -1;
};

TEST(PaintPacer, EveryWidgetsLastChangeOfABurstIsPainted) {
  QWidget window;
  window.resize(200, 100);
  auto* left = new StatePainter(&window);
  left->setGeometry(0, 0, 100, 100);
  auto* right = new StatePainter(&window);
  right->setGeometry(100, 0, 100, 100);
  new PaintPacer(window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // Changes from separate turns of the event loop, as a run's hops make them: most repaints are
  // held and gathered, none may be lost.
  for (int state = 1; state <= 300; ++state) {
    (state % 3 == 0 ? right : left)->change_to(state);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(left->gets_painted());
  EXPECT_TRUE(right->gets_painted());

  // A lone change after a quiet while.
  QTest::qWait(50);
  left->change_to(1000);
  EXPECT_TRUE(left->gets_painted());
}

}  // namespace
}  // namespace qv
