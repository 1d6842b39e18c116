#pragma once

#include <QObject>
#include <set>
#include <string>
#include <tuple>

class QNetworkCookie;
class QWebEngineProfile;

namespace qv::net {
struct Cookie;
}

namespace qv::shop {

// Keeps the browser profile's cookies and the program's cookie store equal: every cookie that the
// profile adds or removes, HttpOnly ones included, is written to the store, and every cookie that
// a response of the program's own requests sets or removes is written to the profile. So the
// program's requests carry the seller's browser login.
//
// The profile reports an overwrite as the old cookie removed, then the new one added, and it
// reports the cookies the mirror writes to it as well. Those reports arrive later, when the store
// may already hold a newer value; so a removal reaches the store only while the store still holds
// the removed value and no value of that cookie is on its way to the profile, and the report of a
// value the mirror wrote itself is not written back.
class BrowserCookieMirror : public QObject {
  Q_OBJECT

 public:
  // Copies the store's cookies into the profile, then mirrors both ways while it lives.
  BrowserCookieMirror(QWebEngineProfile& profile, QObject* parent);
  ~BrowserCookieMirror() override;

 private:
  // Domain, path, name and value of a cookie.
  using CookieValue = std::tuple<std::string, std::string, std::string, std::string>;

  void write_to_profile(const net::Cookie& cookie, bool removed);
  void profile_added(const QNetworkCookie& cookie);
  void profile_removed(const QNetworkCookie& cookie);

  QWebEngineProfile& profile_;
  // Values written to the profile whose report has not come back yet.
  std::multiset<CookieValue> written_;
};

}  // namespace qv::shop
