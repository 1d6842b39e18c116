#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "run/run_view.h"

namespace qv::run::testing_support {

// A buyer list in memory that records what a run shows.
class FakeRunView : public RunView {
 public:
  explicit FakeRunView(std::vector<buyers::BuyerRow> rows) : rows_(std::move(rows)) {}

  int row_count() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(rows_.size());
  }
  buyers::BuyerRow row(int index) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < static_cast<int>(rows_.size()) ? rows_[index] : buyers::BuyerRow{};
  }
  void set_result(int index, const std::string& add_result) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < static_cast<int>(rows_.size())) rows_[index].add_result = add_result;
  }
  void set_failure_reason(int index, const std::string& reason) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < static_cast<int>(rows_.size())) reasons_[index] = reason;
  }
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
  int pace_seconds() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return pace_seconds_;
  }
  void scroll_to_row(int index) override {
    std::lock_guard<std::mutex> lock(mutex_);
    scrolled_.push_back(index);
  }
  void show_counters(int successes, int failures) override {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_ = {successes, failures};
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
  void clear_rows() {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_.clear();
  }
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
  std::map<int, std::string> reasons() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reasons_;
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
    std::lock_guard<std::mutex> lock(mutex_);
    return rows_;
  }
  std::vector<std::string> results() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const buyers::BuyerRow& r : rows_) out.push_back(r.add_result);
    return out;
  }
  std::pair<int, int> counters() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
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
  std::mutex mutex_;
  std::vector<buyers::BuyerRow> rows_;
  std::string tag_ = "老客户";
  std::pair<int, int> counters_{-1, -1};
  std::vector<std::string> captions_;
  std::vector<int> scrolled_;
  std::map<int, std::string> reasons_;   // the last reason set for each row
  std::vector<std::string> daily_adds_;  // "added/allowance" as shown
  int login_asked_ = 0;
  std::function<void()> on_login_asked_;
  std::vector<std::string> checks_shown_;
  std::function<void()> on_verification_asked_;
  int pace_seconds_ = 0;
};

}  // namespace qv::run::testing_support
