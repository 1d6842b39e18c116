#include "app/start_up.h"

#include "app/application_font.h"
#include "app/update_check.h"
#include "shop/qt_keyring.h"
#include "skin/apply_skin.h"
#include "skin/skin_palette.h"
#include "widgets/links.h"

namespace qv {

std::unique_ptr<MainWindow> start_up(skin::SkinEngine& skin, UpdateTexts& update_texts,
                                     shop::ShopState& shop, run::RunCounters& counters) {
  use_application_font();
  skin::install_application_skin();
  // The update check's own messages are drawn with the skin too.
  skin::apply_skin(skin, 30, 50);
  if (check_for_update(update_texts, update_check_fetch(), open_link) == StartUp::Quit) {
    return nullptr;
  }
  auto window = std::make_unique<MainWindow>(skin, update_texts, shop, counters,
                                             std::make_unique<shop::QtKeyring>());
  window->keep_run_log_in_file();
  window->offer_unfinished_list();
  return window;
}

}  // namespace qv
