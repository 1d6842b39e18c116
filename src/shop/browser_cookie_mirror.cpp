#include "shop/browser_cookie_mirror.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QPointer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "core/ui_thread.h"
#include "net/cookie_store.h"

namespace qv::shop {
namespace {

bool is_host_only(const net::Cookie& cookie) {
  return !cookie.domain.empty() && cookie.domain.front() != '.';
}

// The profile names a host-only cookie by its bare host and a domain cookie with a leading dot,
// as the store does.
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

// A cookie given a domain becomes a cookie of the whole domain in the profile; a host-only one
// therefore goes without, and the origin it is set for names its host.
QNetworkCookie browser_cookie(const net::Cookie& cookie) {
  QNetworkCookie converted(QByteArray::fromStdString(cookie.name),
                           QByteArray::fromStdString(cookie.value));
  if (!is_host_only(cookie)) converted.setDomain(QString::fromStdString(cookie.domain));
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

bool store_holds(const net::Cookie& cookie) {
  for (const net::Cookie& held : net::all_cookies()) {
    if (held.domain == cookie.domain && held.path == cookie.path && held.name == cookie.name &&
        held.value == cookie.value) {
      return true;
    }
  }
  return false;
}

}  // namespace

BrowserCookieMirror::BrowserCookieMirror(QWebEngineProfile& profile, QObject* parent)
    : QObject(parent), profile_(profile) {
  for (const net::Cookie& cookie : net::all_cookies()) write_to_profile(cookie, false);
  QWebEngineCookieStore* browser = profile_.cookieStore();
  connect(browser, &QWebEngineCookieStore::cookieAdded, this, &BrowserCookieMirror::profile_added);
  connect(browser, &QWebEngineCookieStore::cookieRemoved, this,
          &BrowserCookieMirror::profile_removed);
  // Responses arrive on request threads: the change is posted to the profile's thread.
  QPointer<BrowserCookieMirror> self(this);
  net::set_cookie_listener([self](const net::Cookie& cookie, bool removed) {
    post_to_ui([self, cookie, removed] {
      if (self) self->write_to_profile(cookie, removed);
    });
  });
}

BrowserCookieMirror::~BrowserCookieMirror() { net::set_cookie_listener(nullptr); }

void BrowserCookieMirror::write_to_profile(const net::Cookie& cookie, bool removed) {
  QWebEngineCookieStore* store = profile_.cookieStore();
  if (removed) {
    store->deleteCookie(browser_cookie(cookie), origin_of(cookie));
    return;
  }
  written_.insert({cookie.domain, cookie.path, cookie.name, cookie.value});
  store->setCookie(browser_cookie(cookie), origin_of(cookie));
}

void BrowserCookieMirror::profile_added(const QNetworkCookie& cookie) {
  const net::Cookie added = store_cookie(cookie);
  const auto echo = written_.find({added.domain, added.path, added.name, added.value});
  if (echo != written_.end()) {
    written_.erase(echo);
    return;
  }
  net::add_cookie(added);
}

void BrowserCookieMirror::profile_removed(const QNetworkCookie& cookie) {
  const net::Cookie removed = store_cookie(cookie);
  // While a value written here is on its way, the profile's removals of that cookie are the
  // overwrite it makes (an equal value included): the store already holds the newer one.
  const auto written = written_.lower_bound({removed.domain, removed.path, removed.name, {}});
  const bool writing = written != written_.end() && std::get<0>(*written) == removed.domain &&
                       std::get<1>(*written) == removed.path &&
                       std::get<2>(*written) == removed.name;
  if (!writing && store_holds(removed)) net::remove_cookie(removed);
}

}  // namespace qv::shop
