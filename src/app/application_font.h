#pragma once

namespace qv {

// Makes the application draw with the font that the window layout was drawn for. Call once after
// the QApplication exists and before the first window is made.
void use_application_font();

}  // namespace qv
