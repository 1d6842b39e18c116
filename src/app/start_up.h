#pragma once

#include <memory>

#include "app/main_window.h"

namespace qv {

struct UpdateTexts;

// The start-up after the application object and the message boxes exist: the font, the skin, the
// update check against the maker's server, then the main window (not yet shown), which offers to
// take up the unfinished buyer list kept last. Nothing when the user took a newer version and the
// program ends here.
std::unique_ptr<MainWindow> start_up(skin::SkinEngine& skin, UpdateTexts& update_texts,
                                     shop::ShopState& shop, run::RunCounters& counters);

}  // namespace qv
