#include <QApplication>

#include "app/apply_skin.h"
#include "app/links.h"
#include "app/main_window.h"
#include "app/qt_message_boxes.h"
#include "app/session_state.h"
#include "app/skin_palette.h"
#include "app/update_check.h"
#include "net/fetch_page.h"

int main(int argc, char* argv[]) {
  // The shop login window's browser needs contexts shared before the application starts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  qv::SessionState state;
  qv::install_qt_message_boxes();
  qv::skin::install_application_skin();
  // The update check's own messages are drawn with the skin too.
  qv::skin::apply_skin(state, 30, 50);
  if (qv::check_for_update(state, qv::net::fetch_page, qv::open_link) == qv::StartUp::Quit) {
    return 0;
  }
  qv::MainWindow window(state);
  window.show();
  return QApplication::exec();
}
