#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "skin/pe_image.h"

// The parts of a PE image's headers that the loader uses, read with bounds checks.
namespace qv::skin {

inline constexpr std::uint16_t kMachineAmd64 = 0x8664;

inline constexpr std::uint32_t kScnCntInitializedData = 0x00000040;
inline constexpr std::uint32_t kScnCntUninitializedData = 0x00000080;
inline constexpr std::uint32_t kScnMemDiscardable = 0x02000000;
inline constexpr std::uint32_t kScnMemExecute = 0x20000000;
inline constexpr std::uint32_t kScnMemRead = 0x40000000;
inline constexpr std::uint32_t kScnMemWrite = 0x80000000;

struct SectionHeader {
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
  std::uint32_t characteristics = 0;
};

struct PeHeaders {
  std::uint16_t machine = 0;
  bool pe32_plus = false;
  std::uint64_t image_base = 0;
  std::uint32_t image_base_offset = 0;  // where ImageBase stands in the headers
  std::uint32_t image_size = 0;
  std::uint32_t headers_size = 0;
  std::uint32_t section_alignment = 0;
  std::uint32_t entry_point = 0;
  std::uint32_t initialized_data_size = 0;
  std::uint32_t uninitialized_data_size = 0;
  DataDirectory exports;
  DataDirectory imports;
  DataDirectory relocations;
  std::vector<SectionHeader> sections;
};

// Largest SizeOfImage accepted; the engine is a few KB.
inline constexpr std::uint32_t kMaxImageSize = 64u << 20;

// False unless the image starts with "MZ", has "PE\0\0" at e_lfanew, a PE32 or PE32+ optional
// header, headers and section table inside SizeOfHeaders, and every section's raw data inside
// both the file and SizeOfImage.
bool read_pe_headers(std::string_view image, PeHeaders& headers);

}  // namespace qv::skin
