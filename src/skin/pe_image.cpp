/*
 * Loads a PE library image from memory into anonymous pages and runs it in this process.
 * load_library_image goes in a fixed order: parse headers, map SizeOfImage rounded to pages, copy
 * headers and sections, apply base relocations, bind imports to the caller's host modules, set
 * per-section page protections and call the entry point for process attach. page_protection
 * mirrors each mapped page's protection so readable() can refuse a read of an inaccessible page
 * instead of faulting. free_library_image undoes the load with a detach call and unmapping, and
 * find_export looks up exports by name.
 */
#include "skin/pe_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "skin/page_memory.h"
#include "skin/pe_headers.h"
#include "text/ascii.h"

namespace qv::skin {
namespace {

constexpr std::uint32_t kDllProcessDetach = 0;
constexpr std::uint32_t kDllProcessAttach = 1;

constexpr std::uint16_t kRelHighLow = 3;
constexpr std::uint16_t kRelDir64 = 10;

using EntryPoint = std::int32_t(__attribute__((ms_abi)) *)(void*, std::uint32_t, void*);

// The limit is SizeOfImage, not the page-rounded mapping.
bool in_image(const LibraryImage& image, std::uint64_t offset, std::uint64_t length) {
  return offset <= image.image_size && length <= image.image_size - offset;
}

// The image's own IsBadReadPtr: inside the image and on readable pages only.
bool readable(const LibraryImage& image, std::uint64_t offset, std::uint64_t length) {
  if (!in_image(image, offset, length)) return false;
  if (length == 0) return true;
  const std::size_t page = page_size();
  // E.g. with 4096-byte pages, offset 4094 and length 4 check pages 0 and 1.
  for (std::uint64_t p = offset / page; p <= (offset + length - 1) / page; ++p) {
    if ((image.page_protection[p] & PROT_READ) == 0) return false;
  }
  return true;
}

template <typename T>
bool read_mapped(const LibraryImage& image, std::uint64_t offset, T& value) {
  if (!readable(image, offset, sizeof(T))) return false;
  std::memcpy(&value, image.code_base + offset, sizeof(T));
  return true;
}

template <typename T>
bool write_mapped(LibraryImage& image, std::uint64_t offset, T value) {
  // Writes skip the protection table because they all happen before finalize_sections, while every
  // page is still read-write.
  if (!in_image(image, offset, sizeof(T))) return false;
  std::memcpy(image.code_base + offset, &value, sizeof(T));
  return true;
}

// A NUL-terminated text inside the image; false when it runs off the readable part.
bool read_text(const LibraryImage& image, std::uint64_t offset, std::string_view& text) {
  // Each byte is checked on its own, so a text that reaches an unreadable page or image_size fails
  // instead of being read past.
  for (std::uint64_t end = offset;; ++end) {
    char c = 0;
    if (!read_mapped(image, end, c)) return false;
    if (c == '\0') {
      text = std::string_view(reinterpret_cast<const char*>(image.code_base + offset),
                              static_cast<std::size_t>(end - offset));
      return true;
    }
  }
}

void copy_sections(LibraryImage& image, const PeHeaders& headers, std::string_view data) {
  for (const SectionHeader& section : headers.sections) {
    if (section.raw_size == 0) continue;  // already zero-filled by the mapping
    std::memcpy(image.code_base + section.virtual_address, data.data() + section.raw_offset,
                section.raw_size);
  }
}

bool relocate(LibraryImage& image, const PeHeaders& headers) {
  // When the mapping lies below ImageBase, delta wraps modulo 2^64, and adding it to a target
  // still gives the new address modulo 2^64; 32-bit sites keep its low half.
  const std::uint64_t delta =
      reinterpret_cast<std::uintptr_t>(image.code_base) - headers.image_base;
  const DataDirectory directory = headers.relocations;
  // When map_pages honoured ImageBase, delta is 0 and no site changes.
  if (delta == 0 || directory.size == 0) return true;
  if (!in_image(image, directory.address, directory.size)) return false;
  std::uint64_t block = directory.address;
  const std::uint64_t end = std::uint64_t{directory.address} + directory.size;
  // Each block is a 4-byte page RVA and a 4-byte block size, followed by 2-byte entries up to
  // block_size.
  while (block + 8 <= end) {
    std::uint32_t page = 0;
    std::uint32_t block_size = 0;
    if (!read_mapped(image, block, page) || !read_mapped(image, block + 4, block_size))
      return false;
    // A zero page RVA ends the walk.
    if (page == 0) break;
    if (block_size < 8 || block_size > end - block) return false;
    for (std::uint64_t entry = block + 8; entry + 2 <= block + block_size; entry += 2) {
      std::uint16_t value = 0;
      if (!read_mapped(image, entry, value)) return false;
      // The low 12 bits give the offset within the page and the high 4 bits the type; e.g. entry
      // 0xA010 in the block for page 0x2000 is a 64-bit site at 0x2010.
      const std::uint64_t site = std::uint64_t{page} + (value & 0x0fffu);
      const std::uint16_t type = static_cast<std::uint16_t>(value >> 12);
      if (type == kRelHighLow) {
        std::uint32_t target = 0;
        if (!read_mapped(image, site, target)) return false;
        if (!write_mapped(image, site, static_cast<std::uint32_t>(target + delta))) return false;
      } else if (type == kRelDir64) {
        std::uint64_t target = 0;
        if (!read_mapped(image, site, target)) return false;
        if (!write_mapped(image, site, target + delta)) return false;
      }  // every other kind (padding among them) is skipped
    }
    block += block_size;
  }
  return true;
}

void* resolve(const HostModule& module, std::string_view name, std::uint16_t ordinal) {
  for (const HostFunction& function : module.functions) {
    // An ordinal lookup passes an empty name and never matches ordinal 0; a name lookup needs an
    // exact match.
    if (name.empty() ? function.ordinal == ordinal && ordinal != 0 : function.name == name) {
      return function.address;
    }
  }
  return nullptr;
}

bool resolve_thunks(LibraryImage& image, const PeHeaders& headers, const HostModule& module,
                    std::uint32_t lookup, std::uint32_t slots) {
  // Lookup entries are pointer-sized, and a set top bit marks import by ordinal in the low 16
  // bits.
  const std::uint64_t width = headers.pe32_plus ? 8 : 4;
  const std::uint64_t ordinal_flag = headers.pe32_plus ? (1ull << 63) : (1ull << 31);
  for (std::uint64_t i = 0;; ++i) {
    std::uint64_t entry = 0;
    if (headers.pe32_plus) {
      if (!read_mapped(image, lookup + i * width, entry)) return false;
    } else {
      std::uint32_t entry32 = 0;
      if (!read_mapped(image, lookup + i * width, entry32)) return false;
      entry = entry32;
    }
    // A zero entry ends the module's list.
    if (entry == 0) return true;
    void* address = nullptr;
    if ((entry & ordinal_flag) != 0) {
      address = resolve(module, {}, static_cast<std::uint16_t>(entry & 0xffffu));
    } else {
      std::string_view name;
      // A name entry is the RVA of a hint/name record, a 2-byte hint followed by the name, so the
      // name starts 2 bytes in.
      if (entry > 0x7fffffffu || !read_text(image, entry + 2, name) || name.empty()) return false;
      address = resolve(module, name, 0);
    }
    if (address == nullptr) return false;
    // Entry i of the import address table at first_thunk receives the address for lookup entry i.
    const std::uint64_t slot = slots + i * width;
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    if (headers.pe32_plus) {
      if (!write_mapped(image, slot, std::uint64_t{value})) return false;
    } else {
      if (value > UINT32_MAX) return false;  // never hand out a truncated address
      if (!write_mapped(image, slot, static_cast<std::uint32_t>(value))) return false;
    }
  }
}

bool resolve_imports(LibraryImage& image, const PeHeaders& headers,
                     const std::vector<HostModule>& hosts) {
  if (headers.imports.size == 0) return true;
  // Descriptors are 20 bytes, with OriginalFirstThunk at 0, Name at 12 and FirstThunk at 16.
  for (std::uint64_t descriptor = headers.imports.address;; descriptor += 20) {
    std::uint32_t original_first_thunk = 0;
    std::uint32_t name_offset = 0;
    std::uint32_t first_thunk = 0;
    // Leaving the readable image ends the walk as a terminator would, and since all 20 bytes are
    // readable the three reads below succeed.
    if (!readable(image, descriptor, 20)) return true;
    read_mapped(image, descriptor, original_first_thunk);
    read_mapped(image, descriptor + 12, name_offset);
    read_mapped(image, descriptor + 16, first_thunk);
    // A zero name marks the terminating descriptor.
    if (name_offset == 0) return true;
    std::string_view name;
    if (!read_text(image, name_offset, name)) return false;
    auto module = std::find_if(hosts.begin(), hosts.end(), [&](const HostModule& host) {
      // Module names match ignoring ASCII case; an import from a module absent from hosts fails
      // the whole load.
      return text::equal_ignoring_ascii_case(host.name, name);
    });
    if (module == hosts.end()) return false;
    // The image keeps pointers into hosts, not copies.
    image.modules.push_back(&*module);
    // Without OriginalFirstThunk, entry i is read from the IAT before it is overwritten with its
    // address.
    const std::uint32_t lookup = original_first_thunk != 0 ? original_first_thunk : first_thunk;
    if (!resolve_thunks(image, headers, *module, lookup, first_thunk)) return false;
  }
}

int section_protection(std::uint32_t characteristics) {
  int protection = PROT_NONE;
  if (characteristics & kScnMemExecute) protection |= PROT_EXEC;
  if (characteristics & kScnMemRead) protection |= PROT_READ;
  // Write-copy is private writable memory here, and implies reading.
  if (characteristics & kScnMemWrite) protection |= PROT_READ | PROT_WRITE;
  return protection;  // not-cached has no counterpart for ordinary process memory
}

// The pages of [offset, offset + size), clipped to the mapping.
bool page_span(const LibraryImage& image, std::uint64_t offset, std::uint64_t size,
               bool whole_pages_only, std::size_t& first, std::size_t& count) {
  // E.g. with 4096-byte pages, offset 0x1800 and size 0x2000: whole pages only gives page 2;
  // otherwise pages 1 to 3.
  const std::size_t page = page_size();
  // Clipping to mapped_size keeps page_protection indices in range.
  const std::uint64_t end = std::min<std::uint64_t>(offset + size, image.mapped_size);
  if (offset >= end) return false;
  const std::uint64_t from = whole_pages_only ? (offset + page - 1) / page : offset / page;
  const std::uint64_t to = whole_pages_only ? end / page : (end + page - 1) / page;
  if (from >= to) return false;
  first = static_cast<std::size_t>(from);
  count = static_cast<std::size_t>(to - from);
  return true;
}

bool finalize_sections(LibraryImage& image, const PeHeaders& headers) {
  const std::size_t page = page_size();
  for (const SectionHeader& section : headers.sections) {
    std::size_t first = 0;
    std::size_t count = 0;
    if (section.characteristics & kScnMemDiscardable) {
      // The extent is the raw size rounded up to SectionAlignment, and only pages wholly inside it
      // are decommitted, so a page shared with a neighbour keeps its contents.
      const std::uint64_t alignment = std::max<std::uint32_t>(headers.section_alignment, 1);
      const std::uint64_t extent = (section.raw_size + alignment - 1) / alignment * alignment;
      if (!page_span(image, section.virtual_address, extent, true, first, count)) continue;
      if (!decommit_pages(image.code_base + first * page, count * page)) return false;
      std::fill_n(image.page_protection.begin() + first, count, PROT_NONE);
      continue;
    }
    std::uint64_t size = section.raw_size;
    // A section without raw data takes its size from the optional header's total of initialized or
    // uninitialized data.
    if (size == 0) {
      if (section.characteristics & kScnCntInitializedData) {
        size = headers.initialized_data_size;
      } else if (section.characteristics & kScnCntUninitializedData) {
        size = headers.uninitialized_data_size;
      }
    }
    if (size == 0) continue;
    // Partial pages count here, so a page shared by two sections ends with the protection of the
    // later one in the table.
    if (!page_span(image, section.virtual_address, size, false, first, count)) continue;
    const int protection = section_protection(section.characteristics);
    if (!protect_pages(image.code_base + first * page, count * page, protection)) return false;
    // Updating page_protection keeps readable() in step with the new protections.
    std::fill_n(image.page_protection.begin() + first, count, protection);
  }
  return true;
}

bool runs_here(const PeHeaders& headers) {
#if defined(__x86_64__)
  // Only a PE32+ AMD64 image's entry point is called, and only on an x86-64 host.
  return headers.pe32_plus && headers.machine == kMachineAmd64;
#else
  return false;
#endif
}

std::int32_t call_entry(const LibraryImage& image, std::uint32_t reason) {
  EntryPoint entry = nullptr;
  void* address = image.code_base + image.entry_point;
  std::memcpy(&entry, &address, sizeof entry);
  // The entry gets the image base as its instance and a null reserved pointer, under the Windows
  // x64 convention.
  return entry(image.code_base, reason, nullptr);
}

}  // namespace

LibraryImagePtr load_library_image(std::string_view data, const std::vector<HostModule>& hosts) {
  PeHeaders headers;
  if (!read_pe_headers(data, headers)) return nullptr;
  const std::size_t page = page_size();
  // E.g. SizeOfImage 0x5200 with 4096-byte pages maps 0x6000 bytes, six pages.
  const std::size_t mapped_size = (std::size_t{headers.image_size} + page - 1) / page * page;
  // Asking for ImageBase lets relocate skip all work when it is granted; any other address is
  // fixed up by relocate.
  std::uint8_t* base = map_pages(headers.image_base, mapped_size);
  if (base == nullptr) return nullptr;

  LibraryImagePtr image(new LibraryImage);
  image->code_base = base;
  image->mapped_size = mapped_size;
  image->image_size = headers.image_size;
  image->exports = headers.exports;
  // Every page starts read-write so copying, relocation and import binding can write;
  // finalize_sections narrows them afterwards.
  image->page_protection.assign(mapped_size / page, PROT_READ | PROT_WRITE);

  std::memcpy(base, data.data(), headers.headers_size);
  const auto new_base = reinterpret_cast<std::uintptr_t>(base);
  if (headers.pe32_plus) {
    // The mapped headers get the actual base in ImageBase.
    write_mapped(*image, headers.image_base_offset, std::uint64_t{new_base});
  } else {
    write_mapped(*image, headers.image_base_offset, static_cast<std::uint32_t>(new_base));
  }
  copy_sections(*image, headers, data);
  if (!relocate(*image, headers) || !resolve_imports(*image, headers, hosts) ||
      !finalize_sections(*image, headers)) {
    return nullptr;
  }
  if (headers.entry_point != 0 && runs_here(headers)) {
    const std::uint64_t entry_page = headers.entry_point / page;
    // The entry must lie inside the image on a page left executable by finalize_sections.
    if (headers.entry_point >= headers.image_size ||
        (image->page_protection[entry_page] & PROT_EXEC) == 0) {
      return nullptr;
    }
    image->entry_point = headers.entry_point;
    // A zero return from process attach fails the load.
    if (call_entry(*image, kDllProcessAttach) == 0) return nullptr;
    // initialized records that free_library_image owes a detach call.
    image->initialized = true;
  }
  return image;
}

void free_library_image(LibraryImage* image) {
  if (image == nullptr) return;
  if (image->initialized) {
    call_entry(*image, kDllProcessDetach);
    image->initialized = false;
  }
  image->modules.clear();  // host modules need no unloading
  unmap_pages(image->code_base, image->mapped_size);
  delete image;
}

void* find_export(const LibraryImage& image, std::string_view name) {
  const DataDirectory directory = image.exports;
  if (directory.size == 0) return nullptr;
  std::uint32_t function_count = 0;
  std::uint32_t name_count = 0;
  std::uint32_t functions = 0;
  std::uint32_t names = 0;
  std::uint32_t ordinals = 0;
  // NumberOfFunctions, NumberOfNames, AddressOfFunctions, AddressOfNames and AddressOfNameOrdinals
  // lie at offsets 20 to 36 of the export directory.
  if (!read_mapped(image, directory.address + std::uint64_t{20}, function_count) ||
      !read_mapped(image, directory.address + std::uint64_t{24}, name_count) ||
      !read_mapped(image, directory.address + std::uint64_t{28}, functions) ||
      !read_mapped(image, directory.address + std::uint64_t{32}, names) ||
      !read_mapped(image, directory.address + std::uint64_t{36}, ordinals)) {
    return nullptr;
  }
  if (function_count == 0 || name_count == 0) return nullptr;
  // Names are compared in table order and the first exact match wins. Its ordinal entry indexes
  // the function table; e.g. index 2 reads the RVA at functions + 8.
  for (std::uint64_t i = 0; i < name_count; ++i) {
    std::uint32_t name_offset = 0;
    std::string_view candidate;
    if (!read_mapped(image, names + i * 4, name_offset)) return nullptr;
    if (!read_text(image, name_offset, candidate)) return nullptr;
    if (candidate != name) continue;
    std::uint16_t index = 0;
    std::uint32_t function = 0;
    if (!read_mapped(image, ordinals + i * 2, index) || index >= function_count) return nullptr;
    if (!read_mapped(image, functions + std::uint64_t{index} * 4, function)) return nullptr;
    if (function >= image.image_size) return nullptr;
    return image.code_base + function;
  }
  return nullptr;
}

}  // namespace qv::skin
