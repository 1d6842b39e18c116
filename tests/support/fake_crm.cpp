/*
 * Scripts a FakeMarketplace to play the CRM's member-update, tag-assignment and name-card
 * endpoints. Each handler first records the target through arrive(), then picks its answer under
 * the one mutex from the state the setters fill. Member updates check their overrides in a fixed
 * order: a hung buyer, then a canned answer, then the daily cap, then per-buyer refusal. Tests
 * either wait on the condition variable for a count of arrived requests or hook each arrival.
 */
#include "support/fake_crm.h"

#include "net/host_map.h"
#include "net/internet_client.h"
#include "text/charset.h"

namespace qv::test {

// The handlers capture this; server_ is declared last, so its workers are joined before the fields
// they read are destroyed.
FakeCrm::FakeCrm() {
  server_.on("/wangwang/updateMemberInfo.do",
             [this](const RecordedRequest& request) { return member_update(request); });
  server_.on("/member/resultMessage.htm",
             [this](const RecordedRequest& request) { return tag_assignment(request); });
  server_.on("/tradecard/nameCard.htm",
             [this](const RecordedRequest& request) { return name_card(request); });
  // Both settings are process-wide; the destructor resets them, so only one FakeCrm should be
  // alive at a time.
  net::set_host_map(server_.host_map());
  net::set_ca_file(FakeMarketplace::ca_file());
}

FakeCrm::~FakeCrm() {
  net::set_ca_file({});
  net::set_host_map({});
}

// The hook is copied out under the lock and called after releasing it, so a hook may call
// targets() or a setter without deadlocking. Waiters are notified before the hook runs, so they
// see the target even while the hook blocks.
void FakeCrm::arrive(const RecordedRequest& request) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    targets_.push_back(request.target);
    hook = arrival_hook_;
  }
  arrived_.notify_all();
  if (hook) hook(request.target);
}

ScriptedResponse FakeCrm::member_update(const RecordedRequest& request) {
  arrive(request);
  const std::string buyer_id = request.query("buyerId");
  std::lock_guard<std::mutex> lock(mutex_);
  if (hung_members_.count(buyer_id)) {
    ScriptedResponse hang;
    hang.behaviour = Behaviour::Hang;
    return hang;
  }
  if (member_answer_set_) return utf8_page(member_answer_);
  // Only updates that were not refused count toward the cap. Example: with a cap of 2, after two
  // successful updates the third gets the limit message, even for a buyer who was never refused.
  if (daily_cap_ >= 0 && members_added_ >= daily_cap_) {
    return utf8_page("jsonp43({\"code\":0,\"msg\":\"今日添加会员数已达上限\"})");
  }
  const bool refused = refused_members_.count(buyer_id) != 0;
  if (!refused) ++members_added_;
  return utf8_page(refused ? "jsonp43({\"code\":0,\"msg\":\"failed\"})"
                           : "jsonp43({\"code\":1,\"msg\":\"ok\"})");
}

ScriptedResponse FakeCrm::tag_assignment(const RecordedRequest& request) {
  arrive(request);
  std::lock_guard<std::mutex> lock(mutex_);
  if (tag_answer_set_) return utf8_page(tag_answer_);
  return utf8_page(refused_tags_.count(request.query("buyerId"))
                       ? "<html><body>设置失败</body></html>"
                       : "<html><body>设置成功</body></html>");
}

// The uid is percent-decoded and must start with the literal prefix; the rest is compared byte for
// byte with the GBK keys that set_name_card stores. A missing prefix or an unknown nick gets the
// no-such-user page.
ScriptedResponse FakeCrm::name_card(const RecordedRequest& request) {
  arrive(request);
  const std::string uid = request.query("uid");
  const std::string prefix = "cntaobao";
  std::lock_guard<std::mutex> lock(mutex_);
  if (name_card_answer_) return *name_card_answer_;
  auto card = uid.compare(0, prefix.size(), prefix) == 0
                  ? name_cards_.find(uid.substr(prefix.size()))
                  : name_cards_.end();
  return utf8_page(card == name_cards_.end() ? "<html><body>没有此用户</body></html>"
                                             : card->second);
}

void FakeCrm::set_name_card(const std::string& nick, std::string page) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_cards_[text::utf8_to_gbk(nick)] = std::move(page);
}

void FakeCrm::refuse_member(const std::string& buyer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_members_.insert(buyer_id);
}

void FakeCrm::refuse_tag(const std::string& buyer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_tags_.insert(buyer_id);
}

// A negative value, the default -1, means no cap; members_added_ is never reset.
void FakeCrm::set_daily_cap(int members) {
  std::lock_guard<std::mutex> lock(mutex_);
  daily_cap_ = members;
}

void FakeCrm::set_tag_answer(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  tag_answer_ = std::move(bytes);
  tag_answer_set_ = true;
}

void FakeCrm::set_member_answer(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  member_answer_ = std::move(bytes);
  member_answer_set_ = true;
}

void FakeCrm::set_name_card_answer(ScriptedResponse answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_card_answer_ = std::move(answer);
}

void FakeCrm::hang_member(const std::string& buyer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  hung_members_.insert(buyer_id);
}

void FakeCrm::on_arrival(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  arrival_hook_ = std::move(hook);
}

std::vector<std::string> FakeCrm::targets() {
  std::lock_guard<std::mutex> lock(mutex_);
  return targets_;
}

// The predicate counts requests to all three endpoints, including those that arrived before the
// call, and guards against spurious wakeups.
bool FakeCrm::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return targets_.size() >= count; });
}

}  // namespace qv::test
