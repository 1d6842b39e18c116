/*
 * Builds a PE image in a string. The caller's sections come first, then export, import and
 * relocation sections as the layout asks, each one page further on. Each table builder is given
 * the RVA its section will get, because the tables hold RVAs that point into themselves. write_pe
 * then fills a fixed 0x400-byte header area, including the data directories and the section table.
 * It appends each section's raw data padded to 0x200, and it reports the import slot RVAs and the
 * relocation table RVA.
 */
#include "support/pe/pe_writer.h"

#include <cstring>
#include <map>

namespace qv::test {
namespace {

// Section alignment and the step between section RVAs; relocation blocks also group sites by it.
constexpr std::uint32_t kPage = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kHeadersSize = 0x400;

// Copies the value's bytes in host order at the offset, first growing the string with zeros when
// it is too short.
template <typename T>
void put(std::string& out, std::size_t at, T value) {
  if (out.size() < at + sizeof(T)) out.resize(at + sizeof(T));
  std::memcpy(&out[at], &value, sizeof(T));
}

template <typename T>
void append(std::string& out, T value) {
  put(out, out.size(), value);
}

// Adds the text with a NUL, plus one more zero when the length is odd, so what follows starts
// even: "ab" takes 4 bytes, and "abc" also takes 4.
void append_text(std::string& out, const std::string& text) {
  out += text;
  out += '\0';
  if (out.size() % 2) out += '\0';
}

struct Section {
  std::string data;
  std::uint32_t characteristics;
};

// Lays out a 40-byte directory, then function RVAs, name RVAs, ordinals 0..count-1 (name i maps to
// function i) and the names. With one export at rva 0x3000: functions 0x3028, names 0x302C,
// ordinals 0x3030, and the name at 0x3034 after two padding bytes.
std::string exports_section(const PeLayout& layout, std::uint32_t rva) {
  const auto count = static_cast<std::uint32_t>(layout.exports.size());
  std::string out(40, '\0');
  const std::uint32_t functions = rva + 40;
  const std::uint32_t names = functions + 4 * count;
  const std::uint32_t ordinals = names + 4 * count;
  put(out, 20, count);
  put(out, 24, count);
  put(out, 28, functions);
  put(out, 32, names);
  put(out, 36, ordinals);
  for (const PeExport& e : layout.exports) append(out, e.address);
  std::uint32_t text = ordinals + 2 * count;
  text += text % 4;
  for (const PeExport& e : layout.exports) {
    append(out, text);
    text += static_cast<std::uint32_t>(e.name.size() + 1);
  }
  for (std::uint16_t i = 0; i < count; ++i) append(out, i);
  if (out.size() % 4) out.resize(out.size() + 2, '\0');
  for (const PeExport& e : layout.exports) out += e.name + '\0';
  return out;
}

// Zeroed 20-byte descriptors, one per module plus a terminator, come first. Each module then gets
// a lookup table and an address table of entries+1 slots, its name and its hint/name entries. For
// PE32+ with one module of two entries, the tables start at 40 and 64 and the name at 88.
std::string imports_section(const PeLayout& layout, std::uint32_t rva, PeFile& file) {
  const std::uint32_t width = layout.pe32_plus ? 8 : 4;
  const std::uint64_t ordinal_flag = layout.pe32_plus ? (1ull << 63) : (1ull << 31);
  std::string out((layout.imports.size() + 1) * 20, '\0');
  for (std::size_t m = 0; m < layout.imports.size(); ++m) {
    const PeImport& import = layout.imports[m];
    const std::size_t slots = import.entries.size() + 1;
    const auto lookup = static_cast<std::uint32_t>(out.size());
    const auto address = static_cast<std::uint32_t>(lookup + slots * width);
    out.resize(address + slots * width, '\0');
    const auto name = static_cast<std::uint32_t>(out.size());
    append_text(out, import.module);
    for (std::size_t i = 0; i < import.entries.size(); ++i) {
      const PeImportEntry& entry = import.entries[i];
      // Both tables get the same value: the ordinal with the top bit set, or the RVA of the
      // hint/name entry when there is a name.
      std::uint64_t value = entry.ordinal | ordinal_flag;
      if (!entry.name.empty()) {
        value = rva + out.size();
        append(out, std::uint16_t{0});  // hint
        append_text(out, entry.name);
      }
      for (std::uint32_t table : {lookup, address}) {
        const std::size_t at = table + i * width;
        layout.pe32_plus ? put(out, at, value) : put(out, at, static_cast<std::uint32_t>(value));
      }
      // Records the address-table slot, the one a loader overwrites, so tests can read it back.
      file.import_slots.push_back(static_cast<std::uint32_t>(rva + address + i * width));
    }
    // OriginalFirstThunk is at 0 (0 when lookup_table is false), Name at 12 and FirstThunk at 16.
    put(out, m * 20, import.lookup_table ? rva + lookup : 0u);
    put(out, m * 20 + 12, rva + name);
    put(out, m * 20 + 16, rva + address);
  }
  return out;
}

// Groups sites by 4 KiB page, in ascending order; an entry is the type in the top 4 bits plus the
// offset in the page, so PE32+ site 0x1234 goes to page 0x1000 as 0xA234.
std::string relocations_section(const PeLayout& layout) {
  std::map<std::uint32_t, std::vector<std::uint16_t>> pages;
  const std::uint16_t type = layout.pe32_plus ? 10 : 3;
  for (std::uint32_t site : layout.relocations) {
    pages[site & ~(kPage - 1)].push_back(static_cast<std::uint16_t>(type << 12 | (site & 0xfff)));
  }
  std::string out;
  for (auto& [page, entries] : pages) {
    // Keeps each block a multiple of 4 bytes.
    if (entries.size() % 2) entries.push_back(0);  // padding entry
    append(out, page);
    append(out, static_cast<std::uint32_t>(8 + 2 * entries.size()));
    for (std::uint16_t e : entries) append(out, e);
  }
  return out;
}

}  // namespace

PeFile write_pe(const PeLayout& layout) {
  PeFile file;
  std::vector<Section> sections;
  for (const PeSection& s : layout.sections) sections.push_back({s.data, s.characteristics});
  // Gives the RVA of the section about to be pushed, so each call must come before its push_back.
  auto next_rva = [&] { return section_rva(sections.size()); };
  // RVA and size per directory: index 0 exports, 1 imports, 5 base relocations.
  std::uint32_t directories[16][2] = {};
  if (!layout.exports.empty()) {
    directories[0][0] = next_rva();
    sections.push_back({exports_section(layout, next_rva()), 0x40000040});
    directories[0][1] = static_cast<std::uint32_t>(sections.back().data.size());
  }
  if (!layout.imports.empty()) {
    directories[1][0] = next_rva();
    sections.push_back({imports_section(layout, next_rva(), file), 0xC0000040});
    directories[1][1] = static_cast<std::uint32_t>(sections.back().data.size());
  }
  if (!layout.relocations.empty()) {
    file.relocation_table = directories[5][0] = next_rva();
    sections.push_back({relocations_section(layout), 0x42000040});
    directories[5][1] = static_cast<std::uint32_t>(sections.back().data.size());
  }

  std::string& out = file.bytes;
  out.assign(kHeadersSize, '\0');
  out[0] = 'M';
  out[1] = 'Z';
  // e_lfanew points at the PE signature at 0x40, and the COFF header follows at 0x44.
  put(out, 0x3c, std::uint32_t{0x40});
  put(out, 0x40, std::uint32_t{0x00004550});
  const std::uint16_t optional_size = layout.pe32_plus ? 240 : 224;
  std::uint16_t machine = layout.machine;
  if (machine == 0) machine = layout.pe32_plus ? 0x8664 : 0x014c;
  put(out, 0x44, machine);
  put(out, 0x46, static_cast<std::uint16_t>(sections.size()));
  put(out, 0x54, optional_size);
  put(out, 0x56, std::uint16_t{0x2022});  // executable, large-address aware, library
  const std::size_t optional = 0x58;
  put(out, optional, std::uint16_t{layout.pe32_plus ? std::uint16_t{0x20b} : std::uint16_t{0x10b}});
  put(out, optional + 16, layout.entry_point);
  if (layout.pe32_plus) {
    put(out, optional + 24, layout.image_base);
  } else {
    put(out, optional + 28, static_cast<std::uint32_t>(layout.image_base));
  }
  put(out, optional + 32, kPage);
  put(out, optional + 36, kFileAlignment);
  // SizeOfImage is the RVA just past the last section's page.
  put(out, optional + 56, static_cast<std::uint32_t>(section_rva(sections.size())));
  put(out, optional + 60, kHeadersSize);
  // PE32+ moves the directories 16 bytes further on; NumberOfRvaAndSizes sits just before them.
  const std::size_t directory_table = optional + (layout.pe32_plus ? 112 : 96);
  put(out, directory_table - 4, std::uint32_t{16});
  for (std::size_t i = 0; i < 16; ++i) {
    put(out, directory_table + i * 8, directories[i][0]);
    put(out, directory_table + i * 8 + 4, directories[i][1]);
  }
  const std::size_t table = optional + optional_size;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::string data = sections[i].data;
    // Pads to file alignment, so 0x30 bytes become 0x200, while VirtualSize keeps the unpadded
    // length.
    if (data.size() % kFileAlignment)
      data.resize(data.size() + kFileAlignment - data.size() % kFileAlignment, '\0');
    const std::size_t at = table + i * 40;
    std::memcpy(&out[at], ".sect", 5);
    put(out, at + 8, static_cast<std::uint32_t>(sections[i].data.size()));
    put(out, at + 12, section_rva(i));
    put(out, at + 16, static_cast<std::uint32_t>(data.size()));
    // Data is appended in section order, so the first section's data starts at 0x400; an empty
    // section gets file offset 0.
    put(out, at + 20, static_cast<std::uint32_t>(data.empty() ? 0 : out.size()));
    put(out, at + 36, sections[i].characteristics);
    out += data;
  }
  return file;
}

}  // namespace qv::test
