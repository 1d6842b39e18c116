#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "net/cancel_token.h"

namespace qv::shop {

struct ShopState;
class ShopView;

// The seller's marketplace session: the shop check that recognises the shop, the tag list and
// the choice of a tag with its token. Everything runs on the UI thread; each request waits for
// the network on a pool thread and its effects come back to the UI thread in order. Two shop
// checks never overlap, except that a sign-out lets a new check start while the dropped one still
// waits. A tag page that is the marketplace's verification asks for the check page to be shown
// (verification_needed); the step it interrupted goes again once the check is passed.
class ShopSession : public QObject {
  Q_OBJECT

 public:
  ShopSession(ShopState& state, ShopView& view, QObject* parent);
  ~ShopSession() override;

  void check_shop();
  // The check of a login kept from the last start: the same check, but a recognised shop is
  // reported in the run log instead of a message, and no shop found leaves the window unchanged.
  void check_kept_shop();
  // The seller signed out: the shop shown and the token go, and every answer still on its way (shop
  // check, tags, token) is dropped when it comes.
  void forget_shop();
  // The tag refresh: loads the shop's tags, then selects one.
  void refresh_tags();
  // Records the chosen tag and fetches a fresh token.
  void select_tag();
  // The seller passed a check page: the step that met the verification goes again.
  void verification_passed();

 signals:
  // The check found the shop; its success message and the tag refresh follow.
  void shop_recognised();
  // The check is over: at once when no shop was found, else after the tag refresh.
  void check_finished(bool recognised);
  // The kept login's check found no shop.
  void kept_shop_refused();
  void tag_selected();
  // A tag page was the marketplace's verification: this check page is to be passed.
  void verification_needed(const QString& check_url);

 private:
  void start_check(bool kept);
  void finish_check(const std::string& page_text, bool kept);
  void refresh_then_select(std::function<void()> then);
  void select_then(std::function<void()> then);
  void show_tags(const std::string& page_text);
  // True when the answer is a verification: it is asked for, and `retry` waits for its pass.
  bool verification_in(const std::string& headers, const std::string& body,
                       std::function<void()> retry);

  ShopState& state_;
  ShopView& view_;
  bool checking_ = false;
  // Cancelled when the session goes: a fetch in flight then ends at once instead of keeping the
  // closing program alive until it times out.
  std::shared_ptr<net::CancelToken> cancel_ = std::make_shared<net::CancelToken>();
  int selection_serial_ = 0;
  // Bumped at sign-out; an answer to a request of an earlier generation is dropped.
  int generation_ = 0;
  std::function<void()> after_verification_;
};

}  // namespace qv::shop
