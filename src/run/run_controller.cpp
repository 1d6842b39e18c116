#include "run/run_controller.h"

#include <thread>

#include "core/message_box.h"
#include "core/run_log.h"
#include "run/run_state.h"

namespace qv::run {
namespace {

constexpr char kStartCaption[] = "开始添加";
constexpr char kStopCaption[] = "停止";
constexpr char kAlreadyMember[] = "已是会员，跳过添加！";
constexpr char kAdded[] = "添加成功";
constexpr char kNotAdded[] = "添加失败";
constexpr char kStoreErrorTitle[] = "数据库错误";
constexpr char kStoreNotWritable[] = "导入去重复数据库无法写入！将影响导入去重复功能！";
constexpr char kStoreDamaged[] = "导入去重复数据库已损坏！将影响导入去重复功能！";
constexpr char kLookupFailed[] = "导入去重复数据库读取失败，已停止添加！数据库文件可能已损坏。";
constexpr char kRememberFailed[] =
    "导入去重复数据库写入失败，已停止添加！请检查磁盘空间和文件权限。";
// Consecutive refused requests after which the marketplace's daily allowance is taken as used up.
constexpr int kFailureLimit = 10;

}  // namespace

RunController::RunController(SessionState& state, DedupStore& store, WorkGate& gate, RunView& view,
                             BuyerRequests requests, SavedList* saved_list)
    : state_(state),
      store_(store),
      gate_(gate),
      view_(view),
      requests_(std::move(requests)),
      saved_list_(saved_list) {}

RunController::~RunController() { shutdown(); }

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
  if (state_.session_token.get().empty()) {
    message_box("请先登录淘宝账号再打标操作！", {}, MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  if (view_.tag_text().empty()) {
    message_box("请先选择要将会员导入到的标签名字！", {}, MessageButtons::Ok,
                MessageIcon::Exclamation);
    return;
  }
  if (gate_.try_begin(WorkGate::Work::Run) != WorkGate::Work::None) {
    message_box("正在导入买家，请导入完成后再开始添加！", {}, MessageButtons::Ok,
                MessageIcon::Exclamation);
    return;
  }
  start();
}

void RunController::shutdown() {
  window_open_->store(false);
  if (running()) stop();
  if (state_.worker_thread.joinable()) state_.worker_thread.join();
}

void RunController::start() {
  auto run = std::make_shared<Run>();
  current_ = run;
  view_.set_start_caption(kStopCaption);
  std::thread previous = std::move(state_.worker_thread);
  state_.worker_thread =
      std::thread([this, run, shop = state_.shop_name, previous = std::move(previous)]() mutable {
        if (previous.joinable()) previous.join();
        run_loop(run, shop);
        // After the last remember, also of a stopped run.
        close_store(store_);
      });
}

void RunController::stop() {
  {
    std::lock_guard<std::mutex> lock(current_->mutex);
    if (!end_run_locked(*current_)) return;
  }
  view_.set_start_caption(kStartCaption);
  gate_.end();
}

bool RunController::finish(const std::shared_ptr<Run>& run, const std::string& closing_line) {
  bool ended = false;
  on_ui(run, [&] {
    close_store(store_);
    if (!closing_line.empty()) append_run_log(closing_line);
    view_.set_start_caption(kStartCaption);
    ended = end_run_locked(*run);
    gate_.end();
  });
  return ended;
}

void RunController::finish_with_message(const std::shared_ptr<Run>& run, const std::string& text,
                                        const std::string& title) {
  if (!finish(run, {})) return;
  post_to_ui([window_open = window_open_, text, title] {
    if (*window_open) message_box(text, title);
  });
}

void RunController::run_loop(const std::shared_ptr<Run>& run, const std::string& shop) {
  auto log = [&](const std::string& line) { on_ui(run, [&] { append_run_log(line); }); };
  auto tell = [&](const std::string& text, const std::string& title) {
    on_ui_unlocked(run, [text, title] { message_box(text, title); });
  };

  log("打标程序启动成功！\r\n");
  switch (open_store(store_)) {
    case StoreOpening::Opened:
      break;
    case StoreOpening::Missing:
      tell("导入去重复数据库缺失！将影响导入去重复功能！", "数据库缺失");
      break;
    case StoreOpening::Damaged:
      tell(kStoreDamaged, kStoreErrorTitle);
      break;
    case StoreOpening::NotWritable:
      tell(kStoreNotWritable, kStoreErrorTitle);
      break;
  }
  int rows = 0;
  if (!on_ui(run, [&] { rows = view_.row_count(); })) return;

  int successes = 0;
  int failures = 0;
  for (int i = 1; i <= rows; ++i) {
    const int index = i - 1;
    buyers::BuyerRow row;
    if (!on_ui(run, [&] { row = view_.row(index); })) return;
    if (!row.buyer_nick.empty()) {
      std::string result = row.add_result;
      bool result_kept = false;  // with the buyer's remember
      auto set_result = [&](const char* text) {
        result = text;
        if (!on_ui(run, [&] { view_.set_result(index, result); })) return false;
        if (saved_list_ && !result_kept) saved_list_->keep_result(index, result);
        return true;
      };
      // The tag that the combo box shows now is the one this buyer is sent and kept under.
      StoreKey key{shop, state_.selected_tag_id.get(), row.buyer_id};
      // A row with an ID is looked up before any request, one without once the name card gave it.
      auto look_up = [&] {
        const StoreLookup found = store_lookup(store_, key);
        if (found == StoreLookup::Failed) {
          finish_with_message(run, kLookupFailed, kStoreErrorTitle);
          return false;
        }
        return found == StoreLookup::NotFound || set_result(kAlreadyMember);
      };
      if (!look_up()) return;
      if (result.empty()) {
        log("正在添加" + std::to_string(i) + "会员:" + row.buyer_nick + "\r\n");
        if (key.buyer_id.empty()) {
          key.buyer_id =
              requests_.resolve_buyer_id(RunContext{log, run->cancel, {}, {}}, row.buyer_nick);
          if (!look_up()) return;
        }
      }
      if (result.empty()) {
        bool remember_failed = false;
        const RunContext context{
            log, run->cancel, [&](const std::string& text) { tell(text, {}); },
            // Kept the moment the marketplace confirms, whatever comes next (Stop, closing).
            [&] {
              bool listed = false;
              const StoreRemember remembered = store_remember(store_, key, [&](sqlite3* db) {
                listed = saved_list_ && saved_list_->keep_result_on(db, index, kAdded);
              });
              remember_failed = remembered == StoreRemember::Failed;
              result_kept = listed && remembered == StoreRemember::Kept;
            }};
        if (!key.buyer_id.empty() && requests_.member_add(context, key.buyer_id, key.tag_id)) {
          ++successes;
          if (!set_result(kAdded)) return;
        } else {
          ++failures;
          result_kept = false;
          if (!set_result(kNotAdded)) return;
          log("添加失败！\r\n");
        }
        if (remember_failed) {
          finish_with_message(run, kRememberFailed, kStoreErrorTitle);
          return;
        }
      }
      if (!on_ui(run, [&] { view_.scroll_to_row(index); })) return;
    }
    if (!on_ui(run, [&] { view_.show_counters(successes, failures); })) return;
    if (state_.request_failures >= kFailureLimit) {
      if (!while_running(*run, [] {})) return;
      state_.request_failures = 0;
      finish_with_message(
          run, "已连续添加失败超过10个了，可能您今天已添加满5000个了，请间隔24小时后再添加！",
          "添加失败");
      return;
    }
  }
  finish(run, "程序运行完毕！总共成功添加" + std::to_string(successes) + "个\r\n");
}

}  // namespace qv::run
