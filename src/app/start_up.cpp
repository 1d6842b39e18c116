#include "app/start_up.h"

#include <QApplication>
#include <cstdlib>

#include "app/application_font.h"
#include "app/single_instance.h"
#include "app/update_check.h"
#include "shop/qt_keyring.h"
#include "skin/apply_skin.h"
#include "skin/skin_palette.h"
#include "store/store_location.h"
#include "widgets/links.h"

namespace qv {
namespace {

// The empty store installed with the program, for a user's first start.
std::string shipped_empty_store(const std::string& own_folder) {
  return own_folder + "/../share/quorvane/data.edb";
}

// The window comes to the front with what waits for the seller above it: a message box, the
// shop's login or check page.
void bring_to_front(QWidget& window) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other != &window && other->isVisible()) other->raise();
  }
  if (QWidget* modal = QApplication::activeModalWidget()) modal->activateWindow();
}

}  // namespace

std::unique_ptr<MainWindow> start_up(skin::SkinEngine& skin, UpdateTexts& update_texts,
                                     shop::ShopState& shop, run::RunCounters& counters) {
  const std::string own_folder = QCoreApplication::applicationDirPath().toStdString();
  const std::string store_folder =
      store::store_folder(own_folder, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (store_folder != own_folder) {
    // Where it cannot be made, the first run reports the store missing.
    store::provide_store(store_folder, shipped_empty_store(own_folder));
  }
  auto instance = std::make_unique<SingleInstance>(QString::fromStdString(store_folder));
  if (!instance->first()) {
    instance->ask_first_to_show();
    return nullptr;
  }
  use_application_font();
  skin::install_application_skin();
  // The update check's own messages are drawn with the skin too.
  skin::apply_skin(skin, 30, 50);
  if (check_for_update(update_texts, update_check_fetch(), open_link) == StartUp::Quit) {
    return nullptr;
  }
  auto window = std::make_unique<MainWindow>(skin, update_texts, shop, counters, store_folder,
                                             std::make_unique<shop::QtKeyring>());
  // The window holds the store from now on, and with it the claim to it.
  MainWindow* shown = window.get();
  QObject::connect(instance.get(), &SingleInstance::show_requested, shown,
                   [shown] { bring_to_front(*shown); });
  instance.release()->setParent(shown);
  window->keep_run_log_in_file();
  window->offer_unfinished_list();
  return window;
}

}  // namespace qv
