// Whole runs against the local fake marketplace: controller, store and the real requests.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "fake_run_view.h"
#include "net/cookie_store.h"
#include "run/member_add.h"
#include "run/run_controller.h"
#include "support/buyer_rows_of.h"
#include "support/eventually.h"
#include "support/fake_crm.h"
#include "support/log_recorder.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::run {
namespace {

using test::eventually;
using test::FakeCrm;
using test::LogRecorder;
using test::make_empty_store;
using test::shown;
using test::TempFolder;
using testing_support::FakeRunView;
using testing_support::rows_with_ids;
using Lines = std::vector<std::string>;

// Result text a row gets when the store already holds its buyer; later runs over the same rows
// expect it for each buyer added earlier.
const std::string kAlready = "已是会员，跳过添加！";
// Compared with shown(messages), so it is in "title|text" form: the part before the bar is the
// message box title.
const std::string kLimitMessage =
    "添加失败|已连续10次添加失败，已停止添加！这些买家已恢复为未添加，请查看运行日志中的原因，稍后"
    "再开始添加。";

// Builds the exact target the fake records for a member update, with the id inserted unchanged, so
// callers pass ids already percent-encoded; count is the running number in the name field, e.g.
// member_update("2", 2) ends "&name=t2&callBack=jsonp43".
std::string member_update(const std::string& id, int count, const std::string& token = "tok") {
  return "/wangwang/updateMemberInfo.do?buyerId=" + id + "&_tb_token_=" + token +
         "&_input_charset=UTF-8&name=t" + std::to_string(count) + "&callBack=jsonp43";
}

// Target of the tag request; groupingId=7 matches the selected_tag_id the fixture sets, and token
// defaults to the fixture's "tok".
std::string tag_assign(const std::string& id, const std::string& token = "tok") {
  return "/member/resultMessage.htm?action=member/memberAction"
         "&event_submit_doAddMemberGroup=anything&buyerId=" +
         id + "&_tb_token_=" + token + "&groupingId=7";
}

// Each test runs inside a fresh temporary folder made the working directory, holding an empty
// store, with session token "tok" and tag "7" already chosen.
class MarketplaceRun : public testing::Test {
 protected:
  MarketplaceRun() {
    // Saved before switching so the destructor can restore it; otherwise later tests would keep
    // this test's temporary folder as their working directory.
    previous_folder_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    make_empty_store(dir.path());
    state.session_token.set("tok");
    state.selected_tag_id.set("7");
  }
  ~MarketplaceRun() override { std::filesystem::current_path(previous_folder_); }

  // Starts a run over the view and waits until it has ended by itself (else the controller's
  // end stops it and the test fails).
  void run_to_end(FakeRunView& view) {
    // A new controller per call, so each run starts from a fresh controller over the same state,
    // counters and store.
    RunController runs(state, counters, store, view.list(), gate, view,
                       marketplace_requests(state.session_token, counters));
    runs.press();
    ASSERT_TRUE(eventually([&] { return !runs.running(); })) << "the run did not end";
    // Waits for the worker thread to finish before the controller goes out of scope.
    runs.wait_for_worker();
  }

  // Members are built in declaration order, and store is built from dir's path, so dir must stay
  // declared first.
  TempFolder dir;
  FakeCrm crm;
  test::MessageRecorder messages;
  LogRecorder log;
  shop::ShopState state;
  RunCounters counters;
  store::Store store{dir.path()};
  WorkGate gate;

 private:
  std::filesystem::path previous_folder_;
};

// The first run sends an update and then a tag request per buyer; the second run over the same ids
// finds both buyers in the store and sends nothing.
TEST_F(MarketplaceRun, AddsAndTagsEachBuyerOnce) {
  FakeRunView first(rows_with_ids(2));
  run_to_end(first);
  EXPECT_EQ(first.results(), (Lines{"添加成功", "添加成功"}));
  // The name counter rises across the run: t1 for the first buyer, t2 for the second.
  EXPECT_EQ(crm.targets(), (Lines{member_update("1", 1), tag_assign("1"), member_update("2", 2),
                                  tag_assign("2")}));
  EXPECT_EQ(log.lines(),
            (Lines{"打标程序启动成功！\r\n", "正在添加1会员:nick1\r\n", "会员添加OK！\r\n",
                   "标签设置OK！\r\n", "正在添加2会员:nick2\r\n", "会员添加OK！\r\n",
                   "标签设置OK！\r\n", "程序运行完毕！总共成功添加2个\r\n"}));

  FakeRunView second(rows_with_ids(2));
  run_to_end(second);
  EXPECT_EQ(second.results(), (Lines{kAlready, kAlready}));
  EXPECT_EQ(crm.targets().size(), 4u) << "no request for a buyer already added";
}

TEST_F(MarketplaceRun, NicknamesAreResolvedThroughTheNameCard) {
  crm.set_name_card("张三", "<div data-buyerId=\"300\">");
  // Both rows have an empty id field, so each nickname is resolved through a name card request;
  // only "张三" has a card, which gives buyer id 300.
  FakeRunView view({{"1", "张三", "", ""}, {"2", "无名氏", "", ""}});
  run_to_end(view);
  EXPECT_EQ(view.results(), (Lines{"添加成功", "添加失败"}));
  const Lines targets = crm.targets();
  // Four requests: name card, update and tag for 张三, then the name card for 无名氏 that finds no id.
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ(targets[1], member_update("300", 1));
  EXPECT_EQ(targets[3].rfind("/tradecard/nameCard.htm?", 0), 0u);
  EXPECT_EQ(counters.request_failures, 0) << "an unknown nickname is no refused request";

  // The nickname must still be resolved to look the buyer up, but buyer 300 is already in the
  // store, so only one request is added: 4 + 1 = 5.
  FakeRunView again({{"1", "张三", "", ""}});
  run_to_end(again);
  EXPECT_EQ(again.results(), Lines{kAlready});
  EXPECT_EQ(crm.targets().size(), 5u) << "only the name card was read";
}

TEST_F(MarketplaceRun, RequestsGoOverHttpsToTheirHosts) {
  crm.set_name_card("张三", "<div data-buyerId=\"300\">");
  FakeRunView view({{"1", "张三", "", ""}});
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines{"添加成功"});
  std::vector<std::pair<std::string, bool>> seen;
  // Records host plus path (query cut at '?') and whether the request came over TLS, in arrival
  // order.
  for (const test::RecordedRequest& request : crm.server().requests()) {
    seen.emplace_back(request.header("Host") + request.target.substr(0, request.target.find('?')),
                      request.secure);
  }
  const std::vector<std::pair<std::string, bool>> expected = {
      {"tradecard.taobao.com/tradecard/nameCard.htm", true},
      {"crm.taobao.com/wangwang/updateMemberInfo.do", true},
      {"crm.taobao.com/member/resultMessage.htm", true}};
  EXPECT_EQ(seen, expected);
}

TEST_F(MarketplaceRun, MemberNotTaggedIsRetriedNextRun) {
  // The update for buyer 2 succeeds but its tag is refused, so the buyer is not kept and the next
  // run tries the tag again.
  crm.refuse_tag("2");
  FakeRunView first(rows_with_ids(2));
  run_to_end(first);
  EXPECT_EQ(first.results(), (Lines{"添加成功", "添加失败"}));
  // Log index 6 follows the start line (0), buyer 1's three lines (1–3), and buyer 2's start and
  // update lines (4, 5).
  EXPECT_EQ(log.lines().at(6), "标签设置失败！\r\n");
  EXPECT_EQ(log.lines().at(7), "添加失败！原因：淘宝拒绝设置标签（设置失败）\r\n");
  EXPECT_EQ(first.reasons().at(1), "淘宝拒绝设置标签（设置失败）");

  FakeRunView second(rows_with_ids(2));
  run_to_end(second);
  EXPECT_EQ(second.results(), (Lines{kAlready, "添加失败"}));
  EXPECT_EQ(crm.targets().back(), tag_assign("2"));
}

// The marketplace names its daily limit: the run waits for the next day at once, without a
// second request, and the refused buyer stays unhandled with its reason.
TEST_F(MarketplaceRun, RefusalNamingTheDailyLimitPausesTheRunAtOnce) {
  // The fake accepts two member updates, then refuses with its daily-limit text: 2 buyers × 2
  // requests + 1 refused update = 5 requests, and 15 − 2 = 13 rows stay empty, the refused third
  // row among them.
  crm.set_daily_cap(2);
  FakeRunView view(rows_with_ids(15));
  RunController runs(state, counters, store, view.list(), gate, view,
                     marketplace_requests(state.session_token, counters));
  runs.press();
  // Waits until the last log line announces automatic continuation, which the run writes once it
  // is paused.
  ASSERT_TRUE(eventually([&] {
    const Lines lines = log.lines();
    return !lines.empty() && lines.back().find("自动继续添加") != std::string::npos;
  }));
  // The second press ends the paused run, so the test does not wait for the next day.
  runs.press();
  runs.wait_for_worker();
  EXPECT_EQ(crm.targets().size(), 2u * 2 + 1);
  const std::vector<std::string> results = view.results();
  EXPECT_EQ(std::count(results.begin(), results.end(), ""), 13)
      << "the refused buyer is left for the next day";
  EXPECT_EQ(view.reasons().at(2), "今日添加数量已达淘宝上限（今日添加会员数已达上限）");
  EXPECT_EQ(shown(messages).size(), 1u);
  EXPECT_EQ(shown(messages).at(0).rfind(
                "今日已达上限|淘宝提示今日添加数量已达上限，已暂停添加，还剩13个", 0),
            0u);
  EXPECT_EQ(counters.request_failures, 0);
}

// Every member update succeeds and every tag request is refused: after ten buyers in a row the
// run stops, and those ten are given back as unhandled.
TEST_F(MarketplaceRun, TenRefusedTagRequestsInARowStopTheRun) {
  // Every tag answer holds the refusal text: ten buyers × (update + tag) = 20 requests, then the
  // run stops; the ten refused rows are reset to empty and the last two are never tried.
  crm.set_tag_answer("<p>设置失败</p>");
  FakeRunView view(rows_with_ids(12));
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(12, ""));
  EXPECT_EQ(view.counters(), std::make_pair(0, 0));
  EXPECT_EQ(shown(messages), Lines{kLimitMessage});
  EXPECT_EQ(crm.targets().size(), 2u * 10);
}

TEST_F(MarketplaceRun, StopDuringASlowRequestSendsNothingMore) {
  // Holds the update for buyer 2; wait_for_requests(3) sees update 1, tag 1 and update 2, so the
  // stop press lands while that request is pending.
  crm.hang_member("2");
  FakeRunView view(rows_with_ids(3));
  RunController runs(state, counters, store, view.list(), gate, view,
                     marketplace_requests(state.session_token, counters));
  runs.press();
  ASSERT_TRUE(crm.wait_for_requests(3));
  runs.press();
  runs.wait_for_worker();
  EXPECT_FALSE(store.records_open());
  EXPECT_EQ(view.results(), (Lines{"添加成功", "", ""}));
  EXPECT_EQ(crm.targets().size(), 3u);
  // The last log line is buyer 2's start line: nothing was logged for the held update after the
  // stop.
  EXPECT_EQ(log.lines().back(), "正在添加2会员:nick2\r\n");
}

TEST_F(MarketplaceRun, TokenEmptiedMidRunIsFetchedAgain) {
  // A token cookie for the CRM host; once the session token is emptied, the run has to take the
  // token again, and the expected "fresh" shows it came from this cookie.
  net::add_cookie({"crm.taobao.com", "/", "_tb_token_", "fresh", false, false, 0});
  // Empties the session token as each tag request arrives, so buyer 2's update (target index 2)
  // needs a token fetched again.
  crm.on_arrival([this](const std::string& target) {
    if (target.rfind("/member/", 0) == 0) state.session_token.set("");
  });
  FakeRunView view(rows_with_ids(2));
  run_to_end(view);
  // The cookie store is reached through free functions, so it is emptied here, before the
  // expectations, and no later test sees the cookie even if one fails.
  net::remove_all_cookies();
  EXPECT_EQ(crm.targets().at(2), member_update("2", 2, "fresh"));
  EXPECT_EQ(view.results().at(1), "添加成功");
}

TEST_F(MarketplaceRun, OddIdsReachTheMarketplaceIntact) {
  crm.set_name_card("d", "<p data-buyerId=\"7&groupingId=1\">");
  // Ids holding '&', '=', a space and non-ASCII text, plus a name card whose id holds '&', must
  // each arrive as one percent-encoded parameter (non-ASCII as its UTF-8 bytes).
  FakeRunView view(
      {{"1", "a", "1&x=2", ""}, {"2", "b", "a b", ""}, {"3", "c", "三", ""}, {"4", "d", "", ""}});
  run_to_end(view);
  EXPECT_EQ(view.results(), Lines(4, "添加成功"));
  EXPECT_EQ(crm.targets().at(0), member_update("1%26x%3D2", 1));
  EXPECT_EQ(crm.targets().at(2), member_update("a%20b", 2));
  EXPECT_EQ(crm.targets().at(4), member_update("%E4%B8%89", 3));
  // Rows 1–3 take two requests each (indexes 0–5); row 4 takes its name card at 6, update at 7 and
  // tag at 8.
  EXPECT_EQ(crm.targets().at(7), member_update("7%26groupingId%3D1", 4));
  EXPECT_EQ(crm.targets().at(8), tag_assign("7%26groupingId%3D1"));
}

// The program killed the moment the marketplace's tag confirmation has been read (the run's
// "标签设置OK！" line is written after the buyer is kept): the buyer is remembered.
TEST_F(MarketplaceRun, KillRightAfterAConfirmedTagKeepsTheBuyer) {
  // The child writes every run log line into this pipe, so the parent sees the tag confirmation
  // the moment it is written.
  int lines[2];
  ASSERT_EQ(pipe(lines), 0);
  // A separate process can be killed with SIGKILL mid-run, which runs no destructors or cleanup,
  // so only what already reached the disk survives.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(lines[0]);
    set_run_log_sink([&](const std::string& line) {
      // _exit leaves without atexit handlers or flushing stdio buffers copied from the parent.
      if (write(lines[1], line.data(), line.size()) < 0) _exit(1);
    });
    FakeRunView view(rows_with_ids(3));
    RunController runs(state, counters, store, view.list(), gate, view,
                       marketplace_requests(state.session_token, counters));
    runs.press();
    runs.wait_for_worker();
    _exit(0);
  }
  close(lines[1]);
  std::string read_so_far;
  char buffer[256];
  // One deadline bounds the whole read; each poll waits only the milliseconds left, and a timeout,
  // poll error, end of file or read error ends the loop.
  const auto deadline = std::chrono::steady_clock::now() + test::kEventuallyTimeout;
  while (read_so_far.find("标签设置OK！") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{lines[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t got = read(lines[0], buffer, sizeof buffer);
    if (got <= 0) break;
    read_so_far.append(buffer, static_cast<std::size_t>(got));
  }
  // Killed as soon as the confirmation is seen; waitpid then reaps the child.
  kill(child, SIGKILL);
  close(lines[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_NE(read_so_far.find("标签设置OK！"), std::string::npos);

  // A fresh store reads the file the killed child left; the key holds the fixture's tag "7" and
  // the first buyer's id "1".
  store::Store reader(dir.path());
  ASSERT_EQ(reader.open_records(), store::StoreOpening::Opened);
  EXPECT_EQ(reader.lookup({"", "7", "1"}), store::StoreLookup::Found);
}

}  // namespace
}  // namespace qv::run
