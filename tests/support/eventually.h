#pragma once

#include <chrono>
#include <thread>

namespace qv::test {

// How long a test waits for something that is to happen before it counts as not happening.
inline constexpr std::chrono::seconds kEventuallyTimeout{30};

// Polls the condition, off the event loop, until it holds or the timeout has passed; false when
// it did not come. The condition is read once more at the deadline.
//
//   ASSERT_TRUE(test::eventually([&] { return !fake.requests().empty(); }));
template <typename Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds timeout = kEventuallyTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qv::test
