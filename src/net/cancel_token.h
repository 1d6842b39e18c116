#pragma once

#include <atomic>

namespace qv::net {

// Aborts the requests that carry it, at once and from any thread: a request in flight stops at
// its next progress check (a fraction of a second) and gives the empty result.
class CancelToken {
 public:
  void cancel() { cancelled_.store(true); }
  bool cancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace qv::net
