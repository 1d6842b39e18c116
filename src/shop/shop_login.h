#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <utility>

#include "shop/shop_login_window.h"

class QWebEngineProfile;

namespace qv::shop {

class BrowserCookieMirror;
class KeptLogin;
class ShopSession;

// The login window of a shop session: it asks the session for shop checks while the seller logs
// in, stops asking once the shop is recognised and hides when the tags are loaded. Signing out
// there empties the browser's cookies and forgets the kept login.
class ShopLogin : public QObject {
  Q_OBJECT

 public:
  ShopLogin(ShopSession& session, KeptLogin& kept_login, QObject* parent);
  ~ShopLogin() override;

  // Creates and shows the login window, or shows it again when hidden.
  void open_shop_login();
  void close_login_window();
  // Opens a new login window that checks for the shop again (the login expired).
  void open_fresh_login();
  ShopLoginWindow* login_window() const { return window_; }
  // Shows the marketplace's check page in the login window (opened when needed) under `title`;
  // verification_passed once the seller has passed it, and the window goes away again.
  void show_check_page(const QUrl& url, const QString& title);

 signals:
  void verification_passed();

 private:
  void sign_out();

  ShopSession& session_;
  KeptLogin& kept_login_;
  QWebEngineProfile* profile_ = nullptr;
  BrowserCookieMirror* cookie_mirror_ = nullptr;
  QPointer<ShopLoginWindow> window_;
  std::pair<QUrl, QString> pending_check_;  // the check page shown and not passed yet
};

}  // namespace qv::shop
