/*
 * Scripts a local fake marketplace. The constructor registers one handler per path on the
 * FakeMarketplace server, and each handler builds a ScriptedResponse from the RecordedRequest.
 * Handlers and setters that touch shop state take mutex_, so tests can change the shop while the
 * server answers. Logging in replaces session_secret_, which the CRM handlers look for in the
 * Cookie header. Accepted member updates fill members_, and the tag assignment requires a buyer to
 * be there before it records a group.
 */
#include "support/fake_shop.h"

#include <cstdlib>

#include "text/charset.h"

namespace qv::test {
namespace {

// The text is converted from UTF-8 to GBK, and the Content-Type names no charset.
ScriptedResponse gbk_text(const std::string& text) {
  ScriptedResponse response;
  response.headers = {{"Content-Type", "text/plain"}};
  response.body = text::utf8_to_gbk(text);
  return response;
}

// The login form, filled in with the account that it accepts.
ScriptedResponse login_form(const std::string& error) {
  // The form is sent with GET, so the credentials arrive as query parameters, which is where the
  // do_login handler reads them. `error` is placed before the form as it is.
  return utf8_page(std::string("<html><head><title>登录</title></head><body>") + error +
                   "<form id=\"login\" action=\"/member/do_login\" method=\"get\">"
                   "<p>账户名 <input name=\"user\" value=\"" +
                   FakeShop::kUser +
                   "\"></p>"
                   "<p>密码 <input name=\"password\" type=\"password\" value=\"" +
                   FakeShop::kPassword +
                   "\"></p>"
                   "<input type=\"submit\" id=\"go\" value=\"登录\"></form></body></html>");
}

// The value of the request's cookie of that name; empty without one.
std::string cookie_value(const RecordedRequest& request, const std::string& name) {
  // The leading "; " lets the first cookie match like the others and keeps a name from matching
  // the tail of a longer one. For Cookie "a=1; b=2" and name "b", the text is "; a=1; b=2", at is
  // 5 and begin is 5+1+3 = 9. No ';' follows, so substr takes the rest, "2".
  const std::string cookies = "; " + request.header("Cookie");
  const std::size_t at = cookies.find("; " + name + '=');
  if (at == std::string::npos) return {};
  const std::size_t begin = at + name.size() + 3;
  return cookies.substr(begin, cookies.find(';', begin) - begin);
}

// What the marketplace answers a CRM request without a valid login: off to the login page.
ScriptedResponse to_login_page() {
  ScriptedResponse response;
  // A 302 whose Location carries the CRM address as redirectURL; following it reaches the login
  // form handler.
  response.status = 302;
  response.headers = {
      {"Location",
       "https://login.taobao.com/member/login.jhtml?redirectURL=https%3A%2F%2Fcrm.taobao.com%2F"}};
  return response;
}

}  // namespace

FakeShop::FakeShop() {
  server_.on("/member/login.jhtml", [](const RecordedRequest&) { return login_form(""); });
  // Wrong credentials get the form back with an error and leave any current login in place.
  server_.on("/member/do_login", [this](const RecordedRequest& request) {
    if (request.query("user") != kUser || request.query("password") != kPassword) {
      return login_form("<p id=\"error\">账户名或密码错误</p>");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Distinct enough to be searched for in files.
    session_secret_ = "sess7f3a9c" + std::to_string(++session_serial_);
    ScriptedResponse response = utf8_page("<html><body>welcome back</body></html>");
    // As the live marketplace sets them: for https only, and sent along from other sites' pages.
    response.headers.push_back({"Set-Cookie", "cookie2=" + session_secret_ +
                                                  "; Domain=.taobao.com; Path=/; HttpOnly; Secure; "
                                                  "SameSite=None"});
    response.headers.push_back({"Set-Cookie", std::string("tracknick=") + kUser +
                                                  "; Domain=.taobao.com; Path=/; Secure; "
                                                  "SameSite=None"});
    return response;
  });
  server_.on("/label/label_list.htm",
             [this](const RecordedRequest& request) { return tag_page(request); });
  server_.on("/wangwang/updateMemberInfo.do",
             [this](const RecordedRequest& request) { return member_update(request); });
  server_.on("/member/resultMessage.htm",
             [this](const RecordedRequest& request) { return tag_assignment(request); });
  server_.on("/tradecard/nameCard.htm",
             [this](const RecordedRequest& request) { return name_card(request); });
  server_.on(kCheckPagePath, [](const RecordedRequest& request) { return check_page(request); });
  server_.on(kCheckPassPath, [this](const RecordedRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A check id such as "chk3" gives the pass "passchk3", stored with serial 3 (atoi of the text
    // after the three-letter prefix). That pass later clears verifications whose check serial is 3
    // or lower.
    const std::string check_id = request.query("x5secdata");
    const std::string pass = "pass" + check_id;
    passes_[pass] = std::atoi(check_id.c_str() + std::string("chk").size());
    return check_pass(pass);
  });
  server_.on("/", [](const RecordedRequest&) { return home_page(); });
  server_.on("/FTPbeifen/pemdo/rj2.txt", [](const RecordedRequest&) {
    return gbk_text(
        "版本|2.1\r\n下载|http://update.quorvane.example/q.zip\r\n"
        "教程|http://update.quorvane.example/guide\r\n日志|更新一@更新二\r\n");
  });
  server_.on("/FTPbeifen/pemdo/gg.txt",
             [](const RecordedRequest&) { return gbk_text("开发日志：第一行\r\n第二行"); });
}

std::string FakeShop::session_secret() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return session_secret_;
}

// session_serial_ and check_serial_ survive, so secrets and check ids keep rising. -1 restores no
// cap and no expiry, and 0 turns periodic checks off.
void FakeShop::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  session_secret_.clear();
  buyer_ids_.clear();
  known_ids_.clear();
  faults_.clear();
  members_.clear();
  tagged_.clear();
  daily_cap_ = -1;
  accepted_today_ = 0;
  member_updates_ = 0;
  expire_after_ = -1;
  tag_page_delay_ = std::chrono::milliseconds(0);
  interruptions_.clear();
  passes_.clear();
  checks_passed_ = 0;
  verify_every_ = 0;
  accepted_since_check_ = 0;
}

void FakeShop::interrupt(const std::string& path, Interruption how, int after) {
  std::lock_guard<std::mutex> lock(mutex_);
  // This replaces any interruption pending for the path, even one partway through a verification.
  interruptions_[path] = {how, after, {}};
}

void FakeShop::verify_every(int accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  verify_every_ = accepted;
}

int FakeShop::checks_passed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return checks_passed_;
}

std::optional<ScriptedResponse> FakeShop::interruption_for(const std::string& path,
                                                           const RecordedRequest& request) {
  // Periodic verification applies only to the member update and only when nothing else is pending
  // there. With verify_every(20), the count reaches 20 on the 20th accepted update, so the next
  // request meets the check and the count restarts.
  if (verify_every_ > 0 && accepted_since_check_ >= verify_every_ &&
      interruptions_.count(path) == 0 && path == "/wangwang/updateMemberInfo.do") {
    interruptions_[path] = {Interruption::VerificationJson, 0, {}};
    accepted_since_check_ = 0;
  }
  const auto found = interruptions_.find(path);
  if (found == interruptions_.end()) return std::nullopt;
  PendingInterruption& pending = found->second;
  if (pending.after > 0) {
    --pending.after;
    return std::nullopt;
  }
  // An answer that is not a verification is given once, and then its entry is removed.
  if (!is_verification(pending.how)) {
    const Interruption how = pending.how;
    interruptions_.erase(found);
    return interruption_answer(how, {});
  }
  // The first request to meet a verification gets a new check serial and the check answer,
  // whatever cookies it carries; only later requests can pass it.
  if (pending.check == 0) {
    pending.check = ++check_serial_;
  } else if (const auto pass = passes_.find(cookie_value(request, kPassCookie));
             pass != passes_.end() && pass->second >= pending.check) {
    interruptions_.erase(found);
    ++checks_passed_;
    return std::nullopt;
  }
  // Without a valid pass, the same check, named by "chk" and its serial, is answered again.
  return interruption_answer(pending.how, "chk" + std::to_string(pending.check));
}

void FakeShop::add_buyer(const std::string& nick, const std::string& buyer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A repeated nick maps to the latest ID, but the earlier ID stays in known_ids_ and is still
  // accepted.
  buyer_ids_[nick] = buyer_id;
  known_ids_.insert(buyer_id);
}

void FakeShop::set_daily_cap(int accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  daily_cap_ = accepted;
}

void FakeShop::start_new_day() {
  std::lock_guard<std::mutex> lock(mutex_);
  accepted_today_ = 0;
}

void FakeShop::set_fault(const std::string& buyer_id, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_[buyer_id] = fault;
}

void FakeShop::delay_tag_page(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> lock(mutex_);
  tag_page_delay_ = delay;
}

void FakeShop::expire_session_after(int accepted) {
  std::lock_guard<std::mutex> lock(mutex_);
  expire_after_ = accepted;
}

std::map<std::string, std::vector<std::string>> FakeShop::tagged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tagged_;
}

int FakeShop::member_update_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return member_updates_;
}

bool FakeShop::logged_in(const RecordedRequest& request) const {
  // Callers hold mutex_. A cleared secret never matches, because an empty secret would otherwise
  // be found in any Cookie header.
  return !session_secret_.empty() &&
         request.header("Cookie").find("cookie2=" + session_secret_) != std::string::npos;
}

ScriptedResponse FakeShop::tag_page(const RecordedRequest& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!logged_in(request)) return utf8_page("<html><body>请登录</body></html>");
  ScriptedResponse response =
      utf8_page(std::string("<html><body><span class=\"username\">") + kShopName +
                "</span><script>var g = {&quot;list&quot;:[{&quot;id&quot;:201,&quot;name&quot;:"
                "&quot;新客户&quot;},{&quot;id&quot;:202,&quot;name&quot;:&quot;老客户&quot;}]};"
                "</script><a href=\"/label/add.htm?_tb_token_=" +
                kToken + "&amp;from=list\">add</a></body></html>");
  // The delay travels with the response and is not waited out here, so mutex_ is not held through
  // it.
  response.delay = tag_page_delay_;
  return response;
}

ScriptedResponse FakeShop::member_update(const RecordedRequest& request) {
  const std::string buyer_id = request.query("buyerId");
  std::lock_guard<std::mutex> lock(mutex_);
  // Every request is counted, including faulted, interrupted and refused ones.
  ++member_updates_;
  ScriptedResponse refused = utf8_page("jsonp43({\"code\":0,\"msg\":\"refused\"})");
  auto fault = faults_.find(buyer_id);
  // Faults come before interruptions and the login, so a faulted buyer's request needs no session
  // and never uses up an interruption's countdown.
  if (fault != faults_.end()) {
    ScriptedResponse response;
    switch (fault->second) {
      case Fault::Drop:
        response.behaviour = Behaviour::Drop;
        return response;
      case Fault::ServerError:
        response.status = 500;
        response.body = "Internal Server Error";
        return response;
      case Fault::Garbage:
        response.body = std::string("\x00\xFF\x13jsonp43(\x8F\x8F", 11);
        return response;
      case Fault::HangThenDrop:
        response.delay = std::chrono::seconds(10);
        response.behaviour = Behaviour::Drop;
        return response;
      case Fault::Hang:
        response.behaviour = Behaviour::Hang;
        return response;
      case Fault::None:
        break;
    }
  }
  // Interruptions are met before the login is checked, so a verification appears even to a
  // logged-out request.
  if (auto interrupted = interruption_for("/wangwang/updateMemberInfo.do", request)) {
    return *interrupted;
  }
  if (!logged_in(request)) return to_login_page();
  if (request.query("_tb_token_") != kToken) {
    return utf8_page("jsonp43({\"code\":0,\"msg\":\"_tb_token_ invalid\"})");
  }
  if (request.query("callBack") != "jsonp43" || request.query("_input_charset") != "UTF-8")
    return refused;
  if (known_ids_.count(buyer_id) == 0) return refused;  // no such buyer
  // A cap of -1 means no cap. With set_daily_cap(3), updates arriving while accepted_today_ is 0,
  // 1 and 2 are accepted, and the fourth gets the limit message until start_new_day.
  if (daily_cap_ >= 0 && accepted_today_ >= daily_cap_) {
    return utf8_page("jsonp43({\"code\":0,\"msg\":\"今日添加会员数已达上限\"})");
  }
  ++accepted_today_;
  ++accepted_since_check_;
  members_.insert(buyer_id);
  // members_ is a set, so the expiry counts distinct buyers. With expire_session_after(2), the
  // second new buyer is still answered ok, but later CRM requests go to the login page until a new
  // login. Setting -1 makes the expiry happen only once.
  if (expire_after_ >= 0 && static_cast<int>(members_.size()) >= expire_after_) {
    session_secret_.clear();
    expire_after_ = -1;
  }
  return utf8_page("jsonp43({\"code\":1,\"msg\":\"ok\"})");
}

ScriptedResponse FakeShop::tag_assignment(const RecordedRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string buyer_id = request.query("buyerId");
  if (auto interrupted = interruption_for("/member/resultMessage.htm", request)) {
    return *interrupted;
  }
  if (!logged_in(request)) return to_login_page();
  // A buyer can be tagged only after a member update for it was accepted.
  if (request.query("_tb_token_") != kToken || members_.count(buyer_id) == 0 ||
      request.query("event_submit_doAddMemberGroup").empty()) {
    return utf8_page("<p>操作失败</p>");
  }
  // Each accepted assignment appends, so tagging a buyer twice under one group records the group
  // twice.
  tagged_[buyer_id].push_back(request.query("groupingId"));
  return utf8_page("<p>设置成功</p>");
}

ScriptedResponse FakeShop::name_card(const RecordedRequest& request) {
  const std::string uid = request.query("uid");
  const std::string prefix = "cntaobao";
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto interrupted = interruption_for("/tradecard/nameCard.htm", request)) {
    return *interrupted;
  }
  // The name card does not check the login. The uid must start with the prefix, and the rest is
  // decoded from GBK to look up the UTF-8 nick.
  if (uid.compare(0, prefix.size(), prefix) != 0) return utf8_page("<p>no such buyer</p>");
  std::string nick = text::gbk_to_utf8(uid.substr(prefix.size()));
  auto buyer = buyer_ids_.find(nick);
  if (buyer == buyer_ids_.end()) return utf8_page("<html><body><p>no such buyer</p></body></html>");
  return utf8_page("<html><body>\n<div class=\"card\" data-buyerId=\"" + buyer->second +
                   "\">\n</body></html>");
}

}  // namespace qv::test
