#pragma once

#include <QPalette>
#include <QString>

#include "skin/skin_host.h"

// Draws the whole application with the engine's colours: the palette and a style sheet for every
// widget, message boxes included.
namespace qv::skin {

QPalette skin_palette(const Theme& theme);
QString skin_style_sheet(const Theme& theme);

// Sets both on the running QApplication.
void apply_theme_to_application(const Theme& theme);

// Makes the engine's colours reach the application: call once after the QApplication exists and
// before the first apply_skin.
void install_application_skin();

}  // namespace qv::skin
