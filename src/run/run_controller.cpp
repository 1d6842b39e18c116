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
// Consecutive refused requests after which the marketplace's daily allowance is taken as used up.
constexpr int kFailureLimit = 10;

}  // namespace

RunController::RunController(SessionState& state, DedupStore& store, WorkGate& gate, RunView& view,
                             BuyerRequests requests)
    : state_(state), store_(store), gate_(gate), view_(view), requests_(std::move(requests)) {}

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
  if (running()) stop();
  if (state_.worker_thread.joinable()) state_.worker_thread.join();
}

void RunController::start() {
  auto run = std::make_shared<Run>();
  current_ = run;
  view_.set_start_caption(kStopCaption);
  std::thread previous = std::move(state_.worker_thread);
  state_.worker_thread = std::thread([this, run, previous = std::move(previous)]() mutable {
    if (previous.joinable()) previous.join();
    run_loop(run);
  });
}

void RunController::stop() {
  {
    std::lock_guard<std::mutex> lock(current_->mutex);
    if (!end_run_locked(*current_)) return;
  }
  view_.set_start_caption(kStartCaption);
  close_store(store_);
  gate_.end();
}

void RunController::run_loop(const std::shared_ptr<Run>& run) {
  const RunContext context{
      [&](const std::string& line) { on_ui(run, [&] { append_run_log(line); }); }, run->cancel};
  // Ends the run from the worker, as Stop does; the closing line only when it ran to the end.
  auto finish = [&](const std::string& closing_line) {
    on_ui(run, [&] {
      close_store(store_);
      if (!closing_line.empty()) append_run_log(closing_line);
      view_.set_start_caption(kStartCaption);
      end_run_locked(*run);
      gate_.end();
    });
  };

  context.log("打标程序启动成功！\r\n");
  open_store(store_);
  // A Stop that came while the store was being opened closed it before it was open.
  if (!while_running(*run, [] {})) {
    close_store(store_);
    return;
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
      auto set_result = [&](const char* text) {
        result = text;
        return on_ui(run, [&] { view_.set_result(index, result); });
      };
      // The key is the buyer ID that the member update is sent with; the empty text never is.
      if (store_contains(store_, row.buyer_id) && !set_result(kAlreadyMember)) return;
      if (result.empty()) {
        context.log("正在添加" + std::to_string(i) + "会员:" + row.buyer_nick + "\r\n");
        std::string buyer_id = row.buyer_id;
        if (buyer_id.empty()) buyer_id = requests_.resolve_buyer_id(context, row.buyer_nick);
        if (row.buyer_id.empty() && store_contains(store_, buyer_id)) {
          if (!set_result(kAlreadyMember)) return;
        } else if (!buyer_id.empty() && requests_.member_add(context, buyer_id)) {
          // Remembered only once added and tagged, and only while the run is not stopped.
          if (!while_running(*run, [&] { store_remember(store_, buyer_id); })) return;
          ++successes;
          if (!set_result(kAdded)) return;
        } else {
          ++failures;
          if (!set_result(kNotAdded)) return;
          context.log("添加失败！\r\n");
        }
      }
      if (!on_ui(run, [&] { view_.scroll_to_row(index); })) return;
    }
    if (!on_ui(run, [&] { view_.show_counters(successes, failures); })) return;
    if (state_.request_failures >= kFailureLimit) {
      if (!while_running(*run, [] {})) return;
      message_box("已连续添加失败超过10个了，可能您今天已添加满5000个了，请间隔24小时后再添加！",
                  "添加失败");
      state_.request_failures = 0;
      finish({});
      return;
    }
  }
  finish("程序运行完毕！总共成功添加" + std::to_string(successes) + "个\r\n");
}

}  // namespace qv::run
