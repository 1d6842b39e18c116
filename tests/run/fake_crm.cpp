/*
 * Runs a local HTTP server that stands in for the marketplace's member-update, tag-assignment and
 * name-card pages during tests. The constructor binds a loopback port, starts the accept loop on
 * its own thread and registers that address under both host keys; the destructor undoes these
 * steps in reverse order. Each request is recorded, handed to an optional arrival hook and then
 * answered by answer(), whose reply is shaped beforehand by the setters. All state is guarded by
 * mutex_, and changed_ wakes both wait_for_requests and any request that hang_member holds back.
 */
#include "fake_crm.h"

#include <httplib.h>

#include "core/hosts.h"
#include "net/host_map.h"
#include "text/charset.h"

namespace qv::run::testing_support {

FakeCrm::FakeCrm() : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    // The hook is copied under the lock and called after it is released. A hook that calls back
    // into FakeCrm, whose members lock mutex_, would otherwise deadlock.
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      targets_.push_back(request.target);
      hook = arrival_hook_;
    }
    // Wakes wait_for_requests, which re-checks targets_.size() against its count.
    changed_.notify_all();
    if (hook) hook(request.target);
    const std::string body =
        answer(request.path, request.get_param_value("buyerId"), request.get_param_value("uid"));
    response.set_content(body, "text/html; charset=utf-8");
  };
  for (const char* path :
       {"/wangwang/updateMemberInfo.do", "/member/resultMessage.htm", "/tradecard/nameCard.htm"})
    server_->Get(path, handle);
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(1);  // closes every connection: shutdown waits for none
  // Port 0 semantics: the OS picks a free port, and the returned number builds the address
  // registered below.
  const int port = server_->bind_to_any_port("127.0.0.1");
  // The socket listens from here on; connections wait until the loop accepts them.
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  const std::string address = "127.0.0.1:" + std::to_string(port);
  // Both host keys get the same address, so member, tag and name-card requests all land on this
  // one server.
  net::set_host_map({{hosts::kCrm, address}, {hosts::kNameCard, address}});
}

FakeCrm::~FakeCrm() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // closing_ is set and waiters notified before stop(), so a handler parked in answer() by
    // hang_member returns. Only then can stop() and join() finish.
    closing_ = true;
  }
  changed_.notify_all();
  server_->stop();
  listener_.join();
  net::set_host_map({});
}

std::string FakeCrm::answer(const std::string& path, const std::string& buyer_id,
                            const std::string& uid_param) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (path == "/tradecard/nameCard.htm") {
    // Drops the first 8 characters, the length of "cntaobao", from the decoded uid. The rest is
    // looked up as the nickname's GBK bytes stored by set_name_card.
    auto card = name_cards_.find(uid_param.substr(std::string("cntaobao").size()));
    return card == name_cards_.end() ? "<html><body>没有此用户</body></html>" : card->second;
  }
  if (path == "/member/resultMessage.htm") {
    if (tag_answer_set_) return tag_answer_;
    return refused_tags_.count(buyer_id) ? "<html><body>设置失败</body></html>"
                                         : "<html><body>设置成功</body></html>";
  }
  // The hang check comes before the member_answer_ override, so a hung buyer hangs even when a
  // fixed answer is set. After closing it returns an empty body.
  if (hung_members_.count(buyer_id)) {
    changed_.wait(lock, [&] { return closing_; });
    return {};
  }
  if (member_answer_set_) return member_answer_;
  // A negative daily_cap_ means no cap. With a cap of 2, the first two unrefused buyers raise
  // members_added_ to 2, and every later one is refused without counting.
  const bool refused =
      refused_members_.count(buyer_id) || (daily_cap_ >= 0 && members_added_ >= daily_cap_);
  if (!refused) ++members_added_;
  return refused ? "jsonp43({\"code\":0,\"msg\":\"failed\"})"
                 : "jsonp43({\"code\":1,\"msg\":\"ok\"})";
}

void FakeCrm::set_name_card(const std::string& nick, std::string page) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Keyed by GBK bytes because that is what the name-card query carries in its uid.
  name_cards_[net::utf8_to_gbk(nick)] = std::move(page);
}

void FakeCrm::refuse_member(const std::string& buyer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_members_.insert(buyer_id);
}

void FakeCrm::refuse_tag(const std::string& buyer_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_tags_.insert(buyer_id);
}

void FakeCrm::set_daily_cap(int members) {
  std::lock_guard<std::mutex> lock(mutex_);
  daily_cap_ = members;
}

void FakeCrm::set_member_answer(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  member_answer_ = std::move(bytes);
  member_answer_set_ = true;
}

void FakeCrm::set_tag_answer(std::string bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  tag_answer_ = std::move(bytes);
  tag_answer_set_ = true;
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

void FakeCrm::wait_for_requests(std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return targets_.size() >= count; });
}

}  // namespace qv::run::testing_support
