#pragma once

#include <string>

namespace qv {

// The folder where the program keeps its state: $XDG_STATE_HOME/quorvane, by default
// ~/.local/state/quorvane. Not created here.
std::string state_folder();

}  // namespace qv
