/*
 * Wraps mmap, mprotect, madvise and munmap for private anonymous mappings. An atomic shared by
 * map_pages and unmap_pages counts the live mappings. map_pages first tries the exact preferred
 * address without displacing existing mappings, then falls back to any address.
 */
#include "skin/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

namespace qv::skin {
namespace {

std::atomic<std::size_t> mapping_count{0};

std::uint8_t* map_at(void* hint, std::size_t size, int extra_flags) {
  void* address =
      mmap(hint, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extra_flags, -1, 0);
  return address == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(address);
}

}  // namespace

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::uint8_t* map_pages(std::uint64_t preferred, std::size_t size) {
  if (size == 0) return nullptr;
  std::uint8_t* address = nullptr;
  // The exact attempt needs a nonzero, page-aligned hint with room for size below the top of the
  // address space; otherwise it is skipped.
  if (preferred != 0 && preferred % page_size() == 0 && preferred <= UINTPTR_MAX - size) {
    void* hint = reinterpret_cast<void*>(static_cast<std::uintptr_t>(preferred));
    address = map_at(hint, size, MAP_FIXED_NOREPLACE);
    // Kernels before 4.17 take the flag as a mere hint.
    if (address != nullptr && address != hint) {
      // A mapping placed away from the hint is released, so the fallback below maps anew and the
      // count rises only once.
      munmap(address, size);
      address = nullptr;
    }
  }
  if (address == nullptr) address = map_at(nullptr, size, 0);
  if (address != nullptr) ++mapping_count;
  return address;
}

bool protect_pages(std::uint8_t* address, std::size_t size, int protection) {
  return mprotect(address, size, protection) == 0;
}

bool decommit_pages(std::uint8_t* address, std::size_t size) {
  // On private anonymous pages, MADV_DONTNEED frees the contents so they read as zero if made
  // accessible again.
  return madvise(address, size, MADV_DONTNEED) == 0 && mprotect(address, size, PROT_NONE) == 0;
}

void unmap_pages(std::uint8_t* address, std::size_t size) {
  // A null address leaves the count unchanged, as map_pages counts only successful mappings.
  if (address == nullptr) return;
  munmap(address, size);
  --mapping_count;
}

std::size_t live_mappings() { return mapping_count; }

}  // namespace qv::skin
