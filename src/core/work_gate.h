#pragma once

#include <mutex>

namespace qv {

// Lets one long job run at a time: a buyer import or a tagging run. A job that cannot begin is
// refused; the caller tells the user why.
class WorkGate {
 public:
  enum class Work { None, Import, Run };

  // Begins `work` when nothing runs; otherwise gives back what runs (and begins nothing).
  Work try_begin(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current_ != Work::None) return current_;
    current_ = work;
    return Work::None;
  }

  void end() {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = Work::None;
  }

 private:
  std::mutex mutex_;
  Work current_ = Work::None;
};

}  // namespace qv
