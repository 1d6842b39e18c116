/*
 * Checks that themes reaching the application sink repaint Qt. The first test wraps
 * apply_theme_to_application in a capturing sink, and the second installs it through
 * install_application_skin. Both leave the sink as they found it or empty, so later tests are
 * unaffected.
 */
#include "skin/skin_palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "skin/apply_skin.h"

namespace qv::skin {
namespace {

TEST(SkinPalette, ApplySkinRepaintsTheWholeApplication) {
  Theme last;
  const ThemeSink previous = set_theme_sink([&last](const Theme& theme) {
    last = theme;
    apply_theme_to_application(theme);
  });
  const QColor unskinned = QApplication::palette().color(QPalette::Window);
  SkinEngine engine;
  apply_skin(engine, 30, 50);
  // Restored right after the call, so no later theme reaches the lambda that holds a reference to
  // last.
  set_theme_sink(previous);

  const QColor window = QColor::fromRgb(last.colours[SKIN_ROLE_WINDOW]);
  EXPECT_EQ(last.hue, 30);
  EXPECT_NE(window, unskinned);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), window);
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight),
            QColor::fromRgb(last.colours[SKIN_ROLE_HIGHLIGHT]));
  EXPECT_TRUE(qApp->styleSheet().contains(window.name()));

  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("新版更新"),
                  QStringLiteral("发现有新版软件！"));
  EXPECT_EQ(box.palette().color(QPalette::Window), window) << "message boxes are skinned too";
}

TEST(SkinPalette, InstalledSinkAppliesTheEngineColours) {
  install_application_skin();
  SkinEngine engine;
  apply_skin(engine, -90, 0);
  const QColor after_first = QApplication::palette().color(QPalette::Window);
  // Hues -90 and 90 must give different window colours, showing that the second call replaced the
  // first palette.
  apply_skin(engine, 90, 0);
  EXPECT_NE(QApplication::palette().color(QPalette::Window), after_first);
  set_theme_sink({});
}

}  // namespace
}  // namespace qv::skin
