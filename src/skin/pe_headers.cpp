/*
 * Parses a PE file's e_lfanew, NT signature, file header, optional header, three data directories
 * and section table into PeHeaders. It stops at the first field or range that fails a check. Every
 * field goes through read(), which checks offset and length against the data before copying.
 * fits() checks that a range lies inside a limit without overflowing.
 */
#include "skin/pe_headers.h"

#include <cstring>

namespace qv::skin {
namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

template <typename T>
bool read(std::string_view data, std::uint64_t offset, T& value) {
  // Offset is checked first so data.size() - offset cannot wrap; e.g. with 100 bytes of data, a
  // 4-byte read at offset 98 fails because 4 > 2.
  if (offset > data.size() || sizeof(T) > data.size() - offset) return false;
  std::memcpy(&value, data.data() + offset, sizeof(T));
  return true;
}

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t limit) {
  return offset <= limit && length <= limit - offset;
}

bool read_directory(std::string_view data, std::uint64_t directories, std::uint32_t count,
                    std::uint32_t index, std::uint32_t image_size, DataDirectory& directory) {
  // An index beyond the directories actually held leaves the directory at its zero default, which
  // means absent rather than an error.
  if (index >= count) return true;
  if (!read(data, directories + index * 8, directory.address) ||
      !read(data, directories + index * 8 + 4, directory.size)) {
    return false;
  }
  // An empty directory is accepted whatever its address; a nonempty one must lie within
  // SizeOfImage.
  return directory.size == 0 || fits(directory.address, directory.size, image_size);
}

}  // namespace

bool read_pe_headers(std::string_view data, PeHeaders& headers) {
  std::uint32_t nt = 0;
  std::uint32_t signature = 0;
  if (data.size() < 64 || data[0] != 'M' || data[1] != 'Z') return false;
  // 0x3c holds e_lfanew, the offset of the NT headers, where the signature "PE\0\0" is read as a
  // little-endian dword.
  if (!read(data, 0x3c, nt) || !read(data, nt, signature) || signature != 0x00004550) return false;

  const std::uint64_t file_header = std::uint64_t{nt} + 4;
  std::uint16_t section_count = 0;
  std::uint16_t optional_size = 0;
  if (!read(data, file_header, headers.machine) || !read(data, file_header + 2, section_count) ||
      !read(data, file_header + 16, optional_size)) {
    return false;
  }
  const std::uint64_t optional = file_header + kFileHeaderSize;
  std::uint16_t magic = 0;
  if (!read(data, optional, magic)) return false;
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return false;
  headers.pe32_plus = magic == kPe32PlusMagic;
  // Data directories start at offset 112 of a PE32+ optional header and at 96 of a PE32 one, and
  // NumberOfRvaAndSizes is the dword just before them.
  const std::uint64_t directories = optional + (headers.pe32_plus ? 112 : 96);
  std::uint32_t directory_count = 0;
  // ImageBase is 8 bytes at offset 24 in PE32+ and 4 bytes at offset 28 in PE32; its offset is
  // kept so the loader can rewrite it in the mapped headers.
  headers.image_base_offset = static_cast<std::uint32_t>(optional + (headers.pe32_plus ? 24 : 28));
  if (headers.pe32_plus) {
    if (!read(data, headers.image_base_offset, headers.image_base)) return false;
  } else {
    std::uint32_t base = 0;
    if (!read(data, headers.image_base_offset, base)) return false;
    headers.image_base = base;
  }
  if (!read(data, optional + 8, headers.initialized_data_size) ||
      !read(data, optional + 12, headers.uninitialized_data_size) ||
      !read(data, optional + 16, headers.entry_point) ||
      !read(data, optional + 32, headers.section_alignment) ||
      !read(data, optional + 56, headers.image_size) ||
      !read(data, optional + 60, headers.headers_size) ||
      !read(data, directories - 4, directory_count)) {
    return false;
  }
  // Only the directories that the optional header really holds count.
  const std::uint64_t held =
      optional_size > directories - optional ? (optional_size - (directories - optional)) / 8 : 0;
  if (directory_count > held) directory_count = static_cast<std::uint32_t>(held);

  const std::uint64_t section_table = optional + optional_size;
  const std::uint64_t headers_end =
      section_table + std::uint64_t{section_count} * kSectionHeaderSize;
  // SizeOfHeaders must cover the section table and lie in both the file and SizeOfImage, because
  // the loader copies that many bytes from the file to the image start.
  if (headers.image_size == 0 || headers.image_size > kMaxImageSize ||
      headers.headers_size > headers.image_size || headers.headers_size > data.size() ||
      headers_end > headers.headers_size) {
    return false;
  }
  // Indices 0, 1 and 5 are the export, import and base relocation directories.
  if (!read_directory(data, directories, directory_count, 0, headers.image_size, headers.exports) ||
      !read_directory(data, directories, directory_count, 1, headers.image_size, headers.imports) ||
      !read_directory(data, directories, directory_count, 5, headers.image_size,
                      headers.relocations)) {
    return false;
  }

  headers.sections.resize(section_count);
  for (std::uint32_t i = 0; i < section_count; ++i) {
    const std::uint64_t at = section_table + std::uint64_t{i} * kSectionHeaderSize;
    SectionHeader& section = headers.sections[i];
    if (!read(data, at + 12, section.virtual_address) || !read(data, at + 16, section.raw_size) ||
        !read(data, at + 20, section.raw_offset) || !read(data, at + 36, section.characteristics)) {
      return false;
    }
    // The loader copies raw_size bytes from raw_offset to virtual_address, so both ends are
    // checked here.
    if (!fits(section.virtual_address, section.raw_size, headers.image_size)) return false;
    if (section.raw_size != 0 && !fits(section.raw_offset, section.raw_size, data.size())) {
      return false;
    }
  }
  return true;
}

}  // namespace qv::skin
