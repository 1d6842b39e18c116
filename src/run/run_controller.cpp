/*
 * Runs one adding run at a time on a worker thread that press starts and stops. A shared Run
 * object holds the mutex, the condition variable `changed` and the flags. The UI callbacks set
 * those flags, and the worker's waits watch them. run_loop walks the buyer list, posts view
 * updates to the UI, and pauses for the daily allowance, a new login, a verification or a busy
 * marketplace before sending the same row again. finish ends a run on the UI thread. The
 * destructor calls shutdown, so the worker is joined before the members go away.
 */
#include "run/run_controller.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "core/message_box.h"
#include "core/run_log.h"
#include "core/ui_thread.h"
#include "net/interruption.h"
#include "run/run_state.h"

namespace qv::run {
namespace {

constexpr char kStartCaption[] = "开始添加";
constexpr char kStopCaption[] = "停止";
constexpr char kAlreadyMember[] = "已是会员，跳过添加！";
constexpr const char* kAdded = buyers::kAddedResult;
constexpr const char* kNotAdded = buyers::kNotAddedResult;
constexpr char kStoreErrorTitle[] = "数据库错误";
constexpr char kStoreNotWritable[] = "导入去重复数据库无法写入！将影响导入去重复功能！";
constexpr char kStoreDamaged[] = "导入去重复数据库已损坏！将影响导入去重复功能！";
constexpr char kLookupFailed[] = "导入去重复数据库读取失败，已停止添加！数据库文件可能已损坏。";
constexpr char kRememberFailed[] =
    "导入去重复数据库写入失败，已停止添加！请检查磁盘空间和文件权限。";
// Consecutive refused or unanswered requests after which the run stops.
constexpr int kFailureLimit = 10;
// How often a waiting run looks at the clock.
constexpr std::chrono::milliseconds kClockPoll{200};
// The verification that ends the run when it comes this many times in a row.
constexpr int kVerificationsInARow = 3;
// A busy marketplace that names no wait: 60 s, doubled for each busy answer in a row, at most
// 10 minutes.
constexpr int kFirstBusyWait = 60;
constexpr int kLongestBusyWait = 600;
// Upper bound in seconds for the per-buyer pace, both as chosen in the view and as raised by
// slow_down.
constexpr int kLongestPace = 60;
constexpr char kDailyLimitTitle[] = "今日已达上限";

// Keeps the text before the first CR or LF, or the whole line when it has neither.
std::string without_line_end(const std::string& line) {
  return line.substr(0, line.find_first_of("\r\n"));
}

// "YYYY-MM-DD HH:MM" in Beijing time.
std::string beijing_time(std::chrono::system_clock::time_point at) {
  // Uses the same eight-hour shift as marketplace_day, so the shown time matches the day that is
  // waited for.
  const std::time_t beijing = std::chrono::system_clock::to_time_t(at + std::chrono::hours(8));
  std::tm parts{};
  gmtime_r(&beijing, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

}  // namespace

// Only references are kept, so the shop, counters, store, list, gate and view must outlive the
// controller.
RunController::RunController(const shop::ShopState& shop, RunCounters& counters,
                             store::Store& store, buyers::BuyerList& list, WorkGate& gate,
                             RunView& view, BuyerRequests requests)
    : shop_(shop),
      counters_(counters),
      store_(store),
      list_(list),
      gate_(gate),
      view_(view),
      requests_(std::move(requests)) {}

// Joining here matters: a std::thread destroyed while still joinable terminates the program.
RunController::~RunController() { shutdown(); }

// False before the first start. Otherwise the answer is the current run's `over` flag, read under
// its mutex.
bool RunController::running() const {
  if (!current_) return false;
  std::lock_guard<std::mutex> lock(current_->mutex);
  return !current_->over;
}

void RunController::press() {
  if (running()) {
    stop();
    return;
  }
  // The checks guard starting only: Stop always works.
  if (shop_.session_token.get().empty()) {
    message_box("请先登录淘宝账号再打标操作！", {}, MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  if (view_.tag_text().empty()) {
    message_box("请先选择要将会员导入到的标签名字！", {}, MessageButtons::Ok,
                MessageIcon::Exclamation);
    return;
  }
  // Any answer other than None means other work holds the gate, so nothing starts.
  if (gate_.try_begin(WorkGate::Work::Run) != WorkGate::Work::None) {
    message_box("正在导入买家，请导入完成后再开始添加！", {}, MessageButtons::Ok,
                MessageIcon::Exclamation);
    return;
  }
  start();
}

// The flag is cleared first so that UI calls the worker has already posted are dropped, instead of
// touching a closing window.
void RunController::shutdown() {
  *window_open_ = false;
  if (running()) stop();
  wait_for_worker();
}

void RunController::shop_recognised(const std::string& shop) {
  if (!current_) return;
  {
    std::lock_guard<std::mutex> lock(current_->mutex);
    // A shop name is taken only while the run is waiting for a login, so a login at any other time
    // cannot resume anything.
    if (current_->over || !current_->awaiting_login) return;
    current_->logged_in_shop = shop;
  }
  // Notifies after the lock is released, so the woken worker can take the mutex at once.
  current_->changed.notify_all();
}

void RunController::verification_passed() {
  if (!current_) return;
  {
    std::lock_guard<std::mutex> lock(current_->mutex);
    if (current_->over || !current_->awaiting_verification) return;
    current_->verification_passed = true;
  }
  current_->changed.notify_all();
}

void RunController::set_daily_allowance(DailyAllowance allowance) {
  // start copies the allowance into the worker's lambda, so a change takes effect only from the
  // next run.
  allowance_ = std::move(allowance);
}

bool RunController::wait_for_worker() {
  if (!worker_.joinable()) return false;
  worker_.join();
  return true;
}

// Each start makes a fresh Run, so callbacks and posts still holding an earlier run see that run's
// own `over` flag.
void RunController::start() {
  auto run = std::make_shared<Run>();
  current_ = run;
  view_.set_start_caption(kStopCaption);
  // The previous worker is moved into the new thread and joined there, so the UI thread never
  // blocks, and runs still follow one another.
  std::thread previous = std::move(worker_);
  worker_ = std::thread([this, run, shop = shop_.shop_name, allowance = allowance_,
                         pace = view_.pace_seconds(), previous = std::move(previous)]() mutable {
    if (previous.joinable()) previous.join();
    run_loop(run, shop, allowance, pace);
    // After the last remember, also of a stopped run.
    store_.close_records();
  });
}

void RunController::stop() {
  {
    std::lock_guard<std::mutex> lock(current_->mutex);
    // When end_run_locked returns false, the caption and the gate are left alone. Whichever of
    // stop and finish gets true does the reset.
    if (!end_run_locked(*current_)) return;
  }
  view_.set_start_caption(kStartCaption);
  gate_.end();
}

void RunController::post_unless_shut(std::function<void()> call) {
  // The flag is captured by its pointer, so a call queued before shutdown sees it cleared and does
  // nothing.
  post_to_ui([window_open = window_open_, call = std::move(call)] {
    if (*window_open) call();
  });
}

void RunController::finish(const std::shared_ptr<Run>& run, const std::string& closing_line,
                           const std::string& text, const std::string& title) {
  // Runs on the UI thread. With an empty text, the notification shows the closing line without its
  // line end. Otherwise the text goes to both a notification and a message box.
  post_unless_shut([this, run, closing_line, text, title] {
    {
      std::lock_guard<std::mutex> lock(run->mutex);
      if (!end_run_locked(*run)) return;
    }
    store_.close_records();
    if (!closing_line.empty()) append_run_log(closing_line);
    view_.set_start_caption(kStartCaption);
    gate_.end();
    if (text.empty()) {
      view_.notify("添加完毕", without_line_end(closing_line));
    } else {
      view_.notify(title, text);
      message_box(text, title);
    }
  });
}

// Holds the state that only the worker touches during one run.
struct RunController::RunScope {
  std::shared_ptr<Run> run;
  std::string shop;
  DailyAllowance allowance;
  std::function<void(const std::string&)> log;
  std::string day;  // the marketplace day that `added` counts
  int added = 0;
  int rows = 0;
  int pace_seconds = 0;  // between two buyers' first requests
  // The default is the clock's epoch, so the first buyer is sent without waiting.
  std::chrono::system_clock::time_point next_send{};
  // Both streaks are cleared by any outcome that is not an interruption.
  int verifications_in_a_row = 0;
  int busy_in_a_row = 0;
};

// The count is re-read from the store only when the marketplace day changes, and is 0 when the
// store has none. Within a day, member_added keeps it up to date.
int RunController::adds_today(RunScope& scope) {
  const std::string day = marketplace_day(scope.allowance.now());
  if (day != scope.day) {
    scope.day = day;
    scope.added = store_.adds_on(scope.shop, day).value_or(0);
    show_while_running(scope.run, [this, added = scope.added, allowance = scope.allowance.adds] {
      view_.show_daily_adds(added, allowance);
    });
  }
  return scope.added;
}

bool RunController::wait_for_next_day(RunScope& scope, int from_index, const std::string& why) {
  // The rows counted from from_index include the one that is about to wait.
  const int remaining = list_.unhandled_from(static_cast<std::size_t>(from_index));
  const auto next_day = next_marketplace_day(scope.allowance.now());
  const std::string when = beijing_time(next_day);
  const std::string paused = why + "已暂停添加，还剩" + std::to_string(remaining) +
                             "个买家未添加。将于北京时间" + when + "后自动继续添加。";
  scope.log(paused + "\r\n");
  const std::string text = why + "已暂停添加，还剩" + std::to_string(remaining) +
                           "个买家未添加。\r\n程序保持打开时，将于北京时间" + when +
                           "（淘宝的新一天）后自动继续添加；点击“停止”可取消。";
  post_unless_shut([this, run = scope.run, paused, text] {
    if (run->over) return;
    view_.notify(kDailyLimitTitle, paused);
    message_box(text, kDailyLimitTitle);
  });
  // A stop during the wait ends the run here. Otherwise the new day's count is loaded before the
  // row is retried.
  if (!wait_until(scope, next_day)) return false;
  scope.log("淘宝的新一天已开始，继续添加剩余的买家！\r\n");
  adds_today(scope);
  return true;
}

bool RunController::wait_for_login(RunScope& scope) {
  {
    std::lock_guard<std::mutex> lock(scope.run->mutex);
    // Set before the login window is shown, so the shop it reports is accepted. The old shop is
    // cleared so it cannot satisfy the wait.
    scope.run->awaiting_login = true;
    scope.run->logged_in_shop.reset();
  }
  const std::string paused = "店铺登录已失效，已暂停添加！请在打开的登录窗口中重新登录店铺" +
                             scope.shop + "，登录后从这个买家继续添加。";
  scope.log(paused + "\r\n");
  show_while_running(scope.run, [this, paused] {
    view_.notify("店铺登录已失效", paused);
    view_.ask_for_login();
  });
  std::string shop;
  {
    std::unique_lock<std::mutex> lock(scope.run->mutex);
    scope.run->changed.wait(
        lock, [&] { return scope.run->over || scope.run->logged_in_shop.has_value(); });
    if (scope.run->over) return false;
    scope.run->awaiting_login = false;
    shop = *scope.run->logged_in_shop;
  }
  // Logging into another shop ends the run rather than adding its members under the wrong shop.
  if (shop != scope.shop) {
    finish(scope.run, {},
           "重新登录的是另一家店铺（" + shop + "），已停止添加！请登录店铺" + scope.shop +
               "后再开始添加。",
           "店铺不同");
    return false;
  }
  scope.log("已重新登录店铺" + shop + "，继续添加！\r\n");
  return true;
}

bool RunController::wait_until(RunScope& scope, std::chrono::system_clock::time_point deadline,
                               const std::function<void(long)>& tick) {
  while (true) {
    const auto now = scope.allowance.now();
    if (now >= deadline) return while_running(*scope.run, [] {});
    if (tick) tick(std::chrono::ceil<std::chrono::seconds>(deadline - now).count());
    std::unique_lock<std::mutex> lock(scope.run->mutex);
    if (scope.run->over) return false;
    scope.run->changed.wait_for(lock, kClockPoll);
    if (scope.run->over) return false;
  }
}

// Doubles the pace, starting at 1 second from 0 and capped at 60: 5 becomes 10, 20, 40, then 60.
// At the cap it returns without logging again.
void RunController::slow_down(RunScope& scope) {
  const int slower = std::min(kLongestPace, scope.pace_seconds == 0 ? 1 : scope.pace_seconds * 2);
  if (slower == scope.pace_seconds) return;
  scope.pace_seconds = slower;
  scope.log("已将每个买家的间隔调整为" + std::to_string(slower) + "秒（本次添加）。\r\n");
}

bool RunController::wait_for_verification(RunScope& scope, const std::string& check_url) {
  // The counter rises before the check, so the third verification in a row ends the run. The first
  // two only slow the pace and wait.
  if (++scope.verifications_in_a_row >= kVerificationsInARow) {
    const std::string text = "淘宝连续" + std::to_string(kVerificationsInARow) +
                             "次要求验证，已停止添加！未添加的买家已保留，请稍后再开始添加。";
    scope.log(text + "\r\n");
    finish(scope.run, {}, text, "需要验证");
    return false;
  }
  slow_down(scope);
  {
    std::lock_guard<std::mutex> lock(scope.run->mutex);
    scope.run->awaiting_verification = true;
    scope.run->verification_passed = false;
  }
  scope.log(std::string(net::kVerificationTitle) + "\r\n");
  show_while_running(scope.run, [this, check_url] {
    view_.notify("需要验证", net::kVerificationTitle);
    view_.ask_for_verification(check_url, net::kVerificationTitle);
  });
  {
    std::unique_lock<std::mutex> lock(scope.run->mutex);
    scope.run->changed.wait(lock,
                            [&] { return scope.run->over || scope.run->verification_passed; });
    if (scope.run->over) return false;
    scope.run->awaiting_verification = false;
  }
  scope.log("验证已完成，重新添加这个买家！\r\n");
  return true;
}

bool RunController::wait_while_busy(RunScope& scope, int retry_after_seconds) {
  // When no wait is named, the wait is 60 shifted left by the busy streak, capped at 600. A streak
  // of 0, 1, 2 or 3 gives 60, 120, 240 or 480 seconds, and 4 or more gives 600. The shift stops
  // growing at 4.
  const int seconds =
      retry_after_seconds > 0
          ? retry_after_seconds
          : std::min(kLongestBusyWait, kFirstBusyWait << std::min(scope.busy_in_a_row, 4));
  ++scope.busy_in_a_row;
  slow_down(scope);
  scope.log("淘宝繁忙或访问受限，已暂停添加，" + std::to_string(seconds) +
            "秒后重新添加这个买家。\r\n");
  // A line a minute, then every ten seconds in the last minute.
  long shown = seconds;
  const bool waited =
      wait_until(scope, scope.allowance.now() + std::chrono::seconds(seconds), [&](long left) {
        // For a 150-second wait, lines appear at 120 and 60 seconds left. From shown = 60 on, the
        // step becomes 10, so lines follow at 50, 40 and so on.
        const long step = shown > 60 ? 60 : 10;
        const long mark = (left + step - 1) / step * step;
        if (mark >= shown) return;
        shown = mark;
        scope.log("还需等待" + std::to_string(mark) + "秒……\r\n");
      });
  if (!waited) return false;
  scope.log("等待结束，重新添加这个买家！\r\n");
  return true;
}

void RunController::run_loop(const std::shared_ptr<Run>& run, const std::string& shop,
                             const DailyAllowance& allowance, int pace_seconds) {
  // log and tell hand their work to the UI thread, and only while the run is on.
  auto log = [&](const std::string& line) {
    show_while_running(run, [line] { append_run_log(line); });
  };
  auto tell = [&](const std::string& text, const std::string& title) {
    ask_while_running(run, [text, title] { message_box(text, title); });
  };

  log("打标程序启动成功！\r\n");
  // A store that fails to open is reported, but the run goes on without it.
  switch (store_.open_records()) {
    case store::StoreOpening::Opened:
      break;
    case store::StoreOpening::Missing:
      tell("导入去重复数据库缺失！将影响导入去重复功能！", "数据库缺失");
      break;
    case store::StoreOpening::Damaged:
      tell(kStoreDamaged, kStoreErrorTitle);
      break;
    case store::StoreOpening::NotWritable:
      tell(kStoreNotWritable, kStoreErrorTitle);
      break;
  }
  RunScope scope{run, shop, allowance, log, {}, 0, 0};
  scope.rows = static_cast<int>(list_.size());
  // Pace values outside 0 to 60 are clamped into that range.
  scope.pace_seconds = std::clamp(pace_seconds, 0, kLongestPace);
  adds_today(scope);

  int successes = 0;
  // The rows marked failed by refusals since the last buyer added: the failure limit gives
  // them back.
  std::vector<int> refused_rows;
  // The row whose member update the marketplace confirmed: sent again, it gets its tag only.
  int member_confirmed_row = -1;
  // The ID that the name card gave the row sent again (after a wait), so it is not asked twice.
  int resolved_row = -1;
  std::string resolved_id;
  // i is 1-based for the log. Every `--i; continue` sends the same row again, because the loop's
  // ++i cancels it.
  for (int i = 1; i <= scope.rows; ++i) {
    const int index = i - 1;
    if (!while_running(*run, [] {})) return;
    const buyers::BuyerRow row = list_.row(static_cast<std::size_t>(index));
    if (!row.buyer_nick.empty()) {
      // A row that already has a result is not sent. It only scrolls into view and counts toward
      // the failure check.
      std::string result = row.add_result;
      // Written once, unless the run is over.
      auto set_result = [&](const char* text, const std::string& reason) {
        result = text;
        return while_running(*run, [&] { list_.set_result(index, result, reason); });
      };
      // The tag that the combo box shows now is the one this buyer is sent and kept under.
      store::StoreKey key{shop, shop_.selected_tag_id.get(), row.buyer_id};
      // A row with an ID is looked up before any request, one without once the name card gave it.
      auto look_up = [&] {
        const store::StoreLookup found = store_.lookup(key);
        if (found == store::StoreLookup::Failed) {
          finish(run, {}, kLookupFailed, kStoreErrorTitle);
          return false;
        }
        // A stored match marks the row as already a member. false comes back only on a store
        // failure or when the run is over.
        return found == store::StoreLookup::NotFound || set_result(kAlreadyMember, {});
      };
      if (!look_up()) return;
      // Why a row without an ID got none from the name card.
      BuyerOutcome no_buyer_id{Failure::NoBuyerId, {}};
      if (result.empty()) {
        if (!wait_until(scope, scope.next_send)) return;
        log("正在添加" + std::to_string(i) + "会员:" + row.buyer_nick + "\r\n");
        // A row retried after a wait reuses the ID its name card gave, instead of asking the card
        // again.
        if (key.buyer_id.empty() && resolved_row == index) key.buyer_id = resolved_id;
        if (key.buyer_id.empty()) {
          const BuyerIdLookup card =
              requests_.resolve_buyer_id(RunContext{log, run->cancel, {}, {}, {}}, row.buyer_nick);
          key.buyer_id = card.buyer_id;
          no_buyer_id = card.outcome;
          resolved_row = index;
          resolved_id = card.buyer_id;
          if (!look_up()) return;
        }
      }
      // The allowance is checked only for a row that would send a member update. A row whose
      // update was already confirmed only needs its tag.
      if (result.empty() && !key.buyer_id.empty() && member_confirmed_row != index &&
          adds_today(scope) >= allowance.adds) {
        // Before the count passes the allowance: this buyer waits for the next day.
        if (!wait_for_next_day(
                scope, index,
                "今日已添加满" + std::to_string(allowance.adds) + "个（淘宝每天的上限），")) {
          return;
        }
        --i;
        continue;
      }
      if (result.empty()) {
        bool remember_failed = false;
        const RunContext context{
            log, run->cancel, [&](const std::string& text) { tell(text, {}); },
            // Kept and shown the moment the marketplace confirms, whatever comes next (Stop,
            // closing).
            [&] {
              remember_failed =
                  list_.record_added(index, key, store_) == store::StoreRemember::Failed;
            },
            [&] {
              member_confirmed_row = index;
              ++scope.added;
              store_.count_add(shop, scope.day);
              show_while_running(run, [this, added = scope.added, limit = allowance.adds] {
                view_.show_daily_adds(added, limit);
              });
            },
            member_confirmed_row == index};
        // A row still without an ID sends nothing, and its outcome is the name card's.
        const BuyerOutcome outcome = key.buyer_id.empty()
                                         ? no_buyer_id
                                         : requests_.member_add(context, key.buyer_id, key.tag_id);
        if (!while_running(*run, [] {})) return;
        // The pace is measured from the end of this buyer's requests.
        scope.next_send = scope.allowance.now() + std::chrono::seconds(scope.pace_seconds);
        if (!is_interruption(outcome.failure)) {
          scope.verifications_in_a_row = 0;
          scope.busy_in_a_row = 0;
        }
        const std::string reason = failure_reason_text(outcome);
        if (outcome.added()) {
          ++successes;
          refused_rows.clear();
          if (!set_result(kAdded, {})) return;
        } else if (is_buyers_own(outcome.failure)) {
          // A missing ID is not counted as a refusal, so its row is not given back when the
          // failure limit is reached.
          if (outcome.failure != Failure::NoBuyerId) refused_rows.push_back(index);
          if (!set_result(kNotAdded, reason)) return;
          log("添加失败！原因：" + reason + "\r\n");
        } else {
          // Not the buyer's own failure: the row stays unhandled for the next run.
          if (!set_result("", reason)) return;
          if (outcome.failure == Failure::NoAnswer) {
            log("暂未添加！原因：" + reason + "，下次开始添加时会重新添加。\r\n");
          } else if (outcome.failure == Failure::DailyLimit) {
            log("淘宝回复：" + reason + "\r\n");
            if (!wait_for_next_day(scope, index, "淘宝提示今日添加数量已达上限，")) return;
            --i;
            continue;
          } else if (outcome.failure == Failure::Verification) {
            if (!wait_for_verification(scope, outcome.check_url)) return;
            --i;
            continue;
          } else if (outcome.failure == Failure::Busy) {
            if (!wait_while_busy(scope, outcome.retry_after_seconds)) return;
            --i;
            continue;
          } else {
            if (!wait_for_login(scope)) return;
            --i;
            continue;
          }
        }
        // Checked only after the row's result is set, so a row confirmed by the marketplace shows
        // as added even when the run ends here.
        if (remember_failed) {
          finish(run, {}, kRememberFailed, kStoreErrorTitle);
          return;
        }
      }
      show_while_running(run, [this, index] { view_.scroll_to_row(index); });
    }
    // Checked after every row, including skipped and already-handled ones. Resetting the counter
    // and reopening the rows happens only while the run is still on.
    if (counters_.request_failures >= kFailureLimit) {
      // The refusals in a row are taken as the marketplace's, not the buyers': their rows are
      // given back for the next run.
      if (!while_running(*run, [&] {
            counters_.request_failures = 0;
            for (int refused : refused_rows) list_.reopen(static_cast<std::size_t>(refused));
          })) {
        return;
      }
      finish(run, {},
             "已连续" + std::to_string(kFailureLimit) +
                 "次添加失败，已停止添加！这些买家已恢复为未添加，"
                 "请查看运行日志中的原因，稍后再开始添加。",
             "添加失败");
      return;
    }
  }
  // Reports the buyers added in this run only.
  finish(run, "程序运行完毕！总共成功添加" + std::to_string(successes) + "个\r\n");
}

}  // namespace qv::run
