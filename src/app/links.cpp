/*
 * Accepts a link only when it parses strictly as a URL with a host and an http or https scheme,
 * matched without regard to case, and passes links to the desktop's URL handler.
 */
#include "app/links.h"

#include <QDesktopServices>
#include <QUrl>

namespace qv {

bool is_web_address(const std::string& link) {
  QUrl url(QString::fromStdString(link), QUrl::StrictMode);
  QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
         !url.host().isEmpty();
}

void open_link(const std::string& link) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(link)));
}

}  // namespace qv
