#pragma once

#include <string_view>

#include "skin/skin_engine.h"

// Draws the program with a skin: the skin engine (loaded once from memory into `engine` and
// kept) reads the skin, shifts its colours and hands them to the theme sink of skin_host.h.
// Without a loadable engine nothing happens and the program stays unskinned.
namespace qv::skin {

// Hue is clamped to -180..180 degrees, saturation to -100..100 percent.
void apply_skin(SkinEngine& engine, int hue, int saturation);

// The same with a given engine image and skin, for tests and tools.
void apply_skin(SkinEngine& engine, std::string_view engine_image, std::string_view skin, int hue,
                int saturation);

}  // namespace qv::skin
