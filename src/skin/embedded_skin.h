#pragma once

#include <string_view>

// The skin engine's library image and the default skin, built into the program.
namespace qv::skin {

std::string_view embedded_engine_image();
std::string_view embedded_skin();

}  // namespace qv::skin
