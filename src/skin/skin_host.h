#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "skin/engine/skin_theme.h"
#include "skin/pe_image.h"

// The program's side of the skin engine: the pseudo-library "skinhost.dll" that the engine
// imports from, and the sink that receives every set of colours the engine hands over.
namespace qv::skin {

struct Theme {
  int hue = 0;
  int saturation = 0;
  std::array<std::uint32_t, SKIN_ROLE_COUNT> colours{};  // 0xRRGGBB by skin_role
};

using ThemeSink = std::function<void(const Theme&)>;

// Installs the sink (called on the thread that calls the engine) and gives back the old one.
ThemeSink set_theme_sink(ThemeSink sink);

// The host modules offered to the engine's imports; they live as long as the program.
const std::vector<HostModule>& skin_host_modules();

}  // namespace qv::skin
