#pragma once

#include <QObject>
#include <vector>

#include "net/cookie_store.h"
#include "shop/keyring.h"

namespace qv::shop {

class ShopSession;

// The seller's login kept in the keyring between starts: saved at every successful shop check,
// put back into the cookie store at the next start and checked once in the background, forgotten
// when it no longer logs in or when the seller signs out.
class KeptLogin : public QObject {
  Q_OBJECT

 public:
  KeptLogin(ShopSession& session, Keyring& keyring, QObject* parent);

  // At start: puts a kept login back and has the session check it silently.
  void restore();
  // Forgets the kept login, empties the program's cookie store and the shop shown.
  void sign_out();

 private:
  void restore_from(Keyring::Answer answer, const std::string& secret);
  void keep_current_login();
  void forget_restored_login();

  enum class Phase { Idle, Reading, Checking };

  ShopSession& session_;
  Keyring& keyring_;
  Phase phase_ = Phase::Idle;
  std::vector<net::Cookie> restored_;
};

}  // namespace qv::shop
