#pragma once

#include <mutex>

// Keeps buyer imports and tagging runs apart: no import starts while an import or a run is under
// way, and no run starts during an import. Whoever began a piece of work ends it.
namespace qv {

class WorkGate {
 public:
  bool try_begin_import() { return try_begin(Work::Import); }
  bool try_begin_run() { return try_begin(Work::Run); }
  void end() {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = Work::None;
  }

 private:
  enum class Work { None, Import, Run };

  bool try_begin(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (work_ != Work::None) return false;
    work_ = work;
    return true;
  }

  std::mutex mutex_;
  Work work_ = Work::None;
};

}  // namespace qv
