#include "run/run_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "core/ui_thread.h"
#include "fake_run_view.h"
#include "support/eventually.h"
#include "support/log_recorder.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::run {
namespace {

using test::damage_pages;
using test::eventually;
using test::fill_store;
using test::LogRecorder;
using test::make_empty_store;
using test::MessageRecorder;
using test::shown;
using test::TempFolder;
using testing_support::FakeRunView;
using testing_support::rows_with_ids;

using Lines = std::vector<std::string>;

// Runs the application's events until the condition holds; false when it did not come in time.
bool processed_until(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + test::kEventuallyTimeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

const std::string kAlready = "已是会员，跳过添加！";
const std::string kCheckPage = "https://crm.taobao.com/_____tmd_____/punish?x5secdata=t1";
const std::string kVerificationLine = "需要验证：请在浏览器中完成验证后继续";

const std::string kLimitMessage =
    "添加失败|已连续10次添加失败，已停止添加！这些买家已恢复为未添加，请查看运行日志中的原因，稍后"
    "再开始添加。";

// The marketplace as the run sees it: refusals count towards the failure limit and only a buyer
// added and tagged resets it, as the real requests do.
struct FakeRequests {
  explicit FakeRequests(RunCounters& counters) : counters(counters) {}

  BuyerRequests requests() {
    return {
        [this](const RunContext&, const std::string& nick) -> BuyerIdLookup {
          record("resolve:" + nick);
          if (const Failure failure = next_failure("card:" + nick); failure != Failure::None)
            return {{}, outcome_of(failure)};
          auto found = ids_by_nick.find(nick);
          if (found == ids_by_nick.end()) return {{}, Failure::NoBuyerId};
          return {found->second, Failure::None};
        },
        [this](const RunContext& context, const std::string& id,
               const std::string& tag_id) -> BuyerOutcome {
          // A buyer whose member update was confirmed is sent its tag only.
          record((context.member_added_before ? "tag:" : "add:") + id);
          {
            std::lock_guard<std::mutex> lock(mutex);
            tags_sent.push_back(tag_id);
          }
          if (on_add) on_add(context, id);
          if (context.cancel.cancelled()) return {Failure::NoAnswer, {}};
          if (!context.member_added_before) {
            const Failure failure = next_failure(id);
            if (failure == Failure::LoginExpired || failure == Failure::DailyLimit ||
                is_interruption(failure))
              return outcome_of(failure);
            if (refuse_all || refused.count(id) || failure == Failure::NoAnswer) {
              ++counters.request_failures;
              return {failure == Failure::NoAnswer ? failure : Failure::MemberRefused, "refused"};
            }
            context.member_added();
          }
          if (const Failure at_tag = next_failure("tag:" + id); at_tag != Failure::None)
            return outcome_of(at_tag);
          if (untaggable.count(id)) {
            ++counters.request_failures;
            return {Failure::TagRefused, "设置失败"};
          }
          // As the real requests: confirmed, then judged unless stopped meanwhile.
          context.tagged();
          if (on_tagged) on_tagged(context, id);
          if (context.cancel.cancelled()) return {Failure::NoAnswer, {}};
          counters.request_failures = 0;
          return {};
        }};
  }
  // An interruption as the marketplace gives it: a check page, or a busy answer.
  BuyerOutcome outcome_of(Failure failure) const {
    if (failure == Failure::Verification) return BuyerOutcome::verification(kCheckPage);
    if (failure == Failure::Busy) return BuyerOutcome::busy(retry_after_seconds);
    return failure;
  }
  // The failure queued for the buyer's next request, if any.
  Failure next_failure(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto queued = failures.find(id);
    if (queued == failures.end() || queued->second.empty()) return Failure::None;
    const Failure failure = queued->second.front();
    queued->second.erase(queued->second.begin());
    return failure;
  }
  void record(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  std::size_t call_count() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls.size();
  }
  Lines take_calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(calls, {});
  }

  RunCounters& counters;
  std::map<std::string, std::string> ids_by_nick;
  std::set<std::string> refused;
  std::set<std::string> untaggable;
  bool refuse_all = false;
  // One per request, in order: by buyer ID, by "tag:" and the buyer ID for its tag assignment,
  // or by "card:" and the nickname for its name card.
  std::map<std::string, std::vector<Failure>> failures;
  int retry_after_seconds = 0;  // of every busy answer
  std::function<void(const RunContext&, const std::string&)> on_add;
  // Right after the marketplace confirmed the buyer's tag.
  std::function<void(const RunContext&, const std::string&)> on_tagged;
  std::mutex mutex;
  Lines calls;
  Lines tags_sent;
};

const std::string kShop = "测试旗舰店";

store::StoreKey key(const std::string& buyer_id) { return {kShop, "7", buyer_id}; }

class TaggingRun : public testing::Test {
 protected:
  TaggingRun() {
    make_empty_store(dir.path());
    state.session_token.set("tok");
    state.selected_tag_id.set("7");
    state.shop_name = kShop;
  }

  bool remembered(const std::string& buyer_id) {
    store::Store reader(dir.path());
    return reader.open_records() == store::StoreOpening::Opened &&
           reader.lookup(key(buyer_id)) == store::StoreLookup::Found;
  }

  // Starts a run over the view and waits until it has ended by itself.
  void run_to_end(FakeRunView& view) {
    RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
    runs.press();
    runs.wait_for_worker();
    EXPECT_FALSE(runs.running());
  }

  TempFolder dir;
  MessageRecorder messages;
  LogRecorder log;
  shop::ShopState state;
  RunCounters counters;
  store::Store store{dir.path()};
  WorkGate gate;
  FakeRequests fake{counters};
};

TEST_F(TaggingRun, AddsEveryBuyerOnceAcrossRuns) {
  FakeRunView first(rows_with_ids(3));
  run_to_end(first);
  EXPECT_EQ(first.results(), Lines(3, "添加成功"));
  EXPECT_EQ(first.counters(), std::make_pair(3, 0));
  EXPECT_EQ(first.scrolled(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(first.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2", "add:3"}));
  EXPECT_EQ(log.lines(),
            (Lines{"打标程序启动成功！\r\n", "正在添加1会员:nick1\r\n", "正在添加2会员:nick2\r\n",
                   "正在添加3会员:nick3\r\n", "程序运行完毕！总共成功添加3个\r\n"}));
  EXPECT_EQ(first.notices(), Lines{"添加完毕|程序运行完毕！总共成功添加3个"});
  EXPECT_FALSE(store.records_open());
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::None);
  gate.end();

  FakeRunView second(rows_with_ids(3));
  run_to_end(second);
  EXPECT_EQ(second.results(), Lines(3, kAlready));
  EXPECT_EQ(second.counters(), std::make_pair(0, 0));
  EXPECT_TRUE(fake.take_calls().empty());
  EXPECT_TRUE(shown(messages).empty());
}

TEST_F(TaggingRun, NicknameOnlyRowsAreKeyedByTheirResolvedId) {
  fake.ids_by_nick = {{"张三", "100"}, {"李四", "1"}};
  ASSERT_EQ(store.open_records(), store::StoreOpening::Opened);
  store.remember(key("1"));
  store.close_records();
  FakeRunView view(
      {{"1", "张三", "", ""}, {"2", "李四", "", ""}, {"3", "无名", "", ""}, {"4", "", "5", ""}});
  run_to_end(view);
  EXPECT_EQ(view.results(), (Lines{"添加成功", kAlready, "添加失败", ""}));
  EXPECT_EQ(fake.take_calls(), (Lines{"resolve:张三", "add:100", "resolve:李四", "resolve:无名"}));
  EXPECT_EQ(view.counters(), std::make_pair(1, 1));
  EXPECT_EQ(view.scrolled(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(counters.request_failures, 0) << "an unknown buyer is no refused request";
  EXPECT_TRUE(remembered("100"));
  EXPECT_FALSE(remembered(""));
}

TEST_F(TaggingRun, BuyerNotTaggedIsNotRememberedAndIsRetried) {
  fake.untaggable = {"2"};
  FakeRunView first(rows_with_ids(2));
  run_to_end(first);
  EXPECT_EQ(first.results(), (Lines{"添加成功", "添加失败"}));
  EXPECT_EQ(log.lines().at(3), "添加失败！原因：淘宝拒绝设置标签（设置失败）\r\n");
  fake.take_calls();

  fake.untaggable.clear();
  FakeRunView second(rows_with_ids(2));
  run_to_end(second);
  EXPECT_EQ(second.results(), (Lines{kAlready, "添加成功"}));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:2"}));
}

TEST_F(TaggingRun, RowsWithAResultGetNoRequest) {
  FakeRunView view({{"1", "a", "1", "添加失败"}, {"2", "b", "2", "添加成功"}, {"3", "c", "3", ""}});
  run_to_end(view);
  EXPECT_EQ(fake.take_calls(), (Lines{"add:3"}));
  EXPECT_EQ(view.results(), (Lines{"添加失败", "添加成功", "添加成功"}));
  EXPECT_EQ(log.lines().at(1), "正在添加3会员:c\r\n");
}

TEST_F(TaggingRun, TenConsecutiveRefusalsStopTheRun) {
  fake.refuse_all = true;
  FakeRunView view(rows_with_ids(13));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(13, "")) << "the refused rows are given back";
  EXPECT_EQ(view.reasons().at(9), "淘宝拒绝添加会员（refused）") << "with their reasons";
  EXPECT_EQ(view.counters(), std::make_pair(0, 0));
  EXPECT_EQ(shown(messages), Lines{kLimitMessage});
  EXPECT_EQ(view.notices(), Lines{kLimitMessage});
  EXPECT_EQ(counters.request_failures, 0);
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_NE(log.lines().back().rfind("程序运行完毕", 0), 0u) << "no closing line";
  EXPECT_FALSE(store.records_open());
}

TEST_F(TaggingRun, RefusalsWithSuccessesBetweenDoNotStopTheRun) {
  for (int i = 1; i <= 19; ++i)
    if (i != 10) fake.refused.insert(std::to_string(i));
  FakeRunView view(rows_with_ids(19));
  run_to_end(view);
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_EQ(view.counters(), std::make_pair(1, 18));
  EXPECT_EQ(counters.request_failures, 9);
}

TEST_F(TaggingRun, FailureLimitCarriesOverFromTheLastRun) {
  counters.request_failures = 7;
  fake.refuse_all = true;
  FakeRunView view(rows_with_ids(5));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(5, "")) << "this run's three refused rows are given back";
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2", "add:3"}));
  EXPECT_EQ(shown(messages), Lines{kLimitMessage});
}

TEST_F(TaggingRun, StopAbortsTheRequestInFlightAndWritesNothingMore) {
  std::promise<void> second_request_sent;
  fake.on_add = [&](const RunContext& context, const std::string& id) {
    if (id != "2") return;
    second_request_sent.set_value();
    while (!context.cancel.cancelled()) std::this_thread::yield();  // a request that never finishes
  };
  FakeRunView view(rows_with_ids(4));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  ASSERT_EQ(second_request_sent.get_future().wait_for(test::kEventuallyTimeout),
            std::future_status::ready);
  runs.press();
  // At once, before the worker has unwound.
  EXPECT_FALSE(runs.running());
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::None);
  gate.end();
  runs.wait_for_worker();
  EXPECT_FALSE(store.records_open());

  EXPECT_EQ(view.results(), (Lines{"添加成功", "", "", ""}));
  EXPECT_EQ(view.counters(), std::make_pair(1, 0));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2"}));
  EXPECT_EQ(log.lines().back(), "正在添加2会员:nick2\r\n");
  EXPECT_EQ(counters.request_failures, 0) << "an aborted request is no refusal";
  EXPECT_TRUE(remembered("1"));
  EXPECT_FALSE(remembered("2"));
}

TEST_F(TaggingRun, ClearingTheStoreDuringARunLetsTheRunGoOnWithoutIt) {
  fake.on_add = [&](const RunContext&, const std::string& id) {
    if (id == "2") store.clear_records();
  };
  FakeRunView view(rows_with_ids(3));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(3, "添加成功"));
  EXPECT_FALSE(remembered("1"));
  EXPECT_FALSE(remembered("3"));
}

TEST_F(TaggingRun, MissingStoreIsReportedOnceAndTheRunGoesOn) {
  std::filesystem::remove(dir.file("data.edb"));
  FakeRunView view(rows_with_ids(2));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(2, "添加成功"));
  EXPECT_EQ(shown(messages), Lines{"数据库缺失|导入去重复数据库缺失！将影响导入去重复功能！"});
}

TEST_F(TaggingRun, RowsThatVanishDuringTheRunArePassedOver) {
  FakeRunView view(rows_with_ids(3));
  fake.on_add = [&](const RunContext&, const std::string&) { view.clear_rows(); };
  run_to_end(view);
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1"}));
  EXPECT_EQ(view.counters(), std::make_pair(0, 0)) << "the counts are the empty list's";
  EXPECT_TRUE(remembered("1"));
}

struct StartCheckCase {
  const char* name;
  std::string token;
  std::string tag;
  bool import_running;
  std::string message;
};

class StartChecks : public TaggingRun, public testing::WithParamInterface<StartCheckCase> {};

TEST_P(StartChecks, RefuseToStart) {
  const StartCheckCase& c = GetParam();
  state.session_token.set(c.token);
  FakeRunView view(rows_with_ids(1));
  view.set_tag(c.tag);
  if (c.import_running) gate.try_begin(WorkGate::Work::Import);
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  EXPECT_FALSE(runs.running());
  EXPECT_FALSE(runs.wait_for_worker()) << "no worker was started";
  EXPECT_TRUE(view.captions().empty());
  EXPECT_EQ(shown(messages), Lines{c.message});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartChecks,
    testing::Values(
        StartCheckCase{"no_token", "", "老客户", false, "信息：|请先登录淘宝账号再打标操作！"},
        StartCheckCase{"no_tag", "tok", "", false, "信息：|请先选择要将会员导入到的标签名字！"},
        StartCheckCase{"import_under_way", "tok", "老客户", true,
                       "信息：|正在导入买家，请导入完成后再开始添加！"}),
    [](const testing::TestParamInfo<StartCheckCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(TaggingRun, StopNeedsNoTokenAndNoImportStartsDuringARun) {
  std::promise<void> request_sent;
  fake.on_add = [&](const RunContext& context, const std::string&) {
    request_sent.set_value();
    while (!context.cancel.cancelled()) std::this_thread::yield();
  };
  FakeRunView view(rows_with_ids(1));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  ASSERT_EQ(request_sent.get_future().wait_for(test::kEventuallyTimeout),
            std::future_status::ready);
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::Run);
  state.session_token.set("");
  view.set_tag("");
  runs.press();
  EXPECT_FALSE(runs.running());
  EXPECT_TRUE(shown(messages).empty());
}

// With an application object the worker's calls wait for the UI thread; closing the window must
// not hang on a worker that waits there.
TEST_F(TaggingRun, ShutdownDoesNotWaitForTheUiThread) {
  int argc = 1;
  char name[] = "run_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  FakeRunView view(rows_with_ids(3));
  {
    RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
    runs.press();
    runs.shutdown();  // the UI thread never ran the worker's first call
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(fake.take_calls().empty());

  FakeRunView second(rows_with_ids(3));
  RunController runs(state, counters, store, second.list(), gate, second, fake.requests());
  runs.press();
  ASSERT_TRUE(processed_until([&] { return !runs.running(); }));
  EXPECT_EQ(second.results(), Lines(3, "添加成功"));
}

// A buyer done under one tag or in one shop is sent again for another; the tag is the one chosen
// when the buyer's row comes up.
TEST_F(TaggingRun, AnotherTagOrShopSendsTheBuyerAgain) {
  FakeRunView first(rows_with_ids(2));
  run_to_end(first);
  fake.take_calls();

  state.selected_tag_id.set("8");
  FakeRunView second(rows_with_ids(2));
  run_to_end(second);
  EXPECT_EQ(second.results(), Lines(2, "添加成功"));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2"}));

  state.shop_name = "另一家店";
  FakeRunView third(rows_with_ids(2));
  run_to_end(third);
  EXPECT_EQ(third.results(), Lines(2, "添加成功"));
  fake.take_calls();

  state.shop_name = kShop;
  FakeRunView again(rows_with_ids(2));
  run_to_end(again);
  EXPECT_EQ(again.results(), Lines(2, kAlready));
  EXPECT_TRUE(fake.take_calls().empty());
  EXPECT_EQ(fake.tags_sent, (Lines{"7", "7", "8", "8", "8", "8"}));
}

enum class RightAfter { Stop, Close };

struct ConfirmedCase {
  const char* name;
  RightAfter what;
};

class ConfirmedTag : public TaggingRun, public testing::WithParamInterface<ConfirmedCase> {};

// The marketplace confirmed buyer 2's tag; Stop or closing the window comes right after. The buyer
// is remembered and its row shows it (the list holds what the store holds), and the stopped run
// shows nothing more.
TEST_P(ConfirmedTag, IsRememberedWhateverComesRightAfter) {
  std::promise<void> confirmed;
  fake.on_tagged = [&](const RunContext& context, const std::string& id) {
    if (id != "2") return;
    confirmed.set_value();
    while (!context.cancel.cancelled()) std::this_thread::yield();
  };
  FakeRunView view(rows_with_ids(3));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  ASSERT_EQ(confirmed.get_future().wait_for(test::kEventuallyTimeout), std::future_status::ready);
  if (GetParam().what == RightAfter::Stop) {
    runs.press();
    EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"})) << "at once";
    runs.wait_for_worker();
  } else {
    runs.shutdown();
  }
  EXPECT_EQ(view.results(), (Lines{"添加成功", "添加成功", ""}));
  EXPECT_EQ(view.counters(), std::make_pair(2, 0));
  EXPECT_EQ(log.lines().back(), "正在添加2会员:nick2\r\n");
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_FALSE(store.records_open());
  EXPECT_TRUE(remembered("2"));
  EXPECT_FALSE(remembered("3"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfirmedTag,
                         testing::Values(ConfirmedCase{"stop", RightAfter::Stop},
                                         ConfirmedCase{"close", RightAfter::Close}),
                         [](const testing::TestParamInfo<ConfirmedCase>& info) {
                           return std::string(info.param.name);
                         });

// Stopped before it got to its store: the run shows no box afterwards.
TEST_F(TaggingRun, StoppedRunShowsNoMessageBox) {
  std::filesystem::remove(dir.file("data.edb"));
  FakeRunView view(rows_with_ids(2));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  runs.press();
  runs.wait_for_worker();
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_TRUE(view.notices().empty());
  EXPECT_TRUE(fake.take_calls().empty());
}

// The window closes while the worker's box is up (the box shown on the UI thread, as the real one
// is): closing does not wait for the box, and the box does not wait for the closing.
TEST_F(TaggingRun, ClosingDuringAWorkersMessageDoesNotHang) {
  int argc = 1;
  char name[] = "run_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::filesystem::remove(dir.file("data.edb"));
  FakeRunView view(rows_with_ids(3));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  Lines boxes;
  bool closed = false;
  MessageBoxHandler previous = set_message_box_handler([&](const MessageRequest& request) {
    ask_on_ui([&] {
      boxes.push_back(request.title + "|" + request.text);
      runs.shutdown();
      closed = true;
    });
    return MessageAnswer::Ok;
  });
  runs.press();
  ASSERT_TRUE(processed_until([&] { return closed; }));
  set_message_box_handler(previous);
  EXPECT_EQ(boxes, Lines{"数据库缺失|导入去重复数据库缺失！将影响导入去重复功能！"});
  EXPECT_FALSE(runs.running());
  EXPECT_TRUE(fake.take_calls().empty());
}

// The limit's box comes once the run has ended: the button is back and the store closed first.
TEST_F(TaggingRun, FailureLimitEndsTheRunBeforeItsBox) {
  fake.refuse_all = true;
  FakeRunView view(rows_with_ids(10));
  std::vector<std::string> captions_at_box;
  bool store_open_at_box = true;
  MessageBoxHandler previous = set_message_box_handler([&](const MessageRequest&) {
    captions_at_box = view.captions();
    store_open_at_box = store.records_open();
    return MessageAnswer::Ok;
  });
  run_to_end(view);
  set_message_box_handler(previous);
  EXPECT_EQ(captions_at_box, (Lines{"停止", "开始添加"}));
  EXPECT_FALSE(store_open_at_box);
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::None);
  gate.end();
}

struct StoreFaultCase {
  const char* name;
  void (*before_run)(const std::string& folder);
  // Runs before buyer 2's request when set; then buyer 1's confirmation, store in use.
  bool before_second_buyer;
  Lines results;
  std::string message;
};

class StoreFault : public TaggingRun, public testing::WithParamInterface<StoreFaultCase> {};

// The store never fails silently: a store that cannot be used is reported when the run starts
// (and the run goes on without it), one that fails during the run stops it with a message; each
// row keeps its true result.
TEST_P(StoreFault, IsReportedAndEveryRowKeepsItsTrueResult) {
  const StoreFaultCase& c = GetParam();
  c.before_run(dir.path());
  std::optional<test::FullDisk> full_disk;
  if (c.before_second_buyer) {
    fake.on_add = [&](const RunContext&, const std::string& id) {
      if (id == "2") full_disk.emplace(dir.path());
    };
  } else {
    fake.on_tagged = [&](const RunContext&, const std::string& id) {
      if (id == "1") damage_pages(dir.path());
    };
  }
  FakeRunView view(rows_with_ids(3));
  run_to_end(view);
  full_disk.reset();
  EXPECT_EQ(view.results(), c.results);
  EXPECT_EQ(shown(messages), Lines{c.message});
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_FALSE(store.records_open());
}

void remove_store(const std::string& folder) { std::filesystem::remove(folder + "/data.edb"); }

void foreign_store(const std::string& folder) {
  remove_store(folder);
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void damaged_store(const std::string& folder) {
  fill_store(folder, 5000, "其他店");
  damage_pages(folder);
}

const Lines kAllAdded(3, "添加成功");
const char kMissing[] = "数据库缺失|导入去重复数据库缺失！将影响导入去重复功能！";

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreFault,
    testing::Values(
        StoreFaultCase{"missing", remove_store, false, kAllAdded, kMissing},
        StoreFaultCase{"foreign_sqlite_file", foreign_store, false, kAllAdded, kMissing},
        StoreFaultCase{"damaged_file", damaged_store, false, kAllAdded,
                       "数据库错误|导入去重复数据库已损坏！将影响导入去重复功能！"},
        StoreFaultCase{"damaged_during_the_run",
                       [](const std::string& f) { fill_store(f, 5000, "其他店"); }, false,
                       Lines{"添加成功", "", ""},
                       "数据库错误|导入去重复数据库读取失败，已停止添加！数据库文件可能已损坏。"},
        StoreFaultCase{
            "disk_full_during_the_run", [](const std::string&) {}, true,
            Lines{"添加成功", "添加成功", ""},
            "数据库错误|导入去重复数据库写入失败，已停止添加！请检查磁盘空间和文件权限。"}),
    [](const testing::TestParamInfo<StoreFaultCase>& info) {
      return std::string(info.param.name);
    });

// Only a buyer's own failure is final; one that met no answer is sent again by the next run.
TEST_F(TaggingRun, EveryFailureHasItsReasonAndOnlyOwnFailuresAreFinal) {
  fake.refused = {"3"};
  fake.failures["4"] = {Failure::NoAnswer};
  fake.untaggable = {"5"};
  fake.failures["card:f"] = {Failure::NoAnswer};
  fake.ids_by_nick["f"] = "6";
  FakeRunView view({{"1", "a", "1", ""},
                    {"2", "无名", "", ""},
                    {"3", "c", "3", ""},
                    {"4", "d", "4", ""},
                    {"5", "e", "5", ""},
                    {"6", "f", "", ""}});
  run_to_end(view);
  EXPECT_EQ(view.results(), (Lines{"添加成功", "添加失败", "添加失败", "", "添加失败", ""}));
  EXPECT_EQ(view.reasons(),
            (std::map<int, std::string>{{0, ""},
                                        {1, "买家名片上没有买家ID"},
                                        {2, "淘宝拒绝添加会员（refused）"},
                                        {3, "淘宝没有应答（网络中断、超时或服务器出错）"},
                                        {4, "淘宝拒绝设置标签（设置失败）"},
                                        {5, "淘宝没有应答（网络中断、超时或服务器出错）"}}));
  EXPECT_EQ(view.counters(), std::make_pair(1, 3));
  const Lines lines = log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "添加失败！原因：买家名片上没有买家ID\r\n"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "暂未添加！原因：淘宝没有应答（网络中断、超时或服务器出错），下次开始添加时"
                      "会重新添加。\r\n"),
            lines.end());
  fake.take_calls();

  run_to_end(view);
  EXPECT_EQ(fake.take_calls(), (Lines{"add:4", "resolve:f", "add:6"}));
  EXPECT_EQ(view.results().at(3), "添加成功");
  EXPECT_EQ(view.reasons().at(3), "");
  EXPECT_EQ(view.results().at(5), "添加成功");
}

// A clock that the test moves; starts at 23:00 Beijing time on 2026-12-13.
struct TestClock {
  std::shared_ptr<std::atomic<std::int64_t>> seconds =
      std::make_shared<std::atomic<std::int64_t>>(1797174000);
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  Clock clock() const {
    return [seconds = seconds, reads = reads] {
      ++*reads;
      return std::chrono::system_clock::time_point(std::chrono::seconds(*seconds));
    };
  }
  // Lets time pass, a second at a time, until the run has ended (up to 30 seconds).
  bool pass_until_over(const RunController& runs) const {
    return eventually([&] {
      *seconds += 1;
      return !runs.running();
    });
  }
  // Waits until the run has looked at the clock a few more times.
  bool looked_again() const {
    const int seen = *reads;
    return eventually([&] { return *reads >= seen + 3; });
  }
};

// Waits up to 30 seconds until the run log holds a line with this text.
bool wait_for_line(LogRecorder& log, const std::string& part) {
  return eventually([&] {
    for (const std::string& line : log.lines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  });
}

// The run stops before passing the day's allowance, says how many remain and when it goes on,
// and goes on by itself once the marketplace's next day has begun.
TEST_F(TaggingRun, DailyAllowanceWaitsForTheNextMarketplaceDay) {
  TestClock now;
  FakeRunView view(rows_with_ids(5));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.set_daily_allowance({3, now.clock()});
  runs.press();
  ASSERT_TRUE(wait_for_line(log, "自动继续添加"));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2", "add:3"}));
  EXPECT_EQ(log.lines().back(),
            "今日已添加满3个（淘宝每天的上限），已暂停添加，还剩2个买家未添加。将于北京时间2026-"
            "12-14 00:00后自动继续添加。\r\n");
  EXPECT_TRUE(runs.running());
  *now.seconds += 3600;  // midnight in Beijing
  runs.wait_for_worker();
  EXPECT_EQ(fake.take_calls(), (Lines{"add:4", "add:5"}));
  EXPECT_EQ(view.results(), Lines(5, "添加成功"));
  EXPECT_EQ(view.daily_adds(), (Lines{"0/3", "1/3", "2/3", "3/3", "0/3", "1/3", "2/3"}));
  EXPECT_EQ(shown(messages).size(), 1u);
  EXPECT_EQ(shown(messages).at(0).rfind(
                "今日已达上限|今日已添加满3个（淘宝每天的上限），已暂停添加，还剩2个", 0),
            0u);
  EXPECT_EQ(view.notices(),
            (Lines{"今日已达上限|今日已添加满3个（淘宝每天的上限），已暂停添加，还剩2个买家未添加。"
                   "将于北京时间2026-12-14 00:00后自动继续添加。",
                   "添加完毕|程序运行完毕！总共成功添加5个"}));

  store::Store reader(dir.path());
  ASSERT_EQ(reader.open_records(), store::StoreOpening::Opened);
  EXPECT_EQ(reader.adds_on(kShop, "2026-12-13"), 3);
  EXPECT_EQ(reader.adds_on(kShop, "2026-12-14"), 2);
  EXPECT_EQ(reader.adds_on("另一家店", "2026-12-14"), 0);
}

// The count is kept in the store: a later run of the same day starts from it, and Stop ends the
// wait with nothing more shown.
TEST_F(TaggingRun, DailyCountCarriesOverAndStopEndsTheWait) {
  TestClock now;
  {
    FakeRunView first(rows_with_ids(2));
    RunController runs(state, counters, store, first.list(), gate, first, fake.requests());
    runs.set_daily_allowance({3, now.clock()});
    runs.press();
    runs.wait_for_worker();
  }
  FakeRunView second(rows_with_ids(3, 3));
  RunController runs(state, counters, store, second.list(), gate, second, fake.requests());
  runs.set_daily_allowance({3, now.clock()});
  runs.press();
  ASSERT_TRUE(wait_for_line(log, "还剩2个买家未添加"));
  runs.press();
  runs.wait_for_worker();
  EXPECT_EQ(second.results(), (Lines{"添加成功", "", ""}));
  EXPECT_EQ(second.daily_adds().front(), "2/3");
  const std::size_t boxes = shown(messages).size();
  *now.seconds += 3600;  // the stopped run's worker is gone: nothing waits for the new day
  EXPECT_EQ(shown(messages).size(), boxes);
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2", "add:3"}));
}

enum class AfterLogin { SameShop, OtherShop, Stop };

struct LoginCase {
  const char* name;
  AfterLogin what;
  Lines results;
  Lines calls;
  Lines messages;
};

class ExpiredLogin : public TaggingRun, public testing::WithParamInterface<LoginCase> {};

// The login expires at buyer 2: the run pauses there without marking it and asks for the login.
TEST_P(ExpiredLogin, PausesOnTheBuyerUntilTheSameShopIsBack) {
  const LoginCase& c = GetParam();
  fake.failures["2"] = {Failure::LoginExpired};
  FakeRunView view(rows_with_ids(3));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  ASSERT_TRUE(eventually([&] { return view.login_asked() > 0; }));
  EXPECT_EQ(view.notices(),
            Lines{"店铺登录已失效|店铺登录已失效，已暂停添加！请在打开的登录窗口中重新登录店铺"
                  "测试旗舰店，登录后从这个买家继续添加。"});
  EXPECT_EQ(view.results(), (Lines{"添加成功", "", ""}));
  EXPECT_TRUE(runs.running());
  switch (c.what) {
    case AfterLogin::SameShop:
      runs.shop_recognised(kShop);
      break;
    case AfterLogin::OtherShop:
      runs.shop_recognised("另一家店");
      break;
    case AfterLogin::Stop:
      runs.press();
      break;
  }
  runs.wait_for_worker();
  EXPECT_EQ(view.results(), c.results);
  EXPECT_EQ(fake.take_calls(), c.calls);
  EXPECT_EQ(shown(messages), c.messages);
  // The run's end or the other shop is told too; Stop is the seller's own doing.
  EXPECT_EQ(view.notices().size(), c.what == AfterLogin::Stop ? 1u : 2u);
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_EQ(view.counters().second, 0);
  EXPECT_EQ(counters.request_failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpiredLogin,
    testing::Values(
        LoginCase{"same_shop",
                  AfterLogin::SameShop,
                  Lines(3, "添加成功"),
                  Lines{"add:1", "add:2", "add:2", "add:3"},
                  {}},
        LoginCase{
            "other_shop", AfterLogin::OtherShop, Lines{"添加成功", "", ""}, Lines{"add:1", "add:2"},
            Lines{"店铺不同|重新登录的是另一家店铺（另一家店），已停止添加！请登录店铺测试旗舰"
                  "店后再开始添加。"}},
        LoginCase{
            "stop", AfterLogin::Stop, Lines{"添加成功", "", ""}, Lines{"add:1", "add:2"}, {}}),
    [](const testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

// Row 2 has no ID: its name card is read first.
std::vector<buyers::BuyerRow> rows_with_a_name_card() {
  return {{"1", "nick1", "1", ""}, {"2", "nick2", "", ""}, {"3", "nick3", "3", ""}};
}

struct VerificationCase {
  const char* name;
  const char* interrupted;  // the request that meets the verification, as FakeRequests names it
  Lines calls;
  Lines daily_adds;
};

class Verification : public TaggingRun, public testing::WithParamInterface<VerificationCase> {};

// The run pauses on the buyer, shows the check page and sends the same buyer again once the
// seller has passed it; nobody is marked failed, nobody is sent twice, nothing counts as refused.
TEST_P(Verification, PausesOnTheBuyerUntilTheCheckIsPassed) {
  const VerificationCase& c = GetParam();
  TestClock now;
  fake.ids_by_nick = {{"nick2", "2"}};
  fake.failures[c.interrupted] = {Failure::Verification};
  FakeRunView view(rows_with_a_name_card());
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.set_daily_allowance({10, now.clock()});
  runs.press();
  ASSERT_TRUE(eventually([&] { return view.checks_shown().size() == 1; }));
  EXPECT_EQ(view.checks_shown().at(0), kVerificationLine + "|" + kCheckPage);
  EXPECT_EQ(view.results(), (Lines{"添加成功", "", ""}));
  EXPECT_EQ(view.reasons().at(1), "淘宝要求验证");
  EXPECT_TRUE(runs.running());
  runs.verification_passed();
  ASSERT_TRUE(now.pass_until_over(runs));  // the pace is slower now
  runs.wait_for_worker();
  EXPECT_EQ(view.results(), Lines(3, "添加成功"));
  EXPECT_EQ(fake.take_calls(), c.calls);
  EXPECT_EQ(view.daily_adds(), c.daily_adds);
  EXPECT_EQ(view.counters(), std::make_pair(3, 0));
  EXPECT_EQ(counters.request_failures, 0);
  EXPECT_TRUE(shown(messages).empty());
  const std::string text = log.text();
  EXPECT_NE(text.find(kVerificationLine + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("已将每个买家的间隔调整为1秒（本次添加）。"), std::string::npos);
  EXPECT_NE(text.find("验证已完成，重新添加这个买家！"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Verification,
    testing::Values(VerificationCase{"at_the_member_update",
                                     "2",
                                     {"add:1", "resolve:nick2", "add:2", "add:2", "add:3"},
                                     {"0/10", "1/10", "2/10", "3/10"}},
                    VerificationCase{"at_the_tag_assignment",
                                     "tag:2",
                                     {"add:1", "resolve:nick2", "add:2", "tag:2", "add:3"},
                                     {"0/10", "1/10", "2/10", "3/10"}},
                    VerificationCase{"at_the_name_card",
                                     "card:nick2",
                                     {"add:1", "resolve:nick2", "resolve:nick2", "add:2", "add:3"},
                                     {"0/10", "1/10", "2/10", "3/10"}}),
    [](const testing::TestParamInfo<VerificationCase>& info) {
      return std::string(info.param.name);
    });

// A verification that comes back right after a pass counts again; the third in a row ends the
// run with a message, the buyer left unhandled.
TEST_F(TaggingRun, ThirdVerificationInARowStopsTheRun) {
  fake.failures["2"] = {Failure::Verification, Failure::Verification, Failure::Verification};
  FakeRunView view(rows_with_ids(3));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.press();
  for (std::size_t passed = 1; passed <= 2; ++passed) {
    ASSERT_TRUE(eventually([&] { return view.checks_shown().size() == passed; }));
    runs.verification_passed();
  }
  runs.wait_for_worker();
  EXPECT_EQ(view.checks_shown().size(), 2u);
  EXPECT_EQ(view.results(), (Lines{"添加成功", "", ""}));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2", "add:2", "add:2"}));
  EXPECT_EQ(
      shown(messages),
      Lines{"需要验证|淘宝连续3次要求验证，已停止添加！未添加的买家已保留，请稍后再开始添加。"});
  EXPECT_EQ(
      view.notices(),
      (Lines{"需要验证|需要验证：请在浏览器中完成验证后继续",
             "需要验证|需要验证：请在浏览器中完成验证后继续",
             "需要验证|淘宝连续3次要求验证，已停止添加！未添加的买家已保留，请稍后再开始添加。"}));
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_EQ(counters.request_failures, 0);
  EXPECT_NE(log.text().find("已将每个买家的间隔调整为2秒"), std::string::npos);
}

struct BusyCase {
  const char* name;
  int retry_after_seconds;
  Lines waits;  // the lines that announce and count down the wait
};

class BusyMarketplace : public TaggingRun, public testing::WithParamInterface<BusyCase> {};

// A busy answer is waited out (Retry-After, else 60 s) and the same buyer goes again; the wait
// counts down in the run log, and nothing counts as refused or against the allowance.
TEST_P(BusyMarketplace, WaitsThenSendsTheSameBuyerAgain) {
  const BusyCase& c = GetParam();
  TestClock now;
  fake.retry_after_seconds = c.retry_after_seconds;
  fake.failures["2"] = {Failure::Busy};
  FakeRunView view(rows_with_ids(3));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.set_daily_allowance({10, now.clock()});
  runs.press();
  ASSERT_TRUE(wait_for_line(log, "秒后重新添加这个买家"));
  // Every ten seconds on the clock, one more line, until the wait is over.
  while (log.text().find("等待结束") == std::string::npos) {
    const std::size_t lines = log.lines().size();
    *now.seconds += 10;
    ASSERT_TRUE(eventually([&] { return log.lines().size() > lines; }));
  }
  ASSERT_TRUE(now.pass_until_over(runs));
  runs.wait_for_worker();
  EXPECT_EQ(view.results(), Lines(3, "添加成功"));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2", "add:2", "add:3"}));
  EXPECT_EQ(counters.request_failures, 0);
  EXPECT_EQ(view.daily_adds().back(), "3/10");
  Lines waits;
  for (const std::string& line : log.lines()) {
    if (line.find("等待") != std::string::npos ||
        line.find("重新添加这个买家") != std::string::npos)
      waits.push_back(line);
  }
  EXPECT_EQ(waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyMarketplace,
    testing::Values(BusyCase{"without_retry_after",
                             0,
                             {"淘宝繁忙或访问受限，已暂停添加，60秒后重新添加这个买家。\r\n",
                              "还需等待50秒……\r\n", "还需等待40秒……\r\n", "还需等待30秒……\r\n",
                              "还需等待20秒……\r\n", "还需等待10秒……\r\n",
                              "等待结束，重新添加这个买家！\r\n"}},
                    BusyCase{"with_retry_after",
                             15,
                             {"淘宝繁忙或访问受限，已暂停添加，15秒后重新添加这个买家。\r\n",
                              "还需等待10秒……\r\n", "等待结束，重新添加这个买家！\r\n"}}),
    [](const testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

// Busy answers in a row wait longer each time: 60 s, 120 s, 240 s, 480 s, then 10 minutes.
TEST_F(TaggingRun, BusyWaitsGrowToTenMinutes) {
  TestClock now;
  fake.failures["1"] = std::vector<Failure>(6, Failure::Busy);
  FakeRunView view(rows_with_ids(1));
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.set_daily_allowance({10, now.clock()});
  runs.press();
  Lines announced;
  for (const int seconds : {60, 120, 240, 480, 600, 600}) {
    const std::string line = "，" + std::to_string(seconds) + "秒后重新添加这个买家";
    ASSERT_TRUE(eventually([&] {
      const Lines lines = log.lines();
      return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
               return l.find(line) != std::string::npos;
             }) > std::count(announced.begin(), announced.end(), line);
    })) << seconds;
    announced.push_back(line);
    *now.seconds += seconds;
  }
  runs.wait_for_worker();
  EXPECT_EQ(view.results(), Lines{"添加成功"});
  EXPECT_NE(log.text().find("已将每个买家的间隔调整为32秒"), std::string::npos);
}

enum class Wait { Verification, Busy, Pace };

struct StopCase {
  const char* name;
  Wait wait;
  const char* line;  // the log line that shows the wait has begun
};

class StopDuringAWait : public TaggingRun, public testing::WithParamInterface<StopCase> {};

// Stop ends every wait at once; the waiting buyer stays unhandled and nothing more is shown.
TEST_P(StopDuringAWait, EndsItAtOnce) {
  const StopCase& c = GetParam();
  TestClock now;
  if (c.wait == Wait::Verification) fake.failures["2"] = {Failure::Verification};
  if (c.wait == Wait::Busy) fake.failures["2"] = {Failure::Busy};
  FakeRunView view(rows_with_ids(3));
  view.set_pace_seconds(c.wait == Wait::Pace ? 30 : 0);
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.set_daily_allowance({10, now.clock()});
  runs.press();
  ASSERT_TRUE(eventually([&] { return view.results().at(0) == "添加成功"; }));
  ASSERT_TRUE(wait_for_line(log, c.line));
  runs.press();
  runs.wait_for_worker();
  EXPECT_EQ(view.results(), (Lines{"添加成功", "", ""}));
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_EQ(fake.take_calls().back(), c.wait == Wait::Pace ? "add:1" : "add:2");
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringAWait,
                         testing::Values(StopCase{"verification", Wait::Verification, "需要验证"},
                                         StopCase{"busy", Wait::Busy, "秒后重新添加这个买家"},
                                         StopCase{"pace", Wait::Pace, "正在添加1会员"}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                           return std::string(info.param.name);
                         });

// The seller's pace spaces the buyers: the next buyer goes only once the clock has moved on.
TEST_F(TaggingRun, PaceSpacesTheBuyers) {
  TestClock now;
  FakeRunView view(rows_with_ids(3));
  view.set_pace_seconds(20);
  RunController runs(state, counters, store, view.list(), gate, view, fake.requests());
  runs.set_daily_allowance({10, now.clock()});
  runs.press();
  for (const std::size_t sent : {1u, 2u, 3u}) {
    ASSERT_TRUE(eventually([&] { return fake.call_count() == sent; }));
    if (sent == 3) break;
    ASSERT_TRUE(now.looked_again());
    EXPECT_EQ(fake.call_count(), sent) << "sent before its time";
    *now.seconds += 20;
  }
  runs.wait_for_worker();
  EXPECT_EQ(view.results(), Lines(3, "添加成功"));
}

}  // namespace
}  // namespace qv::run
