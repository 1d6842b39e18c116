#include "run/run_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "fake_run_view.h"
#include "run_test_support.h"

namespace qv::run {
namespace {

using test::MessageRecorder;
using testing_support::FakeRunView;
using testing_support::LogRecorder;
using testing_support::make_empty_store;
using testing_support::shown;
using testing_support::TempDir;

using Lines = std::vector<std::string>;

const std::string kAlready = "已是会员，跳过添加！";
const std::string kLimitMessage =
    "添加失败|已连续添加失败超过10个了，可能您今天已添加满5000个了，请间隔24小时后再添加！";

// The marketplace as the run sees it: refusals count towards the failure limit and only a buyer
// added and tagged resets it, as the real requests do.
struct FakeRequests {
  explicit FakeRequests(SessionState& state) : state(state) {}

  BuyerRequests requests() {
    return {[this](const RunContext&, const std::string& nick) {
              record("resolve:" + nick);
              auto found = ids_by_nick.find(nick);
              return found == ids_by_nick.end() ? std::string() : found->second;
            },
            [this](const RunContext& context, const std::string& id) {
              record("add:" + id);
              if (on_add) on_add(context, id);
              if (context.cancel.cancelled()) return false;
              if (refuse_all || refused.count(id) || untaggable.count(id)) {
                ++state.request_failures;
                return false;
              }
              state.request_failures = 0;
              return true;
            }};
  }
  void record(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  Lines take_calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(calls, {});
  }

  SessionState& state;
  std::map<std::string, std::string> ids_by_nick;
  std::set<std::string> refused;
  std::set<std::string> untaggable;
  bool refuse_all = false;
  std::function<void(const RunContext&, const std::string&)> on_add;
  std::mutex mutex;
  Lines calls;
};

std::vector<buyers::BuyerRow> rows_with_ids(int count, int first = 1) {
  std::vector<buyers::BuyerRow> rows;
  for (int i = first; i < first + count; ++i)
    rows.push_back({std::to_string(i), "nick" + std::to_string(i), std::to_string(i), ""});
  return rows;
}

class RunTest : public testing::Test {
 protected:
  RunTest() {
    make_empty_store(dir.path());
    state.session_token.set("tok");
    state.selected_tag_id.set("7");
  }

  // Starts a run over the view and waits until it has ended by itself.
  void run_to_end(FakeRunView& view) {
    RunController runs(state, store, gate, view, fake.requests());
    runs.press();
    state.worker_thread.join();
    EXPECT_FALSE(runs.running());
  }

  TempDir dir;
  MessageRecorder messages;
  LogRecorder log;
  SessionState state;
  DedupStore store{dir.path()};
  WorkGate gate;
  FakeRequests fake{state};
};

TEST_F(RunTest, AddsEveryBuyerOnceAcrossRuns) {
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
  EXPECT_FALSE(store_is_open(store));
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::None);
  gate.end();

  FakeRunView second(rows_with_ids(3));
  run_to_end(second);
  EXPECT_EQ(second.results(), Lines(3, kAlready));
  EXPECT_EQ(second.counters(), std::make_pair(0, 0));
  EXPECT_TRUE(fake.take_calls().empty());
  EXPECT_TRUE(shown(messages).empty());
}

TEST_F(RunTest, NicknameOnlyRowsAreKeyedByTheirResolvedId) {
  fake.ids_by_nick = {{"张三", "100"}, {"李四", "1"}};
  ASSERT_TRUE(open_store(store));
  store_remember(store, "1");
  close_store(store);
  FakeRunView view(
      {{"1", "张三", "", ""}, {"2", "李四", "", ""}, {"3", "无名", "", ""}, {"4", "", "5", ""}});
  run_to_end(view);
  EXPECT_EQ(view.results(), (Lines{"添加成功", kAlready, "添加失败", ""}));
  EXPECT_EQ(fake.take_calls(), (Lines{"resolve:张三", "add:100", "resolve:李四", "resolve:无名"}));
  EXPECT_EQ(view.counters(), std::make_pair(1, 1));
  EXPECT_EQ(view.scrolled(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(state.request_failures, 0) << "an unknown buyer is no refused request";
  ASSERT_TRUE(open_store(store));
  EXPECT_TRUE(store_contains(store, "100"));
  EXPECT_FALSE(store_contains(store, ""));
}

TEST_F(RunTest, BuyerNotTaggedIsNotRememberedAndIsRetried) {
  fake.untaggable = {"2"};
  FakeRunView first(rows_with_ids(2));
  run_to_end(first);
  EXPECT_EQ(first.results(), (Lines{"添加成功", "添加失败"}));
  EXPECT_EQ(log.lines().at(3), "添加失败！\r\n");
  fake.take_calls();

  fake.untaggable.clear();
  FakeRunView second(rows_with_ids(2));
  run_to_end(second);
  EXPECT_EQ(second.results(), (Lines{kAlready, "添加成功"}));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:2"}));
}

TEST_F(RunTest, RowsWithAResultGetNoRequest) {
  FakeRunView view({{"1", "a", "1", "添加失败"}, {"2", "b", "2", "添加成功"}, {"3", "c", "3", ""}});
  run_to_end(view);
  EXPECT_EQ(fake.take_calls(), (Lines{"add:3"}));
  EXPECT_EQ(view.results(), (Lines{"添加失败", "添加成功", "添加成功"}));
  EXPECT_EQ(log.lines().at(1), "正在添加3会员:c\r\n");
}

TEST_F(RunTest, TenConsecutiveRefusalsStopTheRun) {
  fake.refuse_all = true;
  FakeRunView view(rows_with_ids(13));
  run_to_end(view);
  Lines expected(10, "添加失败");
  expected.resize(13);
  EXPECT_EQ(view.results(), expected) << "the unhandled rows are exactly the rest";
  EXPECT_EQ(shown(messages), Lines{kLimitMessage});
  EXPECT_EQ(state.request_failures, 0);
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_NE(log.lines().back().rfind("程序运行完毕", 0), 0u) << "no closing line";
  EXPECT_FALSE(store_is_open(store));
}

TEST_F(RunTest, RefusalsWithSuccessesBetweenDoNotStopTheRun) {
  for (int i = 1; i <= 19; ++i)
    if (i != 10) fake.refused.insert(std::to_string(i));
  FakeRunView view(rows_with_ids(19));
  run_to_end(view);
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_EQ(view.counters(), std::make_pair(1, 18));
  EXPECT_EQ(state.request_failures, 9);
}

TEST_F(RunTest, FailureLimitCarriesOverFromTheLastRun) {
  state.request_failures = 7;
  fake.refuse_all = true;
  FakeRunView view(rows_with_ids(5));
  run_to_end(view);
  EXPECT_EQ(view.results(), (Lines{"添加失败", "添加失败", "添加失败", "", ""}));
  EXPECT_EQ(shown(messages), Lines{kLimitMessage});
}

TEST_F(RunTest, StopAbortsTheRequestInFlightAndWritesNothingMore) {
  std::promise<void> second_request_sent;
  fake.on_add = [&](const RunContext& context, const std::string& id) {
    if (id != "2") return;
    second_request_sent.set_value();
    while (!context.cancel.cancelled()) std::this_thread::yield();  // a request that never finishes
  };
  FakeRunView view(rows_with_ids(4));
  RunController runs(state, store, gate, view, fake.requests());
  runs.press();
  second_request_sent.get_future().wait();
  runs.press();
  // At once, before the worker has unwound.
  EXPECT_FALSE(runs.running());
  EXPECT_EQ(view.captions(), (Lines{"停止", "开始添加"}));
  EXPECT_FALSE(store_is_open(store));
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::None);
  gate.end();
  state.worker_thread.join();

  EXPECT_EQ(view.results(), (Lines{"添加成功", "", "", ""}));
  EXPECT_EQ(view.counters(), std::make_pair(1, 0));
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1", "add:2"}));
  EXPECT_EQ(log.lines().back(), "正在添加2会员:nick2\r\n");
  EXPECT_EQ(state.request_failures, 0) << "an aborted request is no refusal";
  ASSERT_TRUE(open_store(store));
  EXPECT_FALSE(store_contains(store, "2"));
}

TEST_F(RunTest, ClearingTheStoreDuringARunLetsTheRunGoOnWithoutIt) {
  fake.on_add = [&](const RunContext&, const std::string& id) {
    if (id == "2") clear_store(store);
  };
  FakeRunView view(rows_with_ids(3));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(3, "添加成功"));
  ASSERT_TRUE(open_store(store));
  EXPECT_FALSE(store_contains(store, "1"));
  EXPECT_FALSE(store_contains(store, "3"));
}

TEST_F(RunTest, MissingStoreIsReportedOnceAndTheRunGoesOn) {
  std::filesystem::remove(dir.file("data.edb"));
  FakeRunView view(rows_with_ids(2));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(2, "添加成功"));
  EXPECT_EQ(shown(messages), Lines{"数据库缺失|导入去重复数据库缺失！将影响导入去重复功能！"});
}

TEST_F(RunTest, RowsThatVanishDuringTheRunArePassedOver) {
  FakeRunView view(rows_with_ids(3));
  fake.on_add = [&](const RunContext&, const std::string&) { view.clear_rows(); };
  run_to_end(view);
  EXPECT_EQ(fake.take_calls(), (Lines{"add:1"}));
  EXPECT_EQ(view.counters(), std::make_pair(1, 0));
}

struct StartCheckCase {
  const char* name;
  std::string token;
  std::string tag;
  bool import_running;
  std::string message;
};

class StartChecks : public RunTest, public testing::WithParamInterface<StartCheckCase> {};

TEST_P(StartChecks, RefuseToStart) {
  const StartCheckCase& c = GetParam();
  state.session_token.set(c.token);
  FakeRunView view(rows_with_ids(1));
  view.set_tag(c.tag);
  if (c.import_running) gate.try_begin(WorkGate::Work::Import);
  RunController runs(state, store, gate, view, fake.requests());
  runs.press();
  EXPECT_FALSE(runs.running());
  EXPECT_FALSE(state.worker_thread.joinable());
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

TEST_F(RunTest, StopNeedsNoTokenAndNoImportStartsDuringARun) {
  std::promise<void> request_sent;
  fake.on_add = [&](const RunContext& context, const std::string&) {
    request_sent.set_value();
    while (!context.cancel.cancelled()) std::this_thread::yield();
  };
  FakeRunView view(rows_with_ids(1));
  RunController runs(state, store, gate, view, fake.requests());
  runs.press();
  request_sent.get_future().wait();
  EXPECT_EQ(gate.try_begin(WorkGate::Work::Import), WorkGate::Work::Run);
  state.session_token.set("");
  view.set_tag("");
  runs.press();
  EXPECT_FALSE(runs.running());
  EXPECT_TRUE(shown(messages).empty());
}

// With an application object the worker's calls wait for the UI thread; closing the window must
// not hang on a worker that waits there.
TEST_F(RunTest, ShutdownDoesNotWaitForTheUiThread) {
  int argc = 1;
  char name[] = "run_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  FakeRunView view(rows_with_ids(3));
  {
    RunController runs(state, store, gate, view, fake.requests());
    runs.press();
    runs.shutdown();  // the UI thread never ran the worker's first call
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(fake.take_calls().empty());

  FakeRunView second(rows_with_ids(3));
  RunController runs(state, store, gate, second, fake.requests());
  runs.press();
  while (runs.running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(second.results(), Lines(3, "添加成功"));
}

}  // namespace
}  // namespace qv::run
