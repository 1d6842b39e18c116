#include <QApplication>

#include "app/main_window.h"
#include "app/qt_message_boxes.h"
#include "app/session_state.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  qv::SessionState state;
  qv::install_qt_message_boxes();
  qv::MainWindow window(state);
  window.show();
  return QApplication::exec();
}
