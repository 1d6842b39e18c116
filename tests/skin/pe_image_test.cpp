/*
 * Exercises load_library_image on images built by write_pe, each test changing one part of a valid
 * layout. Malformed inputs must give no image and leave live_mappings as it was. Relocations must
 * be skipped at the preferred base and applied anywhere else, and imports are resolved against
 * HostModule tables. Section characteristics set page permissions, read back from /proc/self/maps.
 * Exports are matched by exact name, and the entry point decides whether a load succeeds;
 * BlockedRange and free_base steer where the image can land.
 */
#include "skin/pe_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "skin/page_memory.h"
#include "support/pe/address_range.h"
#include "support/pe/pe_writer.h"

namespace qv::skin {
namespace {

// Case tables print as their names (also in CTest's test list).
template <typename Case>
auto operator<<(std::ostream& out, const Case& c) -> decltype(c.name, out) {
  return out << c.name;
}

using test::BlockedRange;
using test::free_base;
using test::PeImport;
using test::PeLayout;
using test::PeSection;
using test::section_rva;
using test::write_pe;

constexpr std::uint32_t kCode = 0x60000020;                   // code, execute, read
constexpr std::uint32_t kData = 0xC0000040;                   // initialized data, read, write
const std::string kReturnOne("\xB8\x01\x00\x00\x00\xC3", 6);  // mov eax, 1; ret
const std::string kReturnZero = "\x31\xC0\xC3";               // xor eax, eax; ret

// "rwxp"-style permissions of the mapping that holds the address.
std::string permissions_at(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  // Each maps line starts with the from-to range in hex, then the permissions. The dash is read
  // into a char and discarded, and std::hex stays set for both addresses. An address in no mapping
  // gives an empty string.
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::string permissions;
    std::istringstream fields(line);
    fields >> std::hex >> from >> dash >> to >> permissions;
    if (at >= from && at < to) return permissions;
  }
  return {};
}

template <typename T>
T read_at(const LibraryImage& image, std::uint32_t rva) {
  // Reads through memcpy, so an RVA that is not aligned for T still gives a defined read.
  T value{};
  std::memcpy(&value, image.code_base + rva, sizeof value);
  return value;
}

template <typename T>
void patch(std::string& bytes, std::size_t at, T value) {
  // Writes the raw bytes of value at offset at. The caller must keep at plus sizeof(T) within
  // bytes, since operator[] does not check.
  std::memcpy(&bytes[at], &value, sizeof value);
}

// ---- malformed images ----------------------------------------------------------------------

struct MalformedCase {
  const char* name;
  void (*spoil)(std::string& image);
};

// A small valid image with a code section and a data section, export Alpha at the start of the
// code section, and one relocation at the start of the data section; most tests start from it.
PeLayout plain_spec() {
  PeLayout layout;
  layout.sections = {PeSection{"code", kCode}, PeSection{"data", kData}};
  layout.exports = {{"Alpha", section_rva(0)}};
  layout.relocations = {section_rva(1)};
  return layout;
}

class MalformedImage : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedImage, GivesNoneAndLeavesNothingMapped) {
  std::string image = write_pe(plain_spec()).bytes;
  GetParam().spoil(image);
  const std::size_t before = live_mappings();
  // An empty host list is enough because this layout imports nothing. An unchanged live_mappings
  // shows that a refused load unmaps whatever it had mapped.
  EXPECT_EQ(load_library_image(image, {}), nullptr);
  EXPECT_EQ(live_mappings(), before);
}

constexpr std::size_t kSections = 0x58 + 240;  // section table of a PE32+ image

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedImage,
    testing::Values(
        MalformedCase{"empty", [](std::string& i) { i.clear(); }},
        MalformedCase{"no_mz", [](std::string& i) { i[0] = 'X'; }},
        MalformedCase{"no_pe", [](std::string& i) { i[0x41] = 'X'; }},
        MalformedCase{"pe_without_zero_bytes", [](std::string& i) { i[0x42] = 1; }},
        MalformedCase{"header_offset_beyond_end",
                      [](std::string& i) { patch<std::uint32_t>(i, 0x3c, 0xfffffff0); }},
        MalformedCase{"truncated_headers", [](std::string& i) { i.resize(0x80); }},
        MalformedCase{"unknown_optional_header",
                      [](std::string& i) { patch<std::uint16_t>(i, 0x58, 0x107); }},
        MalformedCase{"headers_larger_than_file",
                      [](std::string& i) { patch<std::uint32_t>(i, 0x58 + 60, 0x3000); }},
        MalformedCase{"huge_image_size",
                      [](std::string& i) { patch<std::uint32_t>(i, 0x58 + 56, 0xfffff000); }},
        MalformedCase{"section_data_beyond_file",
                      [](std::string& i) { patch<std::uint32_t>(i, kSections + 20, 0x7ffffff0); }},
        MalformedCase{"section_beyond_image",
                      [](std::string& i) { patch<std::uint32_t>(i, kSections + 12, 0x7fff0000); }},
        MalformedCase{"too_many_sections",
                      [](std::string& i) { patch<std::uint16_t>(i, 0x46, 0xffff); }},
        MalformedCase{"directory_beyond_image",
                      [](std::string& i) { patch<std::uint32_t>(i, 0x58 + 112, 0x7ffffff0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- relocations ---------------------------------------------------------------------------

TEST(Loader, PreferredBaseAppliesNoRelocation) {
  PeLayout layout = plain_spec();
  // free_base picks a free 0x10000 range, so the image can be loaded at its preferred base.
  layout.image_base = free_base(0x10000);
  test::PeFile file = write_pe(layout);
  const std::uint64_t stated = layout.image_base + 0x10;
  patch(file.bytes, 0x400 + 0x200, stated);  // the data section's first bytes
  // A block that would write outside the image: walking it would fail the load.
  patch<std::uint32_t>(file.bytes, 0x400 + 0x400 + 0x200 + 4, 0x7fffffff);

  // At the preferred base the relocation delta is zero, so the loader must not walk the blocks,
  // and the stated value reads back unchanged.
  LibraryImagePtr image = load_library_image(file.bytes, {});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->code_base), layout.image_base);
  EXPECT_EQ(read_at<std::uint64_t>(*image, section_rva(1)), stated);

  // Occupying the preferred range makes the next load land elsewhere.
  BlockedRange taken(layout.image_base, 0x10000);
  EXPECT_EQ(load_library_image(file.bytes, {}), nullptr) << "relocated, the bad block is walked";
}

struct RelocationCase {
  const char* name;
  bool pe32_plus;
};

class ForcedRelocation : public testing::TestWithParam<RelocationCase> {};

TEST_P(ForcedRelocation, FixesEverySite) {
  PeLayout layout;
  layout.pe32_plus = GetParam().pe32_plus;
  layout.image_base = 0x20000000;
  std::string data(0x20, '\0');
  // Both sites hold the same absolute address, 0x20001008 (base plus 0x1008), whose upper 32 bits
  // are 0.
  const std::uint64_t target = layout.image_base + 0x1008;
  std::memcpy(&data[0], &target, 8);
  std::memcpy(&data[0x10], &target, 8);
  layout.sections = {PeSection{data, kData}};
  layout.relocations = {section_rva(0), section_rva(0) + 0x10};
  const std::string bytes = write_pe(layout).bytes;

  // Blocking the base forces a relocation. The checks below require every listed site to hold the
  // new base plus 0x1008.
  BlockedRange taken(layout.image_base, 0x10000);
  LibraryImagePtr image = load_library_image(bytes, {});
  ASSERT_NE(image, nullptr);
  ASSERT_NE(reinterpret_cast<std::uintptr_t>(image->code_base), layout.image_base);
  const std::uint64_t moved = reinterpret_cast<std::uintptr_t>(image->code_base) + 0x1008;
  for (std::uint32_t site : layout.relocations) {
    if (layout.pe32_plus) {
      EXPECT_EQ(read_at<std::uint64_t>(*image, site), moved);
    } else {
      EXPECT_EQ(read_at<std::uint32_t>(*image, site), static_cast<std::uint32_t>(moved));
      // A 32-bit high_low fix touches only four bytes. With target 0x20001008, the following four
      // bytes must keep target >> 32, which is 0.
      EXPECT_EQ(read_at<std::uint32_t>(*image, site + 4), target >> 32) << "beyond the site";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ForcedRelocation,
                         testing::Values(RelocationCase{"high_low", false},
                                         RelocationCase{"dir64", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- imports -------------------------------------------------------------------------------

void* const kFirst = reinterpret_cast<void*>(std::uintptr_t{0x1111});
void* const kSecond = reinterpret_cast<void*>(std::uintptr_t{0x2222});
void* const kHigh = reinterpret_cast<void*>(std::uintptr_t{0x7f0000001000});

// A function-local static keeps the HostModule addresses fixed, which matters because the loaded
// image records a pointer into this vector. other.dll also offers first at a different address, so
// a match found in the wrong module would show.
const std::vector<HostModule>& hosts() {
  // Entries read as name, ordinal and address: ordinal 7 resolves to kSecond, and kHigh lies above
  // 32 bits.
  static const std::vector<HostModule> modules = {
      {"other.dll", {{"first", 0, kSecond}}},
      {"host.dll", {{"first", 0, kFirst}, {"second", 7, kSecond}, {"high", 0, kHigh}}}};
  return modules;
}

struct ImportCase {
  const char* name;
  bool pe32_plus;
  PeImport import;
  std::vector<void*> expected;  // empty: the load fails
};

class Imports : public testing::TestWithParam<ImportCase> {};

TEST_P(Imports, FillSlotsOrFailTheLoad) {
  const ImportCase& c = GetParam();
  PeLayout layout;
  layout.pe32_plus = c.pe32_plus;
  layout.image_base = free_base(0x10000);
  layout.sections = {PeSection{"code", kCode}};
  layout.imports = {c.import};
  const test::PeFile file = write_pe(layout);
  const std::size_t before = live_mappings();

  LibraryImagePtr image = load_library_image(file.bytes, hosts());
  if (c.expected.empty()) {
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(live_mappings(), before);
    return;
  }
  ASSERT_NE(image, nullptr);
  // Only the module actually imported is recorded in image->modules, and it points at the host.dll
  // entry.
  ASSERT_EQ(image->modules.size(), 1u);
  EXPECT_EQ(image->modules[0], &hosts()[1]);
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    const auto want = reinterpret_cast<std::uintptr_t>(c.expected[i]);
    // Slot width follows the image kind: 8 bytes for PE32+, 4 for PE32.
    if (c.pe32_plus) {
      EXPECT_EQ(read_at<std::uint64_t>(*image, file.import_slots[i]), want) << i;
    } else {
      EXPECT_EQ(read_at<std::uint32_t>(*image, file.import_slots[i]), want) << i;
    }
  }
}

// Module names match in any case, but function names match only exactly. An unknown module, name
// or ordinal fails the whole load, and an address above 32 bits cannot fill a PE32 slot. Entries
// with an empty name import by the given ordinal.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imports,
    testing::Values(
        ImportCase{"by_name64", true, {"host.dll", {{"first"}, {"second"}}}, {kFirst, kSecond}},
        ImportCase{"by_ordinal64", true, {"host.dll", {{"", 7}}}, {kSecond}},
        ImportCase{"by_name32", false, {"host.dll", {{"second"}, {"first"}}}, {kSecond, kFirst}},
        ImportCase{"by_ordinal32", false, {"host.dll", {{"", 7}, {"first"}}}, {kSecond, kFirst}},
        ImportCase{"module_name_in_any_case", true, {"HOST.Dll", {{"first"}}}, {kFirst}},
        ImportCase{"without_lookup_table", true, {"host.dll", {{"second"}}, false}, {kSecond}},
        ImportCase{"unknown_module", true, {"missing.dll", {{"first"}}}, {}},
        ImportCase{"unknown_name", true, {"host.dll", {{"first"}, {"third"}}}, {}},
        ImportCase{"function_name_in_other_case", true, {"host.dll", {{"First"}}}, {}},
        ImportCase{"unknown_ordinal", false, {"host.dll", {{"", 8}}}, {}},
        ImportCase{"address_too_wide_for_32_bits", false, {"host.dll", {{"high"}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- section protections -------------------------------------------------------------------

struct ProtectionCase {
  const char* name;
  std::uint32_t characteristics;
  const char* permissions;
};

class Protection : public testing::TestWithParam<ProtectionCase> {};

TEST_P(Protection, FollowsTheTable) {
  PeLayout layout;
  layout.sections = {PeSection{std::string(0x1000, '\x5a'), GetParam().characteristics}};
  LibraryImagePtr image = load_library_image(write_pe(layout).bytes, {});
  ASSERT_NE(image, nullptr);
  // The section is read at its first byte and the headers at code_base, so the two permissions are
  // checked independently.
  EXPECT_EQ(permissions_at(image->code_base + section_rva(0)), GetParam().permissions);
  EXPECT_EQ(permissions_at(image->code_base), "rw-p") << "headers keep their access";
}

// Write access alone still maps readable, as does write together with execute. The not-cached bit
// changes nothing, while the discardable bit leaves the section with no access at all.
INSTANTIATE_TEST_SUITE_P(Cases, Protection,
                         testing::Values(ProtectionCase{"no_access", 0x00000040, "---p"},
                                         ProtectionCase{"write_copy", 0x80000040, "rw-p"},
                                         ProtectionCase{"read_only", 0x40000040, "r--p"},
                                         ProtectionCase{"read_write", 0xC0000040, "rw-p"},
                                         ProtectionCase{"execute", 0x20000020, "--xp"},
                                         ProtectionCase{"execute_write_copy", 0xA0000020, "rwxp"},
                                         ProtectionCase{"execute_read", 0x60000020, "r-xp"},
                                         ProtectionCase{"execute_read_write", 0xE0000020, "rwxp"},
                                         ProtectionCase{"not_cached", 0x44000040, "r--p"},
                                         ProtectionCase{"discardable", 0x42000040, "---p"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- exports and entry point ---------------------------------------------------------------

TEST(Loader, FindsExportsByExactName) {
  PeLayout layout = plain_spec();
  layout.exports = {{"Alpha", section_rva(0)}, {"Beta", section_rva(0) + 4}};
  LibraryImagePtr image = load_library_image(write_pe(layout).bytes, {});
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(find_export(*image, "Beta"), image->code_base + section_rva(0) + 4);
  EXPECT_EQ(find_export(*image, "Alpha"), image->code_base + section_rva(0));
  // Lookups are case sensitive and whole-name only: alpha, the prefix Alph and the empty name all
  // give nullptr, as does any name in an image without exports.
  EXPECT_EQ(find_export(*image, "alpha"), nullptr);
  EXPECT_EQ(find_export(*image, "Alph"), nullptr);
  EXPECT_EQ(find_export(*image, ""), nullptr);

  layout.exports.clear();
  LibraryImagePtr bare = load_library_image(write_pe(layout).bytes, {});
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(find_export(*bare, "Alpha"), nullptr);
}

struct EntryCase {
  const char* name;
  bool pe32_plus;
  std::uint32_t characteristics;
  std::string code;
  bool loads;
  bool initialized;
};

class EntryPoint : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryPoint, DecidesTheLoad) {
  const EntryCase& c = GetParam();
  PeLayout layout;
  layout.pe32_plus = c.pe32_plus;
  layout.sections = {PeSection{c.code, c.characteristics}};
  // The entry point sits at the first byte of the only section, so c.code is what runs when the
  // loader calls it.
  layout.entry_point = section_rva(0);
  const std::size_t before = live_mappings();
  LibraryImagePtr image = load_library_image(write_pe(layout).bytes, {});
  ASSERT_EQ(image != nullptr, c.loads);
  if (image) {
    EXPECT_EQ(image->initialized, c.initialized);
  }
  // Dropping the pointer must unmap the image, bringing live_mappings back to its starting count.
  image.reset();
  EXPECT_EQ(live_mappings(), before);
}

// A PE32+ entry that returns nonzero loads and marks the image initialized, and one that returns
// zero fails the load. One in a non-executable section is refused too. A 32-bit image is loaded
// without calling its entry, so initialized stays false.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryPoint,
    testing::Values(EntryCase{"returns_one", true, kCode, kReturnOne, true, true},
                    EntryCase{"returns_zero", true, kCode, kReturnZero, false, false},
                    EntryCase{"not_executable", true, kData, kReturnOne, false, false},
                    EntryCase{"other_machine_not_called", false, kCode, "\xCC\xCC", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::skin
