#include "core/state_folder.h"

#include <cstdlib>

namespace qv {

std::string state_folder() {
  // A relative XDG_STATE_HOME is invalid and ignored, as the base directory rules say.
  const char* state_home = std::getenv("XDG_STATE_HOME");
  if (state_home != nullptr && state_home[0] == '/') return std::string(state_home) + "/quorvane";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/state/quorvane";
}

}  // namespace qv
