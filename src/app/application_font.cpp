#include "app/application_font.h"

#include <QApplication>
#include <QFont>

namespace qv {

void use_application_font() {
  // The window's layout gives every control its size in pixels for a CJK font whose full-width
  // characters are 10 pixels wide: at that size every caption fits its control.
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(10);
  QApplication::setFont(font);
}

}  // namespace qv
