#pragma once

class QWidget;

namespace qv {

// Creates the main window's tab control, pages and controls, each with its object name, place,
// size and caption. The window finds them again by name.
void build_main_window_controls(QWidget& window);

}  // namespace qv
