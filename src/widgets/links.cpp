#include "widgets/links.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv {

void open_link(const std::string& link) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
}

}  // namespace qv
