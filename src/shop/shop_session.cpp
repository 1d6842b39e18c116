/*
 * Runs the shop session's network steps: each one fetches the CRM tag page on a pool thread and
 * handles the answer on the UI thread. A shop check reads the shop name, and a recognised shop
 * leads to the tag refresh, which lists the tags and then fetches the page again for the token.
 * Every handler first drops an answer from an older generation_, then passes a verification to
 * verification_in, which keeps a retry of the same step for verification_passed.
 */
#include "shop/shop_session.h"

#include <optional>
#include <utility>

#include "core/background.h"
#include "core/message_box.h"
#include "core/run_log.h"
#include "net/fetch_page.h"
#include "net/interruption.h"
#include "net/web_request.h"
#include "shop/shop_pages.h"
#include "shop/shop_state.h"
#include "shop/shop_view.h"
#include "text/page_text.h"

namespace qv::shop {
namespace {

// The tag page as the token is read from it.
struct TokenPage {
  std::string headers;
  std::string text;
};

}  // namespace

ShopSession::ShopSession(ShopState& state, ShopView& view, QObject* parent)
    : QObject(parent), state_(state), view_(view) {}

// The fetch lambdas hold the token by shared_ptr, so it stays valid after the session is gone.
ShopSession::~ShopSession() { cancel_->cancel(); }

void ShopSession::check_shop() { start_check(false); }

void ShopSession::check_kept_shop() { start_check(true); }

void ShopSession::forget_shop() {
  // Every answer still on its way belongs to the login that is gone: dropped when it comes.
  ++generation_;
  checking_ = false;
  state_.shop_name.clear();
  state_.session_token.set({});
  view_.show_signed_out();
}

void ShopSession::start_check(bool kept) {
  // A request during a running check is dropped, not queued, so a timer tick at that point does
  // nothing.
  if (checking_) return;
  checking_ = true;
  run_in_background<net::FetchedPage>(
      this, [cancel = cancel_] { return net::fetch_page_cancellable(crm_tag_page_url(), *cancel); },
      [this, kept, generation = generation_](net::FetchedPage page) {
        if (generation != generation_) return;
        // A verification ends this check; its retry runs the whole check again with the same kept
        // flag once the page is passed.
        if (verification_in(page.headers, page.body, [this, kept] { start_check(kept); })) {
          checking_ = false;
          return;
        }
        finish_check(text::page_text(page.body, page.headers), kept);
      });
}

bool ShopSession::verification_in(const std::string& headers, const std::string& body,
                                  std::function<void()> retry) {
  const net::Interruption interruption = net::interruption_in(headers, body);
  if (interruption.kind != net::InterruptionKind::Verification) return false;
  // Only one retry is kept; a second verification before the pass replaces the first one's retry.
  after_verification_ = std::move(retry);
  append_run_log(std::string(net::kVerificationTitle) + "\r\n");
  emit verification_needed(QString::fromStdString(interruption.check_url));
  return true;
}

void ShopSession::verification_passed() {
  // std::exchange empties the slot before the call, so the retried step can store a retry of its
  // own.
  if (auto retry = std::exchange(after_verification_, nullptr)) retry();
}

void ShopSession::finish_check(const std::string& page_text, bool kept) {
  std::string name = shop_name_in(page_text);
  bool recognised = is_recognised_shop_name(name);
  // A kept login that finds no shop leaves state and view as they are; the refusal lets the kept
  // login take its cookies out.
  if (kept && !recognised) {
    checking_ = false;
    emit kept_shop_refused();
    return;
  }
  state_.shop_name = name;
  view_.show_shop_name(name);
  if (!recognised) {
    checking_ = false;
    emit check_finished(false);
    return;
  }
  emit shop_recognised();
  if (kept) {
    append_run_log("已恢复上次登录的店铺：" + name + "\r\n");
  } else {
    message_box("登录成功店铺：" + name, "成功");
  }
  view_.enable_start();
  // checking_ stays true through the tag refresh and the token fetch, so no second check starts
  // before check_finished(true).
  refresh_then_select([this] {
    checking_ = false;
    emit check_finished(true);
  });
}

void ShopSession::refresh_tags() { refresh_then_select(nullptr); }

void ShopSession::select_tag() { select_then(nullptr); }

void ShopSession::refresh_then_select(std::function<void()> then) {
  run_in_background<net::FetchedPage>(
      this, [cancel = cancel_] { return net::fetch_page_cancellable(crm_tag_page_url(), *cancel); },
      [this, then = std::move(then), generation = generation_](net::FetchedPage page) {
        if (generation != generation_) return;
        if (verification_in(page.headers, page.body, [this, then] { refresh_then_select(then); }))
          return;
        show_tags(text::page_text(page.body, page.headers));
        select_then(then);
      });
}

void ShopSession::show_tags(const std::string& page_text) {
  std::vector<TagEntry> tags = tags_in(page_text);
  if (tags.empty()) {
    // The earlier list and choice stay in force.
    message_box("您的店铺未发现标签，请先添加标签！");
    return;
  }
  std::vector<std::string> names;
  // Ids and names are pushed in the same order, so the view's selected index also indexes tag_ids.
  state_.tag_ids.clear();
  for (const TagEntry& tag : tags) {
    state_.tag_ids.push_back(tag.tag_id);
    names.push_back(tag.tag_name);
  }
  view_.show_tags(names);
  append_run_log("获取标签完毕！\r\n");
}

void ShopSession::select_then(std::function<void()> then) {
  int index = view_.selected_tag_index();
  view_.restore_selected_tag_text();
  // Without a selected item the token is still taken and the chosen tag stays as it was.
  std::optional<std::string> tag_id;
  if (index >= 0 && static_cast<std::size_t>(index) < state_.tag_ids.size()) {
    tag_id = state_.tag_ids[static_cast<std::size_t>(index)];
  }
  // The choice takes effect at once: a run started now uses the tag that the box shows.
  if (tag_id) state_.selected_tag_id.set(*tag_id);
  int serial = ++selection_serial_;
  run_in_background<TokenPage>(
      this,
      [cancel = cancel_] {
        net::WebRequest request;
        request.url = crm_tag_page_url();
        request.cancel = cancel.get();
        std::string text = net::web_request(request);
        return TokenPage{std::move(request.response_headers), std::move(text)};
      },
      [this, serial, then = std::move(then), generation = generation_](TokenPage page) {
        if (generation != generation_) return;
        if (verification_in(page.headers, page.text, [this, then] { select_then(then); })) return;
        const std::string& body = page.text;
        // A later choice, made while this one waited for the page, wins.
        if (serial == selection_serial_) {
          state_.session_token.set(token_in(body));
          emit tag_selected();
        }
        // then runs even when a later choice won, so the check that led here still finishes.
        if (then) then();
      });
}

}  // namespace qv::shop
