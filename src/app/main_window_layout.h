#pragma once

#include <QString>
#include <string_view>

class QWidget;

namespace qv {

// Creates the main window's tab control, pages and controls, each with its object name, place,
// size and caption. The window finds them again by name.
void build_main_window_controls(QWidget& window);

// A UTF-8 text with "\r\n" line ends as the widgets show it: plain line breaks.
inline QString display_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace qv
