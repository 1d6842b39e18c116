/*
 * Checks how judge_member_update and judge_tag_assignment read a MarketplaceAnswer, the response
 * header block plus body, into a BuyerOutcome. The outcome holds a Failure kind, the marketplace's
 * own words as detail, the check page for a verification, and a Retry-After wait in seconds. The
 * cases run from plain success and refusal through expired logins and daily limits to
 * verifications and busy answers. The last tests check which failures is_buyers_own counts as the
 * buyer's and how failure_reason_text and long page quotes are worded.
 */
#include "run/failure_reason.h"

#include <gtest/gtest.h>

namespace qv::run {
namespace {

// A 200 header block with nothing in it that changes the verdict.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
// A 302 to the login page, which both judges read as an expired login.
const std::string kToLogin =
    "HTTP/1.1 302 Found\r\nLocation: https://login.taobao.com/member/login.jhtml?redirectURL=x\r\n"
    "\r\n";

// Picks which judge a case runs through.
enum class Request { MemberUpdate, TagAssignment };

struct ReasonCase {
  const char* name;
  Request request;
  std::string headers;
  std::string body;
  Failure failure;
  std::string detail;
  std::string check_url = "";
  // The wait read from Retry-After, in seconds; 0 means none was read.
  int retry_after_seconds = 0;
};

class Reason : public testing::TestWithParam<ReasonCase> {};

TEST_P(Reason, IsToldApartByTheAnswer) {
  const ReasonCase& c = GetParam();
  const MarketplaceAnswer answer{c.headers, c.body};
  const BuyerOutcome outcome = c.request == Request::MemberUpdate ? judge_member_update(answer)
                                                                  : judge_tag_assignment(answer);
  EXPECT_EQ(outcome.failure, c.failure);
  EXPECT_EQ(outcome.detail, c.detail);
  EXPECT_EQ(outcome.check_url, c.check_url);
  // Each case goes through one judge, and all four outcome fields must match.
  EXPECT_EQ(outcome.retry_after_seconds, c.retry_after_seconds);
}

constexpr Request kMember = Request::MemberUpdate;
// Tag answers are HTML pages. The words of their paragraphs, joined by a space with script text
// left out, become the detail, and a page with no words is NoAnswer.
constexpr Request kTag = Request::TagAssignment;

const std::string kCheck = "https://crm.taobao.com/wangwang/_____tmd_____/punish?x5secdata=xd1";
// A 429 with no Retry-After is Busy with no wait. A lower-case retry-after header is still read.
const std::string kBusy = "HTTP/1.1 429 Too Many Requests\r\n\r\n";
// A 302 header block pointing at the given address.
std::string redirect_to(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\n\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reason,
    testing::Values(
        ReasonCase{"member_added", kMember, kOk, "jsonp43({\"code\":1,\"msg\":\"ok\"})",
                   Failure::None, ""},
        ReasonCase{"member_refused_with_its_words", kMember, kOk,
                   "jsonp43({\"code\":0,\"msg\":\"\\u4e70\\u5bb6\\u4e0d\\u5b58\\u5728\"})",
                   Failure::MemberRefused, "买家不存在"},
        ReasonCase{"member_refused_without_words", kMember, kOk, "jsonp43({\"code\":12})",
                   Failure::MemberRefused, ""},
        ReasonCase{"member_no_response", kMember, "", "", Failure::NoAnswer, ""},
        ReasonCase{"member_server_error", kMember, "HTTP/1.1 500 Internal Server Error\r\n\r\n",
                   "jsonp43({\"code\":0})", Failure::NoAnswer, ""},
        ReasonCase{"member_empty_body", kMember, kOk, "", Failure::NoAnswer, ""},
        ReasonCase{"member_garbage", kMember, kOk, "\x13jsonp43(\x8F", Failure::NoAnswer, ""},
        ReasonCase{"member_redirect_elsewhere", kMember,
                   "HTTP/1.1 302 Found\r\nLocation: http://crm.taobao.com/other\r\n\r\n", "",
                   Failure::NoAnswer, ""},
        ReasonCase{"member_redirect_to_login", kMember, kToLogin, "", Failure::LoginExpired, ""},
        ReasonCase{"member_login_page", kMember, kOk,
                   "<form action=\"https://login.taobao.com/member/login.jhtml\">",
                   Failure::LoginExpired, ""},
        ReasonCase{"member_not_logged_in", kMember, kOk,
                   "jsonp43({\"code\":0,\"msg\":\"您还未登录\"})", Failure::LoginExpired,
                   "您还未登录"},
        ReasonCase{"member_token_invalid", kMember, kOk,
                   "jsonp43({\"code\":0,\"msg\":\"_tb_token_ is invalid\"})", Failure::LoginExpired,
                   "_tb_token_ is invalid"},
        ReasonCase{"member_daily_limit", kMember, kOk,
                   "jsonp43({\"code\":0,\"msg\":\"今日添加会员数已达上限\"})", Failure::DailyLimit,
                   "今日添加会员数已达上限"},
        ReasonCase{"member_day_full", kMember, kOk,
                   "jsonp43({\"code\":0,\"msg\":\"每天最多5000个，今天已满\"})",
                   Failure::DailyLimit, "每天最多5000个，今天已满"},
        ReasonCase{"member_today_other_refusal", kMember, kOk,
                   "jsonp43({\"code\":0,\"msg\":\"今天无法添加此买家\"})", Failure::MemberRefused,
                   "今天无法添加此买家"},
        ReasonCase{"tag_set", kTag, kOk, "<p>设置成功</p>", Failure::None, ""},
        ReasonCase{"tag_refused_with_the_pages_words", kTag, kOk,
                   "<html><body><p>操作失败：</p>\n<p>分组不存在</p></body></html>",
                   Failure::TagRefused, "操作失败： 分组不存在"},
        ReasonCase{"tag_refusal_script_is_not_words", kTag, kOk,
                   "<script>var a = 1;</script><p>设置失败</p>", Failure::TagRefused, "设置失败"},
        ReasonCase{"tag_empty_page", kTag, kOk, "<html><body></body></html>", Failure::NoAnswer,
                   ""},
        ReasonCase{"tag_no_response", kTag, "", "", Failure::NoAnswer, ""},
        ReasonCase{"tag_redirect_to_login", kTag, kToLogin, "", Failure::LoginExpired, ""},
        ReasonCase{"tag_please_log_in", kTag, kOk, "<p>请登录后再操作</p>", Failure::LoginExpired,
                   "请登录后再操作"},
        ReasonCase{"tag_daily_limit", kTag, kOk, "<p>今日操作次数超过限额</p>", Failure::DailyLimit,
                   "今日操作次数超过限额"},
        // Verifications: the check page to pass, whatever form the marketplace gives it.
        ReasonCase{"member_verification_json", kMember, kOk,
                   "{\"ret\":[\"FAIL_SYS_USER_VALIDATE\",\"RGV587_ERROR::SM::哎哟喂,被挤爆啦,"
                   "请稍后重试\"],"
                   "\"data\":{\"url\":\"https://crm.taobao.com/wangwang/_____tmd_____/"
                   "punish?x5secdata=xd1\\u0026x5step=1\"}}",
                   Failure::Verification, "", kCheck + "&x5step=1"},
        ReasonCase{"member_verification_jsonp", kMember, kOk,
                   "jsonp43({\"ret\":[\"RGV587_ERROR::SM\"],\"data\":{\"url\":\"https:\\/\\/"
                   "crm.taobao.com\\/wangwang\\/_____tmd_____\\/punish?x5secdata=xd1\"}})",
                   Failure::Verification, "", kCheck},
        ReasonCase{"member_redirect_to_check_page", kMember, redirect_to(kCheck), "",
                   Failure::Verification, "", kCheck},
        ReasonCase{"member_redirect_to_other_marketplace_page", kMember,
                   redirect_to("https://www.taobao.com/"), "", Failure::Verification, "",
                   "https://www.taobao.com/"},
        ReasonCase{"tag_page_with_captcha_config", kTag, kOk,
                   "<script>window._config_ = {\"action\":\"captcha\",\"url\":\"" + kCheck +
                       "\"};</script>",
                   Failure::Verification, "", kCheck},
        ReasonCase{"tag_page_script_with_rgv587_flag", kTag, kOk,
                   "<script>var rgv587_flag = 'sm'; location.href = '" + kCheck + "';</script>",
                   Failure::Verification, "", kCheck},
        ReasonCase{"tag_redirect_to_check_page", kTag, redirect_to(kCheck), "",
                   Failure::Verification, "", kCheck},
        // A check address the browser may not be sent to is waited out instead.
        ReasonCase{"check_page_elsewhere", kMember, kOk,
                   "{\"ret\":[\"RGV587_ERROR\"],\"data\":{\"url\":\"https://evil.example/"
                   "_____tmd_____/punish\"}}",
                   Failure::Busy, ""},
        ReasonCase{
            "check_page_behind_a_user_part", kTag, kOk,
            "<script>var rgv587_flag='sm';location.href='https://evil.example\\@crm.taobao.com/"
            "_____tmd_____/punish';</script>",
            Failure::Busy, ""},
        ReasonCase{"check_page_over_plain_http", kTag,
                   redirect_to("http://crm.taobao.com/_____tmd_____/punish"), "", Failure::NoAnswer,
                   ""},
        // Timed refusals and busy answers: waited out, then sent again.
        ReasonCase{
            "member_deny_body", kMember, kOk,
            "{\"rgv587_flag\":\"sm\",\"url\":\"https://crm.taobao.com/_____tmd_____/deny_h5\"}",
            Failure::Busy, ""},
        ReasonCase{"tag_access_limited_page", kTag, kOk, "<h1>亲，访问受限了</h1>", Failure::Busy,
                   ""},
        ReasonCase{"tag_cannot_process_page", kTag, kOk, "<p>很抱歉，现在暂时无法处理您的请求</p>",
                   Failure::Busy, ""},
        ReasonCase{"member_429_with_retry_after", kMember,
                   "HTTP/1.1 429 Too Many Requests\r\nretry-after: 120\r\n\r\n", "", Failure::Busy,
                   "", "", 120},
        ReasonCase{"member_429_without_retry_after", kMember, kBusy, "", Failure::Busy, ""},
        ReasonCase{"tag_503", kTag, "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 30\r\n\r\n",
                   "<p>busy</p>", Failure::Busy, "", "", 30},
        ReasonCase{"retry_after_as_a_date", kTag,
                   "HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2026 07:28:00 GMT\r\n\r\n", "",
                   Failure::Busy, ""},
        ReasonCase{"overlong_status_code", kMember, "HTTP/1.1 2000 OK\r\n\r\n",
                   "jsonp43({\"code\":1})", Failure::NoAnswer, ""}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// NoBuyerId, MemberRefused and TagRefused are the buyer's own failures; the five others checked
// are not.
TEST(ReasonText, OwnFailuresAreFinalAndTheRestAreNot) {
  EXPECT_TRUE(is_buyers_own(Failure::NoBuyerId));
  EXPECT_TRUE(is_buyers_own(Failure::MemberRefused));
  EXPECT_TRUE(is_buyers_own(Failure::TagRefused));
  EXPECT_FALSE(is_buyers_own(Failure::NoAnswer));
  EXPECT_FALSE(is_buyers_own(Failure::LoginExpired));
  EXPECT_FALSE(is_buyers_own(Failure::DailyLimit));
  EXPECT_FALSE(is_buyers_own(Failure::Verification));
  EXPECT_FALSE(is_buyers_own(Failure::Busy));
  // The detail goes in full-width parentheses after the refusal text and is left out when empty. A
  // default outcome has no text.
  EXPECT_EQ(failure_reason_text({Failure::MemberRefused, "买家不存在"}),
            "淘宝拒绝添加会员（买家不存在）");
  EXPECT_EQ(failure_reason_text({Failure::MemberRefused, ""}), "淘宝拒绝添加会员");
  EXPECT_EQ(failure_reason_text({}), "");
}

TEST(ReasonText, LongPagesAreQuotedInPart) {
  const BuyerOutcome outcome =
      judge_tag_assignment({kOk, "<p>失败" + std::string(200, 'x') + "</p>"});
  // The detail is cut to 60 characters, two Chinese and 58 x, and an ellipsis marks the cut.
  EXPECT_EQ(outcome.detail, "失败" + std::string(58, 'x') + "…");
}

}  // namespace
}  // namespace qv::run
