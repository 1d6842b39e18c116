#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "buyers/buyer_list.h"
#include "run/run_view.h"
#include "support/buyer_rows_of.h"

namespace qv::run::testing_support {

// `count` rows: nickname "nick<i>" and buyer ID "<i>", i counting from `first`.
inline std::vector<buyers::BuyerRow> rows_with_ids(int count, int first = 1) {
  std::vector<buyers::BuyerRow> rows;
  for (int i = first; i < first + count; ++i)
    rows.push_back({std::to_string(i), "nick" + std::to_string(i), std::to_string(i), ""});
  return rows;
}

// The window as a run sees it: a buyer list (in memory) and a record of what the run shows.
class FakeRunView : public RunView {
 public:
  explicit FakeRunView(const std::vector<buyers::BuyerRow>& rows) {
    list_.replace(test::compact_rows(rows));
  }

  buyers::BuyerList& list() { return list_; }

  void show_daily_adds(int added, int allowance) override {
    std::lock_guard<std::mutex> lock(mutex_);
    daily_adds_.push_back(std::to_string(added) + "/" + std::to_string(allowance));
  }
  void ask_for_login() override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++login_asked_;
      hook = on_login_asked_;
    }
    if (hook) hook();
  }
  void ask_for_verification(const std::string& check_url, const std::string& title) override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      checks_shown_.push_back(title + "|" + check_url);
      hook = on_verification_asked_;
    }
    if (hook) hook();
  }
  void notify(const std::string& summary, const std::string& body) override {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(summary + "|" + body);
  }
  int pace_seconds() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return pace_seconds_;
  }
  void scroll_to_row(int index) override {
    std::lock_guard<std::mutex> lock(mutex_);
    scrolled_.push_back(index);
  }
  void set_start_caption(const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mutex_);
    captions_.push_back(caption);
  }
  std::string tag_text() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return tag_;
  }

  void set_tag(std::string tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    tag_ = std::move(tag);
  }
  void clear_rows() { list_.clear(); }
  // Called on the UI thread when the run asks for the login.
  void on_login_asked(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_login_asked_ = std::move(hook);
  }
  // Called on the UI thread when the run shows a check page.
  void on_verification_asked(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_verification_asked_ = std::move(hook);
  }
  void set_pace_seconds(int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    pace_seconds_ = seconds;
  }
  // "title|url" of every check page shown.
  std::vector<std::string> checks_shown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return checks_shown_;
  }
  // The reason of every row that has one or is handled (empty).
  std::map<int, std::string> reasons() {
    return list_.read([](const buyers::BuyerRows& rows, const buyers::FailureNotes& notes) {
      std::map<int, std::string> reasons;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows.handled(i)) reasons[static_cast<int>(i)] = "";
      }
      for (const auto& [index, note] : notes) reasons[static_cast<int>(index)] = note.reason;
      return reasons;
    });
  }
  // "summary|body" of every notification.
  std::vector<std::string> notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }
  std::vector<std::string> daily_adds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return daily_adds_;
  }
  int login_asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return login_asked_;
  }
  std::vector<buyers::BuyerRow> rows() {
    return list_.read([](const buyers::BuyerRows& rows, const buyers::FailureNotes&) {
      return test::plain_rows(rows);
    });
  }
  std::vector<std::string> results() {
    std::vector<std::string> out;
    for (const buyers::BuyerRow& r : rows()) out.push_back(r.add_result);
    return out;
  }
  // The list's successes and failures, as the window shows them.
  std::pair<int, int> counters() {
    const store::ListCounts counts = list_.counts();
    return {counts.successes, counts.failures};
  }
  std::vector<std::string> captions() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captions_;
  }
  std::vector<int> scrolled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scrolled_;
  }

 private:
  buyers::BuyerList list_;
  std::mutex mutex_;
  std::string tag_ = "老客户";
  std::vector<std::string> captions_;
  std::vector<int> scrolled_;
  std::vector<std::string> daily_adds_;  // "added/allowance" as shown
  std::vector<std::string> notices_;
  int login_asked_ = 0;
  std::function<void()> on_login_asked_;
  std::vector<std::string> checks_shown_;
  std::function<void()> on_verification_asked_;
  int pace_seconds_ = 0;
};

}  // namespace qv::run::testing_support
