#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_interruptions.h"
#include "support/fake_marketplace.h"

// The marketplace as a seller's day meets it, on one local fake serving every host, the
// marketplace's over HTTPS only as the live one (plain HTTP is sent to https, login cookies are
// Secure): a login form that sets the session cookies, the CRM tag page naming the shop, the name
// cards of known buyers, member updates with a daily allowance and the tag assignments, and the
// maker's version file and development log (over plain HTTP). It records who was added under
// which tag. The end-to-end tests drive the program against it; fake_marketplace_server serves it
// alone.
namespace qv::test {

class FakeShop {
 public:
  enum class Fault { None, Drop, ServerError, Garbage, HangThenDrop, Hang };

  static constexpr char kShopName[] = "测试旗舰店";
  static constexpr char kToken[] = "tok8d2f";
  static constexpr char kSecondTagId[] = "202";
  // The account that the login form accepts; the form comes filled in with it.
  static constexpr char kUser[] = "seller";
  static constexpr char kPassword[] = "demo123";

  FakeShop();

  FakeMarketplace& server() { return server_; }

  // Forgets every buyer, fault, record and login: a new day on a new marketplace.
  void reset();
  void add_buyer(const std::string& nick, const std::string& buyer_id);
  // Member updates beyond this many accepted ones today are refused with a message that names
  // the daily limit. A CRM request without a valid login is sent to the login page.
  void set_daily_cap(int accepted);
  void start_new_day();
  // The member update for this buyer meets the fault.
  void set_fault(const std::string& buyer_id, Fault fault);
  // The CRM tag page answers this much later (a slow marketplace).
  void delay_tag_page(std::chrono::milliseconds delay);
  // The login expires once, right after this many accepted member updates (before their
  // tagging).
  void expire_session_after(int accepted);
  // The next request to `path` (the member update, the tag assignment or the name card), once
  // `after` more have gone through, meets `how`. A verification holds for that path until a
  // request carries the pass of its check page or of a later one; a busy answer comes once.
  void interrupt(const std::string& path, Interruption how, int after = 0);
  // After every `accepted` accepted member updates, the next one asks for verification.
  void verify_every(int accepted);
  // Requests that carried the pass of their check page and went through.
  int checks_passed() const;

  // Group ids that each buyer was put under, in order.
  std::map<std::string, std::vector<std::string>> tagged() const;
  int member_update_count() const;
  // The login cookie's value while the login is valid, else empty.
  std::string session_secret() const;

 private:
  bool logged_in(const RecordedRequest& request) const;
  ScriptedResponse tag_page(const RecordedRequest& request) const;
  ScriptedResponse member_update(const RecordedRequest& request);
  ScriptedResponse tag_assignment(const RecordedRequest& request);
  ScriptedResponse name_card(const RecordedRequest& request);
  // The interruption that the request meets, if any; called with mutex_ held.
  std::optional<ScriptedResponse> interruption_for(const std::string& path,
                                                   const RecordedRequest& request);

  struct PendingInterruption {
    Interruption how;
    int after;      // requests still to go through first
    int check = 0;  // the serial of its check page, once a verification was answered
  };

  FakeMarketplace server_{PlainHttp::RedirectedToHttps};
  mutable std::mutex mutex_;
  std::string session_secret_;  // the login cookie's value while the login is valid
  int session_serial_ = 0;
  std::map<std::string, std::string> buyer_ids_;  // nick (UTF-8) -> buyer ID
  std::set<std::string> known_ids_;
  std::map<std::string, Fault> faults_;
  std::set<std::string> members_;
  std::map<std::string, std::vector<std::string>> tagged_;
  int daily_cap_ = -1;
  int accepted_today_ = 0;
  int member_updates_ = 0;
  int expire_after_ = -1;
  std::chrono::milliseconds tag_page_delay_{0};
  std::map<std::string, PendingInterruption> interruptions_;  // by path
  std::map<std::string, int> passes_;  // x5sec value -> the serial of the check it passed
  int check_serial_ = 0;
  int checks_passed_ = 0;
  int verify_every_ = 0;
  int accepted_since_check_ = 0;
};

}  // namespace qv::test
