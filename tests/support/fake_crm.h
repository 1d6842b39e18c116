#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/fake_marketplace.h"

namespace qv::test {

// The marketplace's CRM and name-card hosts, as the run meets them, on a FakeMarketplace: a member
// update answers JSONP with "code":1 or "code":0, a tag assignment a page that says 成功 or 失败,
// a name card a page with data-buyerId. Construction points the hosts at it (net's host map) and
// trusts its certificate (net::set_ca_file); destruction clears both. It answers over TLS and
// plain HTTP alike.
class FakeCrm {
 public:
  FakeCrm();
  ~FakeCrm();
  FakeCrm(const FakeCrm&) = delete;
  FakeCrm& operator=(const FakeCrm&) = delete;

  // The name card of this nickname (UTF-8) is this page.
  void set_name_card(const std::string& nick, std::string page);
  void refuse_member(const std::string& buyer_id);
  void refuse_tag(const std::string& buyer_id);
  // Member updates beyond this many successful ones are refused with a message that names the
  // daily limit.
  void set_daily_cap(int members);
  // Every member update answers with exactly these bytes.
  void set_member_answer(std::string bytes);
  // Every tag assignment answers with exactly these bytes (a UTF-8 page).
  void set_tag_answer(std::string bytes);
  // Every name card answers with this response.
  void set_name_card_answer(ScriptedResponse answer);
  // The member update of this buyer never answers.
  void hang_member(const std::string& buyer_id);
  // Called with each request's target as it arrives, before it is answered.
  void on_arrival(std::function<void(const std::string& target)> hook);

  const FakeMarketplace& server() const { return server_; }
  // "path?query" of every request, as sent, in arrival order.
  std::vector<std::string> targets();
  // Waits until this many requests have arrived; false when they did not within the timeout.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout = kEventuallyTimeout);

 private:
  // Records the request and runs the arrival hook.
  void arrive(const RecordedRequest& request);
  ScriptedResponse member_update(const RecordedRequest& request);
  ScriptedResponse tag_assignment(const RecordedRequest& request);
  ScriptedResponse name_card(const RecordedRequest& request);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::string, std::string> name_cards_;  // GBK nick -> page
  std::set<std::string> refused_members_;
  std::set<std::string> refused_tags_;
  std::set<std::string> hung_members_;
  int daily_cap_ = -1;
  int members_added_ = 0;
  std::string member_answer_;
  bool member_answer_set_ = false;
  std::string tag_answer_;
  bool tag_answer_set_ = false;
  std::optional<ScriptedResponse> name_card_answer_;
  std::function<void(const std::string&)> arrival_hook_;
  std::vector<std::string> targets_;
  FakeMarketplace server_;  // last: its workers stop before the state they use goes
};

}  // namespace qv::test
