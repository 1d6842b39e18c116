/*
 * Owns the login window and the browser profile behind it, and wires both to the shop session and
 * the kept login: the session's signals stop polling, hide the window after a recognised check and
 * bring up check pages, while the window's buttons lead back to the session. The profile is made
 * once and outlives every window, which is deleted on close and made again by open_shop_login.
 * pending_check_ keeps an unpassed check page so that a new window shows it again.
 */
#include "shop/shop_login.h"

#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "net/interruption.h"
#include "shop/browser_cookie_mirror.h"
#include "shop/kept_login.h"
#include "shop/shop_session.h"

namespace qv::shop {

ShopLogin::ShopLogin(ShopSession& session, KeptLogin& kept_login, QObject* parent)
    : QObject(parent), session_(session), kept_login_(kept_login) {
  connect(&session_, &ShopSession::shop_recognised, this, [this] {
    if (window_) window_->stop_polling();
  });
  connect(&session_, &ShopSession::check_finished, this, [this](bool recognised) {
    if (recognised && window_) window_->hide();
  });
  connect(&session_, &ShopSession::verification_needed, this, [this](const QString& check_url) {
    show_check_page(QUrl(check_url), QString::fromUtf8(net::kVerificationTitle));
  });
}

ShopLogin::~ShopLogin() {
  // The window's page must go before the profile.
  delete window_.data();
}

void ShopLogin::open_shop_login() {
  if (!window_) {
    if (profile_ == nullptr) {
      // Off the record: the profile's cookies live in memory only, mirrored into the store.
      profile_ = new QWebEngineProfile(this);
      cookie_mirror_ = new BrowserCookieMirror(*profile_, this);
    }
    window_ = new ShopLoginWindow(*profile_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    connect(window_, &ShopLoginWindow::check_requested, &session_, &ShopSession::check_shop);
    connect(window_, &ShopLoginWindow::sign_out_requested, this, &ShopLogin::sign_out);
    connect(window_, &ShopLoginWindow::check_passed, this, [this] {
      // Cleared first, so a window made later starts on the login page instead of the passed check
      // page.
      pending_check_ = {};
      window_->hide();
      emit verification_passed();
      session_.verification_passed();
    });
    // A check page closed before it was passed comes back with the window.
    if (!pending_check_.first.isEmpty()) {
      window_->show_check_page(pending_check_.first, pending_check_.second);
    }
    window_->show();
  } else if (window_->isHidden()) {
    window_->show();
  }
}

void ShopLogin::sign_out() {
  pending_check_ = {};
  profile_->cookieStore()->deleteAllCookies();
  kept_login_.sign_out();
  window_->start_over();
}

void ShopLogin::show_check_page(const QUrl& url, const QString& title) {
  pending_check_ = {url, title};
  open_shop_login();
  window_->show_check_page(url, title);
  window_->raise();
  window_->activateWindow();
}

void ShopLogin::open_fresh_login() {
  // Deleting a null pointer does nothing; the new window reloads the login page and polls, or
  // shows a check page that is still pending.
  delete window_.data();
  open_shop_login();
}

void ShopLogin::close_login_window() {
  if (window_) window_->close();
}

}  // namespace qv::shop
