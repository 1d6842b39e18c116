#include "text/web_link.h"

#include <QUrl>

namespace qv::text {

bool is_web_link(std::string_view url) {
  // Spaces, braces and other odd characters are escaped, not refused, as the link opener does.
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                    QUrl::TolerantMode);
  const QString scheme = parsed.scheme();
  return parsed.isValid() &&
         (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
         !parsed.host().isEmpty();
}

}  // namespace qv::text
