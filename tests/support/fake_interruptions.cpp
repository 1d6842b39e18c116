/*
 * Builds the answers with which the fake interrupts a request, and the pages of the check flow
 * that follows. interruption_answer points each verification at check_page_url for the given id.
 * check_page serves that id's slider, which links to the pass path with the same id, and
 * check_pass sets the pass cookie and redirects to the home page. The id travels only in the
 * x5secdata query, so a test that routes the check and pass paths here can tell checks apart by
 * id.
 */
#include "support/fake_interruptions.h"

#include "core/hosts.h"

namespace qv::test {
namespace {

// The check page is always on the CRM host over https, whatever host the interrupted request went
// to.
std::string check_page_url(const std::string& check_id) {
  return std::string("https://") + hosts::kCrm + kCheckPagePath + "?x5secdata=" + check_id;
}

// Both busy answers share Retry-After of one second and a short body; only the status differs.
ScriptedResponse busy(int status) {
  ScriptedResponse response;
  response.status = status;
  response.headers = {{"Retry-After", "1"}};
  response.body = "busy";
  return response;
}

}  // namespace

bool is_verification(Interruption how) {
  return how == Interruption::VerificationJson || how == Interruption::VerificationJsonp ||
         how == Interruption::VerificationPage || how == Interruption::VerificationRedirect;
}

ScriptedResponse interruption_answer(Interruption how, const std::string& check_id) {
  const std::string url = check_page_url(check_id);
  // Built once and shared: the Json case sends it bare, and the Jsonp case wraps it in the
  // callback.
  const std::string json =
      "{\"ret\":[\"FAIL_SYS_USER_VALIDATE\",\"RGV587_ERROR::SM::哎哟喂,被挤爆啦,请稍后重试\"],"
      "\"data\":{\"url\":\"" +
      url + "\"}}";
  switch (how) {
    case Interruption::VerificationJson:
      return utf8_page(json);
    case Interruption::VerificationJsonp:
      return utf8_page("jsonp43(" + json + ")");
    case Interruption::VerificationPage:
      return utf8_page("<html><head><script>var rgv587_flag = 'sm'; window.location.href = '" +
                       url + "';</script></head><body></body></html>");
    // This answer has no body; only its Location header names the check page.
    case Interruption::VerificationRedirect: {
      ScriptedResponse response;
      response.status = 302;
      response.headers = {{"Location", url}};
      return response;
    }
    case Interruption::AccessLimited:
      return utf8_page("<html><body><h1>亲，访问受限了</h1></body></html>");
    case Interruption::DenyBody:
      return utf8_page(std::string("{\"rgv587_flag\":\"sm\",\"url\":\"https://") + hosts::kCrm +
                       "/_____tmd_____/deny_h5\"}");
    case Interruption::TooManyRequests:
      return busy(429);
    case Interruption::Unavailable:
      return busy(503);
  }
  // Reached only for a value outside the enum; the result is a default 200 with an empty body.
  return {};
}

ScriptedResponse check_page(const RecordedRequest& request) {
  const std::string check_id = request.query("x5secdata");
  return utf8_page(
      "<html><head><title>验证</title><script>window._config_ = {\"action\":\"captcha\","
      "\"url\":\"" +
      check_page_url(check_id) +
      "\"};</script></head><body><p>亲，请拖动下方滑块完成验证</p>"
      "<a id=\"slider\" href=\"" +
      kCheckPassPath + "?x5secdata=" + check_id +
      "\">&gt;&gt; 请按住滑块，拖动到最右边</a></body></html>");
}

ScriptedResponse check_pass(const std::string& pass_value) {
  ScriptedResponse response;
  response.status = 302;
  // The cookie's Domain covers the whole marketplace domain, so a passed check applies to requests
  // to any of its hosts, not only the CRM.
  response.headers = {{"Set-Cookie", std::string(kPassCookie) + "=" + pass_value +
                                         "; Domain=.taobao.com; Path=/; Secure; SameSite=None"},
                      {"Location", std::string("https://") + hosts::kMainWeb + "/"}};
  return response;
}

ScriptedResponse home_page() {
  return utf8_page("<html><head><title>淘宝网</title></head><body>淘宝网首页</body></html>");
}

}  // namespace qv::test
