#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes small PE32 / PE32+ library images for loader tests. Sections are placed one page each
// from RVA 0x1000 in the order given; the export, import and relocation tables follow in
// sections of their own.
namespace qv::test {

struct PeSection {
  std::string data;  // at most one page; empty gives a section without raw data
  std::uint32_t characteristics = 0x60000020;  // code, execute, read
};

struct PeImportEntry {
  std::string name;           // by name when not empty
  std::uint16_t ordinal = 0;  // otherwise by this ordinal
};

struct PeImport {
  std::string module;
  std::vector<PeImportEntry> entries;
  bool lookup_table = true;  // false: OriginalFirstThunk 0, names read from the slots
};

struct PeExport {
  std::string name;
  std::uint32_t address = 0;  // RVA
};

struct PeLayout {
  bool pe32_plus = true;
  std::uint16_t machine = 0;  // 0: i386 for PE32, x86-64 for PE32+
  std::uint64_t image_base = 0x10000000;
  std::uint32_t entry_point = 0;
  std::vector<PeSection> sections;
  std::vector<PeImport> imports;
  std::vector<PeExport> exports;
  std::vector<std::uint32_t> relocations;  // RVAs of absolute addresses (HIGHLOW / DIR64)
};

struct PeFile {
  std::string bytes;
  std::vector<std::uint32_t> import_slots;  // RVA of every import's slot, in entry order
  std::uint32_t relocation_table = 0;       // RVA of the relocation blocks (0: none)
};

PeFile write_pe(const PeLayout& layout);

// RVA of section `index` of the layout.
inline std::uint32_t section_rva(std::size_t index) {
  return static_cast<std::uint32_t>(0x1000 * (index + 1));
}

}  // namespace qv::test
