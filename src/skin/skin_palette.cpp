/*
 * Turns the engine's colours into the look of the whole QApplication. A Theme holds one 0xRRGGBB
 * value per skin role; skin_palette maps most roles straight onto palette roles and derives the
 * bevel shades from the button colour, while skin_style_sheet fills ten colour names into one
 * style sheet. install_application_skin registers apply_theme_to_application as the theme sink, so
 * every theme the engine hands over ends up here. Because the sink can be called off the UI
 * thread, the work is posted to it there.
 */
#include "skin/skin_palette.h"

#include <QApplication>

#include "core/ui_thread.h"

namespace qv::skin {
namespace {

// fromRgb ignores the alpha byte of a QRgb, so the value, which the host masked to 0xRRGGBB with
// alpha 0, still gives an opaque colour.
QColor colour(const Theme& theme, skin_role role) { return QColor::fromRgb(theme.colours[role]); }

// name() gives the "#rrggbb" form that the style sheet expects.
QString name(const Theme& theme, skin_role role) { return colour(theme, role).name(); }

// Halfway between two colours: disabled captions stay readable on either.
QColor halfway(const QColor& a, const QColor& b) {
  // Integer averaging truncates per channel: white 255 over a 0x20 (32) window gives (255 + 32) /
  // 2 = 143, so #8f8f8f.
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

}  // namespace

QPalette skin_palette(const Theme& theme) {
  QPalette palette;
  const QColor button = colour(theme, SKIN_ROLE_BUTTON);
  palette.setColor(QPalette::Window, colour(theme, SKIN_ROLE_WINDOW));
  palette.setColor(QPalette::WindowText, colour(theme, SKIN_ROLE_WINDOW_TEXT));
  palette.setColor(QPalette::Base, colour(theme, SKIN_ROLE_BASE));
  palette.setColor(QPalette::AlternateBase, colour(theme, SKIN_ROLE_ALTERNATE_BASE));
  palette.setColor(QPalette::Text, colour(theme, SKIN_ROLE_TEXT));
  palette.setColor(QPalette::PlaceholderText, colour(theme, SKIN_ROLE_BORDER));
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, colour(theme, SKIN_ROLE_BUTTON_TEXT));
  palette.setColor(QPalette::Highlight, colour(theme, SKIN_ROLE_HIGHLIGHT));
  palette.setColor(QPalette::HighlightedText, colour(theme, SKIN_ROLE_HIGHLIGHTED_TEXT));
  palette.setColor(QPalette::ToolTipBase, colour(theme, SKIN_ROLE_TOOLTIP_BASE));
  palette.setColor(QPalette::ToolTipText, colour(theme, SKIN_ROLE_TOOLTIP_TEXT));
  palette.setColor(QPalette::Link, colour(theme, SKIN_ROLE_LINK));
  // lighter(150) raises the button's brightness by half and darker(130) divides it by 1.3, so
  // Light, Midlight, Button and Mid step from bright to dark for bevels.
  palette.setColor(QPalette::Light, button.lighter(150));
  palette.setColor(QPalette::Midlight, button.lighter(125));
  palette.setColor(QPalette::Mid, button.darker(130));
  palette.setColor(QPalette::Dark, colour(theme, SKIN_ROLE_BORDER));
  palette.setColor(QPalette::Shadow, colour(theme, SKIN_ROLE_BORDER).darker(150));
  // setColor without a group fills every group, so this loop must come after it: it overrides only
  // the Disabled group, with alpha 120 of 255, so disabled text blends into whatever lies under
  // it.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    QColor dimmed = palette.color(role);
    dimmed.setAlpha(120);
    palette.setColor(QPalette::Disabled, role, dimmed);
  }
  return palette;
}

QString skin_style_sheet(const Theme& theme) {
  const QString button = name(theme, SKIN_ROLE_BUTTON);
  const QString border = name(theme, SKIN_ROLE_BORDER);
  const QString accent = name(theme, SKIN_ROLE_ACCENT);
  const QString window = name(theme, SKIN_ROLE_WINDOW);
  const QString window_text = name(theme, SKIN_ROLE_WINDOW_TEXT);
  const QString base = name(theme, SKIN_ROLE_BASE);
  const QString text = name(theme, SKIN_ROLE_TEXT);
  const QString button_text = name(theme, SKIN_ROLE_BUTTON_TEXT);
  const QString hover = colour(theme, SKIN_ROLE_BUTTON).lighter(120).name();
  const QString disabled =
      halfway(colour(theme, SKIN_ROLE_WINDOW_TEXT), colour(theme, SKIN_ROLE_WINDOW)).name();
  // A single multi-argument arg() fills %1 to %10 in one pass: %1 button, %2 button text, %3
  // border, %4 hover, %5 accent, %6 window, %7 disabled, %8 window text, %9 base, %10 text.
  // Chained single arg() calls would not keep %10 apart from %1.
  return QStringLiteral(
             "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
             " padding: 1px 2px; }"
             "QPushButton:hover { background: %4; border-color: %5; }"
             "QPushButton:pressed { background: %3; }"
             "QPushButton:disabled { background: %6; color: %7; border-color: %7; }"
             "QTabWidget::pane { border: 1px solid %3; background: %6; }"
             "QTabBar::tab { background: %3; color: %8; padding: 4px 12px; }"
             "QTabBar::tab:selected { background: %1; border-bottom: 2px solid %5; }"
             "QGroupBox { border: 1px solid %3; margin-top: 8px; color: %8; }"
             "QGroupBox::title { subcontrol-origin: margin; left: 8px; }"
             "QProgressBar { border: 1px solid %3; background: %9; text-align: center; }"
             "QProgressBar::chunk { background: %5; }"
             "QHeaderView::section { background: %1; color: %2; border: 1px solid %3; }"
             "QLineEdit, QTextEdit, QPlainTextEdit, QComboBox { border: 1px solid %3;"
             " background: %9; color: %10; }"
             // The buyer list keeps its sunken frame: dark above and left, light below and right.
             "QTableView { border: 2px inset %3; background: %9; color: %10; }")
      .arg(button, button_text, border, hover, accent, window, disabled, window_text, base, text);
}

namespace {

// qobject_cast gives null when no application exists or it is not a QApplication, for example in a
// console-only process, and the theme is then dropped.
void apply_theme_now(const Theme& theme) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
  QApplication::setPalette(skin_palette(theme));
  app->setStyleSheet(skin_style_sheet(theme));
}

}  // namespace

// The lambda captures the theme by value, so the posted copy outlives the caller's reference.
void apply_theme_to_application(const Theme& theme) {
  if (on_ui_thread()) {
    apply_theme_now(theme);
  } else {
    post_to_ui([theme] { apply_theme_now(theme); });
  }
}

// The sink that was installed before is dropped.
void install_application_skin() { set_theme_sink(apply_theme_to_application); }

}  // namespace qv::skin
