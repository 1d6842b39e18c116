#include "shop/browser_cookie_mirror.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QPointer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "net/cookie_store.h"

namespace qv::shop {
namespace {

net::Cookie store_cookie(const QNetworkCookie& cookie) {
  net::Cookie converted;
  converted.domain = cookie.domain().toStdString();
  converted.path = cookie.path().isEmpty() ? "/" : cookie.path().toStdString();
  converted.name = cookie.name().toStdString();
  converted.value = cookie.value().toStdString();
  converted.http_only = cookie.isHttpOnly();
  converted.secure = cookie.isSecure();
  converted.expires = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
  return converted;
}

QNetworkCookie browser_cookie(const net::Cookie& cookie) {
  QNetworkCookie converted(QByteArray::fromStdString(cookie.name),
                           QByteArray::fromStdString(cookie.value));
  converted.setDomain(QString::fromStdString(cookie.domain));
  converted.setPath(QString::fromStdString(cookie.path));
  converted.setHttpOnly(cookie.http_only);
  converted.setSecure(cookie.secure);
  if (cookie.expires != 0) {
    converted.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expires));
  }
  return converted;
}

// The address a cookie belongs to; the profile checks cookies against it.
QUrl origin_of(const net::Cookie& cookie) {
  QString host = QString::fromStdString(cookie.domain);
  if (host.startsWith(QLatin1Char('.'))) host.remove(0, 1);
  return QUrl((cookie.secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
              QLatin1Char('/'));
}

}  // namespace

BrowserCookieMirror::BrowserCookieMirror(QWebEngineProfile& profile, QObject* parent)
    : QObject(parent), profile_(profile) {
  QWebEngineCookieStore* browser = profile_.cookieStore();
  for (const net::Cookie& cookie : net::all_cookies()) {
    browser->setCookie(browser_cookie(cookie), origin_of(cookie));
  }
  connect(browser, &QWebEngineCookieStore::cookieAdded, this,
          [](const QNetworkCookie& cookie) { net::add_cookie(store_cookie(cookie)); });
  connect(browser, &QWebEngineCookieStore::cookieRemoved, this,
          [](const QNetworkCookie& cookie) { net::remove_cookie(store_cookie(cookie)); });
  // Responses arrive on request threads: the change is posted to the profile's thread.
  QPointer<BrowserCookieMirror> self(this);
  net::set_cookie_listener([self](const net::Cookie& cookie, bool removed) {
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, cookie, removed] {
          QWebEngineCookieStore* store = self->profile_.cookieStore();
          if (removed) {
            store->deleteCookie(browser_cookie(cookie), origin_of(cookie));
          } else {
            store->setCookie(browser_cookie(cookie), origin_of(cookie));
          }
        },
        Qt::QueuedConnection);
  });
}

BrowserCookieMirror::~BrowserCookieMirror() { net::set_cookie_listener(nullptr); }

}  // namespace qv::shop
