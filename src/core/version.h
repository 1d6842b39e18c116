#pragma once

namespace qv {

// The program's version: shown in the main window's title and compared by the update check.
inline constexpr char kVersion[] = "2.1";

}  // namespace qv
