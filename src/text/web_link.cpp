#include "text/web_link.h"

#include <QUrl>

namespace qv {

bool is_web_link(std::string_view url) {
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                    QUrl::StrictMode);
  const QString scheme = parsed.scheme();
  return parsed.isValid() &&
         (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
         !parsed.host().isEmpty();
}

}  // namespace qv
