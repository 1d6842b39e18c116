/*
 * Reserves address space with inaccessible anonymous mappings: free_base returns a range the
 * kernel would give out now, and BlockedRange keeps one occupied until destroyed.
 */
#include "support/pe/address_range.h"

#include <sys/mman.h>

namespace qv::test {

std::uint64_t free_base(std::size_t size) {
  void* probe = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  munmap(probe, size);
  return reinterpret_cast<std::uintptr_t>(probe);
}

BlockedRange::BlockedRange(std::uint64_t base, std::size_t size) : size_(size) {
  void* hint = reinterpret_cast<void*>(static_cast<std::uintptr_t>(base));
  // MAP_FIXED_NOREPLACE refuses an occupied range; only a mapping exactly at the base is kept and
  // later unmapped.
  void* got = mmap(hint, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (got == hint) {
    address_ = got;
  } else if (got != MAP_FAILED) {
    munmap(got, size);  // taken already, which serves as well
  }
}

BlockedRange::~BlockedRange() {
  if (address_ != nullptr) munmap(address_, size_);
}

}  // namespace qv::test
