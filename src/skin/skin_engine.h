#pragma once

#include <memory>

#include "skin/pe_image.h"

namespace qv::skin {

// The skin engine: loaded from memory by the first apply_skin and kept for the program's life.
struct SkinEngine {
  std::shared_ptr<LibraryImage> image;
};

}  // namespace qv::skin
