/*
 * Drives member_add and resolve_buyer_id against a fake marketplace server and checks the exact
 * request targets they send, how each answer is judged, and the failure counter. The tests also
 * cover the init.init count file, how the session token is fetched or reported, and stopping
 * mid-request. Each test works inside its own temporary folder, because the count file is written
 * to the current folder. Callbacks of the RunContext are recorded in the fixture's log, told,
 * confirmed and members_added.
 */
#include "run/member_add.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "net/cookie_store.h"
#include "support/fake_crm.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::run {
namespace {

using test::FakeCrm;
using test::shown;
using test::TempFolder;
using test::Umask;
using Lines = std::vector<std::string>;

// Expected targets are this prefix, then the percent-encoded buyer ID, then the remaining
// parameters in fixed order.
const std::string kMemberUpdate = "/wangwang/updateMemberInfo.do?buyerId=";
const std::string kTagAssign =
    "/member/resultMessage.htm?action=member/memberAction&event_submit_doAddMemberGroup=anything"
    "&buyerId=";

// Runs in a temp folder of its own: init.init is written to the current folder.
class MemberAdd : public testing::Test {
 protected:
  MemberAdd() {
    previous_folder_ = std::filesystem::current_path();
    // The folder is left again in the destructor's body, which runs before dir is destroyed, so
    // the temp folder is never the current one while it is deleted.
    std::filesystem::current_path(dir.path());
    // "tok1" is the token every expected target below carries unless a test resets it.
    token.set("tok1");
  }
  ~MemberAdd() override { std::filesystem::current_path(previous_folder_); }

  // Fields in order: log sink, cancel token, told sink, tagged callback, member_added callback;
  // the last two only count their calls.
  RunContext context() {
    return {[this](const std::string& line) { log.push_back(line); }, cancel,
            [this](const std::string& text) { told.push_back(text); }, [this] { ++confirmed; },
            [this] { ++members_added; }};
  }
  std::string count_file() {
    std::ifstream file(dir.file("init.init"), std::ios::binary);
    // A missing file leaves the stream failed and yields an empty string, which the tests read as
    // "no count written".
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  TempFolder dir;
  FakeCrm crm;
  test::MessageRecorder messages;
  SharedText token;
  RunCounters counters;
  net::CancelToken cancel;
  Lines log;
  Lines told;
  int confirmed = 0;      // calls of context().tagged
  int members_added = 0;  // calls of context().member_added

 private:
  std::filesystem::path previous_folder_;
};

TEST_F(MemberAdd, AddsAndTagsWithTheExactRequests) {
  EXPECT_TRUE(member_add(token, counters, context(), "123", "7").added());
  EXPECT_TRUE(member_add(token, counters, context(), "124", "7").added());
  // The name parameter goes t1 then t2 across the two adds, and the count file ends at "2".
  EXPECT_EQ(
      crm.targets(),
      (Lines{kMemberUpdate + "123&_tb_token_=tok1&_input_charset=UTF-8&name=t1&callBack=jsonp43",
             kTagAssign + "123&_tb_token_=tok1&groupingId=7",
             kMemberUpdate + "124&_tb_token_=tok1&_input_charset=UTF-8&name=t2&callBack=jsonp43",
             kTagAssign + "124&_tb_token_=tok1&groupingId=7"}));
  EXPECT_EQ(
      log, (Lines{"会员添加OK！\r\n", "标签设置OK！\r\n", "会员添加OK！\r\n", "标签设置OK！\r\n"}));
  EXPECT_EQ(count_file(), "2");
  EXPECT_EQ(counters.request_failures, 0);
  EXPECT_EQ(confirmed, 2);
  EXPECT_EQ(members_added, 2);
  EXPECT_TRUE(told.empty());
}

TEST_F(MemberAdd, ValuesCannotAddQueryParameters) {
  token.set("t&k=1");
  // &, = and space become %26, %3D and %20, and 三 becomes its UTF-8 bytes. None of the values can
  // start a parameter of its own.
  EXPECT_TRUE(member_add(token, counters, context(), "1&x=2 三", "7&x=1").added());
  EXPECT_EQ(
      crm.targets(),
      (Lines{kMemberUpdate +
                 "1%26x%3D2%20%E4%B8%89&_tb_token_=t%26k%3D1&_input_charset=UTF-8&name=t1"
                 "&callBack=jsonp43",
             kTagAssign + "1%26x%3D2%20%E4%B8%89&_tb_token_=t%26k%3D1&groupingId=7%26x%3D1"}));
}

struct AnswerCase {
  const char* name;
  std::string body;
  bool added;
};

class MemberAnswer : public MemberAdd, public testing::WithParamInterface<AnswerCase> {};

// Only the code 1 counts as success ("code":1 and then no further digit), wherever it stands.
TEST_P(MemberAnswer, IsJudgedByItsSuccessText) {
  crm.set_member_answer(GetParam().body);
  // Starting at 3 shows both outcomes: a full success resets the counter to 0, a refusal raises it
  // to 4. A refusal also stops before the tag request and writes no count file.
  counters.request_failures = 3;
  const bool added = GetParam().added;
  EXPECT_EQ(member_add(token, counters, context(), "5", "7").added(), added);
  EXPECT_EQ(crm.targets().size(), added ? 2u : 1u);
  EXPECT_EQ(counters.request_failures, added ? 0 : 4);
  EXPECT_EQ(log.front(), added ? "会员添加OK！\r\n" : "会员添加失败！\r\n");
  EXPECT_EQ(count_file(), added ? "1" : "");
  EXPECT_EQ(counters.member_add_count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemberAnswer,
    testing::Values(AnswerCase{"code_1", "jsonp43({\"code\":1})", true},
                    AnswerCase{"code_10", "jsonp43({\"code\":10})", false},
                    AnswerCase{"code_12", "jsonp43({\"code\":12,\"msg\":\"x\"})", false},
                    AnswerCase{"code_100", "jsonp43({\"code\":100})", false},
                    AnswerCase{"code_1_cut_off", "jsonp43({\"code\":1", false},
                    AnswerCase{"code_1_after_code_10",
                               "jsonp43({\"code\":10,\"inner\":{\"code\":1}})", true},
                    AnswerCase{"code_0", "jsonp43({\"code\":0})", false},
                    AnswerCase{"blank_before_digit", "jsonp43({\"code\": 1})", false},
                    AnswerCase{"empty", "", false},
                    AnswerCase{"binary", std::string("\x00\x01\xff\xfe code\":1", 13), false},
                    AnswerCase{"huge_refusal", std::string(4 << 20, 'x') + "\"code\":0", false},
                    AnswerCase{"huge_success", std::string(4 << 20, 'x') + "\"code\":1}", true}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

struct TagPageCase {
  const char* name;
  std::string page;
  bool tagged;
};

class TagPage : public MemberAdd, public testing::WithParamInterface<TagPageCase> {};

// A page that says 成功 only as part of a refusal is a refusal.
TEST_P(TagPage, IsJudgedByItsSuccessAndFailureTexts) {
  crm.set_tag_answer(GetParam().page);
  EXPECT_EQ(member_add(token, counters, context(), "5", "7").added(), GetParam().tagged);
  EXPECT_EQ(log.back(), GetParam().tagged ? "标签设置OK！\r\n" : "标签设置失败！\r\n");
  // confirmed counts calls of tagged, so it is 1 only when the page is judged a success.
  EXPECT_EQ(confirmed, GetParam().tagged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagPage,
    testing::Values(TagPageCase{"success", "<p>设置成功</p>", true},
                    TagPageCase{"success_alone", "成功", true},
                    TagPageCase{"not_successful", "<p>操作不成功</p>", false},
                    TagPageCase{"not_yet_successful", "<p>设置未成功</p>", false},
                    TagPageCase{"failed", "<p>设置失败</p>", false},
                    TagPageCase{"success_then_failure", "<p>会员添加成功，分组设置失败</p>", false},
                    TagPageCase{"neither", "<p>ok</p>", false}, TagPageCase{"empty", "", false}),
    [](const testing::TestParamInfo<TagPageCase>& info) { return std::string(info.param.name); });

// The member update's success does not end a series of refusals: the refused tag adds to it.
TEST_F(MemberAdd, RefusedTagCountsAndKeepsTheCountFile) {
  crm.refuse_tag("9");
  counters.request_failures = 3;
  // The member update succeeded, so the count file still gets "1" although the buyer as a whole is
  // not added.
  EXPECT_FALSE(member_add(token, counters, context(), "9", "7").added());
  EXPECT_EQ(log, (Lines{"会员添加OK！\r\n", "标签设置失败！\r\n"}));
  EXPECT_EQ(counters.request_failures, 4);
  EXPECT_EQ(count_file(), "1");
}

// A verification is neither a refusal nor the buyer's: nothing counts, nothing says it failed.
// Sent again after the check with its member update confirmed, the buyer gets its tag only.
TEST_F(MemberAdd, VerificationIsNoVerdictAndTheResendTagsOnly) {
  crm.set_tag_answer(
      "<script>window._config_={\"action\":\"captcha\",\"url\":\"https://crm.taobao.com/"
      "_____tmd_____/punish?x5secdata=m\"};</script>");
  counters.request_failures = 3;
  // The tag page carries a captcha action, and its url becomes check_url. The member line is
  // logged, the tag line is not, and the counter stays at 3.
  const BuyerOutcome interrupted = member_add(token, counters, context(), "9", "7");
  EXPECT_EQ(interrupted.failure, Failure::Verification);
  EXPECT_EQ(interrupted.check_url, "https://crm.taobao.com/_____tmd_____/punish?x5secdata=m");
  EXPECT_EQ(log, (Lines{"会员添加OK！\r\n"}));
  EXPECT_EQ(counters.request_failures, 3);

  crm.set_tag_answer("<p>设置成功</p>");
  RunContext again = context();
  // With the member update marked as confirmed, the resend must skip it. The third target is a tag
  // assignment, and member_added is not called a second time.
  again.member_added_before = true;
  EXPECT_TRUE(member_add(token, counters, again, "9", "7").added());
  const Lines targets = crm.targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[2].rfind(kTagAssign, 0), 0u) << "no second member update";
  EXPECT_EQ(members_added, 1);
}

TEST_F(MemberAdd, EmptyTokenIsFetchedFirst) {
  token.set("");
  net::add_cookie({"crm.taobao.com", "/", "_tb_token_", "fresh", false, false, 0});
  EXPECT_TRUE(member_add(token, counters, context(), "1", "7").added());
  // Removed so the cookie does not leak into later tests.
  net::remove_all_cookies();
  EXPECT_EQ(token.get(), "fresh");
  EXPECT_EQ(crm.targets().at(0),
            kMemberUpdate + "1&_tb_token_=fresh&_input_charset=UTF-8&name=t1&callBack=jsonp43");
}

// The worker does not wait for the token's box itself: the run shows it (and not once stopped).
TEST_F(MemberAdd, MissingTokenIsToldAndTheRequestStillGoesOut) {
  token.set("");
  EXPECT_TRUE(member_add(token, counters, context(), "1", "7").added());
  // The missing token is passed to the told callback instead of a message box, and the request
  // still goes out with an empty _tb_token_.
  EXPECT_EQ(told, Lines{"tb_token获取失败，请核查"});
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_EQ(crm.targets().at(0),
            kMemberUpdate + "1&_tb_token_=&_input_charset=UTF-8&name=t1&callBack=jsonp43");
}

// Stop while the tag request is under way: nothing more is logged or written.
TEST_F(MemberAdd, StopDuringTheTagRequestWritesNoCountFile) {
  crm.on_arrival([this](const std::string& target) {
    // Runs on the server thread as the tag request arrives, so cancellation lands while that
    // request is in flight.
    if (target.rfind("/member/resultMessage.htm", 0) == 0) cancel.cancel();
  });
  EXPECT_FALSE(member_add(token, counters, context(), "1", "7").added());
  EXPECT_EQ(log, Lines{"会员添加OK！\r\n"});
  EXPECT_FALSE(std::filesystem::exists(dir.file("init.init")));
  EXPECT_EQ(counters.request_failures, 0);
}

// The count file is the seller's alone, and a link planted in its place cannot make the run write
// to another file: the link is replaced, its target left as it was.
TEST_F(MemberAdd, CountFileReplacesALinkAndIsTheOwnersAlone) {
  const TempFolder elsewhere;
  const std::string target = elsewhere.file("precious.txt");
  std::ofstream(target, std::ios::binary) << "keep me";
  // With umask 0 the default mode would let everyone read the file. The 0600 check below shows the
  // mode is set explicitly.
  const Umask everyone_may_read(0);
  std::filesystem::create_symlink(target, dir.file("init.init"));
  EXPECT_TRUE(member_add(token, counters, context(), "1", "7").added());
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("init.init")));
  EXPECT_EQ(count_file(), "1");
  std::ifstream kept(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  struct stat status {};
  ASSERT_EQ(stat(dir.file("init.init").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // Exactly one entry in the folder: the count file itself, with no temporary file of the write
  // left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no file of the write is left beside it";
}

TEST_F(MemberAdd, NameCardIsQueriedWithTheNicknamesGbkBytes) {
  // The attribute name is in capitals here and is still found.
  crm.set_name_card("张三", "<html>\n<div class=\"card\" DATA-BUYERID=\"4242\">\n</html>");
  EXPECT_EQ(resolve_buyer_id(counters, context(), "张三").buyer_id, "4242");
  EXPECT_EQ(resolve_buyer_id(counters, context(), "李四").outcome.failure, Failure::NoBuyerId);
  // The uid is "cntaobao" followed by the nickname's GBK bytes, percent-encoded; the other
  // parameters are fixed text.
  EXPECT_EQ(crm.targets().at(0),
            "/tradecard/nameCard.htm?spm=989.1000764.0.0.nXpSTa&loginId=cntaobaoquorvane"
            "&uid=cntaobao%D5%C5%C8%FD&ver=7.20.36T&queryOrderCount=0&qq-pf-to=pcqq.c2c");
  // A lookup logs nothing, and neither a found nor an unknown nickname counts towards the failure
  // limit.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(counters.request_failures, 0);
}

struct NameCardCase {
  const char* name;
  test::ScriptedResponse answer;
  Failure failure;
  int counted;  // towards the failure limit
};

void PrintTo(const NameCardCase& c, std::ostream* os) { *os << c.name; }

class NameCard : public MemberAdd, public testing::WithParamInterface<NameCardCase> {};

// Only a card that came and holds no ID is the buyer's own failure.
TEST_P(NameCard, WithoutAnIdSaysWhy) {
  crm.set_name_card_answer(GetParam().answer);
  const BuyerIdLookup card = resolve_buyer_id(counters, context(), "张三");
  EXPECT_EQ(card.outcome.failure, GetParam().failure);
  EXPECT_EQ(card.buyer_id, "");
  // Only a 502 and a dropped connection count. A card without an ID, a verification, a busy answer
  // and a login page leave the counter at 0.
  EXPECT_EQ(counters.request_failures, GetParam().counted);
}

test::ScriptedResponse card_answer(int status, std::string body,
                                   test::Behaviour behaviour = test::Behaviour::Answer) {
  test::ScriptedResponse answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.behaviour = behaviour;
  return answer;
}

test::ScriptedResponse redirect_answer(const std::string& location) {
  // A 302 whose Location is the check page, judged below as a verification just like a check page
  // in the body.
  test::ScriptedResponse answer = card_answer(302, "");
  answer.headers = {{"Location", location}};
  return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameCard,
    testing::Values(
        NameCardCase{"card_without_id", card_answer(200, "<html>没有此用户</html>"),
                     Failure::NoBuyerId, 0},
        NameCardCase{"empty_id", card_answer(200, "<div data-buyerId=\"\">"), Failure::NoBuyerId,
                     0},
        NameCardCase{"server_error", card_answer(502, "<html>Bad Gateway</html>"),
                     Failure::NoAnswer, 1},
        NameCardCase{"dropped", card_answer(200, "", test::Behaviour::Drop), Failure::NoAnswer, 1},
        NameCardCase{
            "verification",
            card_answer(200,
                        "{\"ret\":[\"FAIL_SYS_USER_VALIDATE\"],\"data\":{\"url\":"
                        "\"https://tradecard.taobao.com/_____tmd_____/punish?x5secdata=c\"}}"),
            Failure::Verification, 0},
        NameCardCase{
            "redirected_to_the_check_page",
            redirect_answer("https://tradecard.taobao.com/_____tmd_____/punish?x5secdata=c"),
            Failure::Verification, 0},
        NameCardCase{"busy", card_answer(429, ""), Failure::Busy, 0},
        NameCardCase{
            "login_page",
            card_answer(200, "<form action=\"https://login.taobao.com/member/login.jhtml\">"),
            Failure::LoginExpired, 0}),
    [](const testing::TestParamInfo<NameCardCase>& info) { return std::string(info.param.name); });

TEST_F(MemberAdd, AbortedRequestIsNeitherRefusalNorSuccess) {
  crm.hang_member("8");
  counters.request_failures = 2;
  bool sent = false;
  // Buyer 8's member update is held open by the server, so only the cancel can end member_add.
  std::thread stopper([&] {
    sent = crm.wait_for_requests(1);
    cancel.cancel();  // even when nothing came: the call under test must not hang the test
  });
  EXPECT_FALSE(member_add(token, counters, context(), "8", "7").added());
  // Joined before the ASSERT below: an ASSERT returns from the test, and destroying a
  // still-joinable std::thread calls std::terminate. The join also makes sent safe to read.
  stopper.join();
  ASSERT_TRUE(sent) << "the member update never reached the marketplace";
  // The aborted update is no refusal, so the counter keeps its 2 and nothing is logged.
  EXPECT_EQ(counters.request_failures, 2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(crm.targets().size(), 1u);
}

}  // namespace
}  // namespace qv::run
