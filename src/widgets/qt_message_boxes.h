#pragma once

namespace qv {

// Routes message_box() to application-modal QMessageBoxes shown on the UI thread.
void install_qt_message_boxes();

}  // namespace qv
