#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Maps a Windows library image (PE32 or PE32+) held in memory and runs it, without any file.
// Its imports are answered from host modules that the program offers in place of system
// libraries. Only an image of this machine's type (x86-64) has its entry point called; every
// read of the image is bounds-checked, so a malformed image gives none.
namespace qv::skin {

// A function offered to images under a name, an ordinal or both (0 / empty when not).
struct HostFunction {
  std::string name;
  std::uint16_t ordinal = 0;
  void* address = nullptr;
};

// A pseudo-library; its name is matched without regard to letter case, like a library file name.
struct HostModule {
  std::string name;
  std::vector<HostFunction> functions;
};

struct DataDirectory {
  std::uint32_t address = 0;  // relative to code_base
  std::uint32_t size = 0;
};

// One loaded image. The host modules it names must outlive it.
struct LibraryImage {
  std::uint8_t* code_base = nullptr;
  std::size_t mapped_size = 0;   // SizeOfImage rounded up to whole pages
  std::uint32_t image_size = 0;  // SizeOfImage
  std::uint32_t entry_point = 0;
  DataDirectory exports;
  std::vector<const HostModule*> modules;  // libraries that satisfied the imports
  std::vector<int> page_protection;        // PROT_* bits of every mapped page
  bool initialized = false;                // entry point ran for process attach and succeeded
};

void free_library_image(LibraryImage* image);

struct LibraryImageDeleter {
  void operator()(LibraryImage* image) const { free_library_image(image); }
};
using LibraryImagePtr = std::unique_ptr<LibraryImage, LibraryImageDeleter>;

// Maps the image, applies relocations, resolves imports from `hosts`, sets the section
// protections and calls the entry point. Null when any step fails; nothing is then left behind.
LibraryImagePtr load_library_image(std::string_view image, const std::vector<HostModule>& hosts);

// Address of the export with exactly this name (letter case included), or null.
void* find_export(const LibraryImage& image, std::string_view name);

}  // namespace qv::skin
