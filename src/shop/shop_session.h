#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "net/cancel_token.h"
#include "shop/shop_login_window.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWebEngineProfile;

namespace qv {
struct SessionState;
}

namespace qv::shop {

class BrowserCookieMirror;

// The seller's marketplace session: the login window, the shop check that recognises the shop,
// the tag list and the choice of a tag with its token. Everything runs on the UI thread; each
// request waits for the network on a pool thread and its effects come back to the UI thread in
// order. Two shop checks never overlap.
class ShopSession : public QObject {
  Q_OBJECT

 public:
  ShopSession(SessionState& state, QLabel& shop_label, QPushButton& start_button, QComboBox& tags,
              QObject* parent);
  ~ShopSession() override;

  // Creates and shows the login window, or shows it again when hidden.
  void open_shop_login();
  void close_login_window();
  ShopLoginWindow* login_window() const { return window_; }

  void check_shop();
  // The tag refresh: loads the shop's tags, then selects one.
  void refresh_tags();
  // Records the chosen tag and fetches a fresh token.
  void select_tag();

 signals:
  void check_finished();
  void tag_selected();

 private:
  void finish_check(const std::string& body);
  void refresh_then_select(std::function<void()> then);
  void select_then(std::function<void()> then);
  void show_tags(const std::string& body);

  SessionState& state_;
  QLabel& shop_label_;
  QPushButton& start_button_;
  QComboBox& tags_;
  QWebEngineProfile* profile_ = nullptr;
  BrowserCookieMirror* cookie_mirror_ = nullptr;
  QPointer<ShopLoginWindow> window_;
  bool checking_ = false;
  // Cancelled when the session goes: a fetch in flight then ends at once instead of keeping the
  // closing program alive until it times out.
  std::shared_ptr<net::CancelToken> cancel_ = std::make_shared<net::CancelToken>();
  int selection_serial_ = 0;
};

}  // namespace qv::shop
