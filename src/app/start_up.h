#pragma once

#include <memory>

#include "app/main_window.h"

namespace qv {

struct UpdateTexts;

// The start-up after the application object and the message boxes exist: the store's place (the
// user's own store made on the first start), the claim to it, the font, the skin, the update
// check against the maker's server, then the main window (not yet shown), which offers to take up
// the unfinished buyer list kept last. Nothing when another program holds the store (it is asked
// to show its window) or the user took a newer version: the program ends here.
std::unique_ptr<MainWindow> start_up(skin::SkinEngine& skin, UpdateTexts& update_texts,
                                     shop::ShopState& shop, run::RunCounters& counters);

}  // namespace qv
