// libFuzzer target for the in-memory library loader: any input must load or be refused without
// reading or writing outside its buffers. Built and run by scripts/fuzz-loader.
#include <cstring>
#include <string>

#include "skin/pe_image.h"

namespace {

void* const kFake = reinterpret_cast<void*>(std::uintptr_t{0x1000});

const std::vector<qv::skin::HostModule> hosts = {
    {"skinhost.dll", {{"skinhost_apply", 0, kFake}, {"", 1, kFake}}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  // The entry point of an x86-64 image would run the input as code: mark it as a 32-bit image,
  // whose entry point is never called; everything else is parsed the same way.
  if (image.size() >= 0x40) {
    std::uint32_t nt = 0;
    std::memcpy(&nt, &image[0x3c], 4);
    if (nt <= image.size() - 6 && image.compare(nt + 4, 2, "\x64\x86") == 0) {
      image[nt + 4] = '\x4c';
      image[nt + 5] = '\x01';
    }
  }
  qv::skin::LibraryImagePtr loaded = qv::skin::load_library_image(image, hosts);
  if (loaded) {
    qv::skin::find_export(*loaded, "SkinH_AttachRes");
    qv::skin::find_export(*loaded, "SkinH_AdjustHSV");
  }
  return 0;
}
