#include <QApplication>

#include "app/start_up.h"
#include "core/session_state.h"
#include "widgets/qt_message_boxes.h"

int main(int argc, char* argv[]) {
  // The shop login window's browser needs contexts shared before the application starts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  qv::SessionState state;
  qv::install_qt_message_boxes();
  std::unique_ptr<qv::MainWindow> window = qv::start_up(state);
  if (!window) return 0;
  window->show();
  return QApplication::exec();
}
