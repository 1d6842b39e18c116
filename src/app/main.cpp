/*
 * Sets up the Qt application and its desktop identity, then makes the skin, update texts, shop
 * state and run counters that live until main returns. start_up receives them and builds the main
 * window; a null window ends the program with 0 before the event loop starts.
 */
#include <QApplication>

#include "app/desktop_entry.h"
#include "app/start_up.h"
#include "app/update_texts.h"
#include "run/run_counters.h"
#include "shop/shop_state.h"
#include "skin/skin_engine.h"
#include "widgets/qt_message_boxes.h"

int main(int argc, char* argv[]) {
  // The shop login window's browser needs contexts shared before the application starts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(qv::kDesktopId));
  qv::skin::SkinEngine skin;
  qv::UpdateTexts update_texts;
  qv::shop::ShopState shop;
  qv::run::RunCounters counters;
  qv::install_qt_message_boxes();
  std::unique_ptr<qv::MainWindow> window = qv::start_up(skin, update_texts, shop, counters);
  if (!window) return 0;
  window->show();
  return QApplication::exec();
}
