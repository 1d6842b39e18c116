#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::skin {
struct LibraryImage;
}

namespace qv {

// A text written by one thread and read by another; always replaced as a whole.
class SharedText {
 public:
  std::string get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  void set(std::string value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  std::string value_;
};

// The process-wide state: created empty in main() and passed to the pieces that need it.
struct SessionState {
  SharedText session_token;    // current _tb_token_
  SharedText selected_tag_id;  // id of the chosen tag
  std::vector<std::string> tag_ids;
  std::string shop_name;
  std::string latest_version;
  std::string download_url;
  std::string tutorial_url;
  std::string update_log;  // entries separated by "@"
  std::string dev_log;
  std::thread worker_thread;  // the tagging run's worker
  std::atomic<int> request_failures{0};
  std::atomic<int> member_add_count{0};
  std::shared_ptr<skin::LibraryImage> skin_engine;
};

}  // namespace qv
