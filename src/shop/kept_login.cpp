/*
 * Keeps the seller's marketplace cookies in the keyring across starts: restore asks the keyring,
 * restore_from puts the unexpired cookies back and asks the session to check them, and the
 * session's signals then save the login again or take it out. phase_ links these asynchronous
 * steps, so a keyring answer or a refusal that arrives after a login or sign-out has changed the
 * phase does nothing.
 */
#include "shop/kept_login.h"

#include <QPointer>
#include <ctime>

#include "shop/kept_cookies.h"
#include "shop/shop_session.h"

namespace qv::shop {

KeptLogin::KeptLogin(ShopSession& session, Keyring& keyring, QObject* parent)
    : QObject(parent), session_(session), keyring_(keyring) {
  connect(&session_, &ShopSession::shop_recognised, this, &KeptLogin::keep_current_login);
  connect(&session_, &ShopSession::kept_shop_refused, this, &KeptLogin::forget_restored_login);
}

void KeptLogin::restore() {
  phase_ = Phase::Reading;
  // The keyring may answer after this object is gone; the guarded pointer makes that late answer
  // do nothing.
  QPointer<KeptLogin> self(this);
  keyring_.read([self](Keyring::Answer answer, const std::string& secret) {
    if (self) self->restore_from(answer, secret);
  });
}

void KeptLogin::restore_from(Keyring::Answer answer, const std::string& secret) {
  // A login or sign-out since the read began decides instead.
  if (phase_ != Phase::Reading) return;
  phase_ = Phase::Idle;
  if (answer != Keyring::Answer::Found) return;
  std::optional<std::vector<net::Cookie>> kept = deserialize_cookies(secret);
  std::vector<net::Cookie> cookies;
  // A text that does not deserialize leaves cookies empty, so a broken entry is removed just like
  // one whose cookies have all expired.
  if (kept) cookies = unexpired_cookies(std::move(*kept), std::time(nullptr));
  if (cookies.empty()) {
    keyring_.remove();
    return;
  }
  for (const net::Cookie& cookie : cookies) net::add_cookie(cookie);
  restored_ = std::move(cookies);
  phase_ = Phase::Checking;
  session_.check_kept_shop();
}

void KeptLogin::keep_current_login() {
  phase_ = Phase::Idle;
  restored_.clear();
  keyring_.write(serialize_cookies(marketplace_cookies(net::all_cookies())));
}

void KeptLogin::forget_restored_login() {
  if (phase_ != Phase::Checking) return;
  phase_ = Phase::Idle;
  keyring_.remove();
  // Cookies that the seller's own login has replaced meanwhile stay.
  std::vector<net::Cookie> current = net::all_cookies();
  for (const net::Cookie& cookie : restored_) {
    bool unchanged = std::any_of(current.begin(), current.end(), [&cookie](const net::Cookie& c) {
      return c.domain == cookie.domain && c.path == cookie.path && c.name == cookie.name &&
             c.value == cookie.value;
    });
    if (unchanged) net::remove_cookie(cookie);
  }
  restored_.clear();
}

void KeptLogin::sign_out() {
  phase_ = Phase::Idle;
  restored_.clear();
  keyring_.remove();
  net::remove_all_cookies();
  session_.forget_shop();
}

}  // namespace qv::shop
