/*
 * Loads the skin engine image on first use and drives it through its exports: SkinH_AttachRes
 * reads the skin, then SkinH_AdjustHSV applies the clamped shift.
 */
#include "skin/apply_skin.h"

#include <algorithm>

#include "skin/call_function.h"
#include "skin/embedded_skin.h"
#include "skin/skin_host.h"

namespace qv::skin {
namespace {

// Loads only while engine.image is empty, so a failed load is retried on the next call and a
// loaded image is reused.
bool load_engine(SkinEngine& engine, std::string_view engine_image) {
  if (!engine.image) {
    engine.image = load_library_image(engine_image, skin_host_modules());
  }
  return engine.image != nullptr;
}

}  // namespace

void apply_skin(SkinEngine& engine, int hue, int saturation) {
  apply_skin(engine, embedded_engine_image(), embedded_skin(), hue, saturation);
}

void apply_skin(SkinEngine& engine, std::string_view engine_image, std::string_view skin, int hue,
                int saturation) {
  if (!load_engine(engine, engine_image)) return;
  // The engine's results are not examined: a refused skin leaves the ordinary look.
  call_function(find_export(*engine.image, "SkinH_AttachRes"),
                {reinterpret_cast<std::uintptr_t>(skin.data()), skin.size(), 0});
  hue = std::clamp(hue, -180, 180);
  saturation = std::clamp(saturation, -100, 100);
  // A negative value travels as its 32-bit two's complement, e.g. -30 as 0xFFFFFFE2, which the
  // engine's int32_t parameter reads back as -30.
  call_function(find_export(*engine.image, "SkinH_AdjustHSV"),
                {static_cast<std::uintptr_t>(static_cast<std::uint32_t>(hue)),
                 static_cast<std::uintptr_t>(static_cast<std::uint32_t>(saturation))});
}

}  // namespace qv::skin
