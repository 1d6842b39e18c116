#pragma once

#include <cstddef>
#include <cstdint>

// Address ranges for loader tests: one that is free now (an image preferring it loads
// unrelocated), and one kept taken (an image preferring it must be relocated).
namespace qv::test {

std::uint64_t free_base(std::size_t size);

class BlockedRange {
 public:
  BlockedRange(std::uint64_t base, std::size_t size);
  ~BlockedRange();
  BlockedRange(const BlockedRange&) = delete;
  BlockedRange& operator=(const BlockedRange&) = delete;

 private:
  void* address_ = nullptr;
  std::size_t size_;
};

}  // namespace qv::test
