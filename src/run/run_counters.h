#pragma once

#include <atomic>

namespace qv::run {

// The counts that the marketplace requests keep across buyers and runs, on the run's worker.
struct RunCounters {
  std::atomic<int> request_failures{0};  // refused or unanswered requests in a row
  std::atomic<int> member_add_count{0};  // member updates sent; names the next member "t" + count
};

}  // namespace qv::run
