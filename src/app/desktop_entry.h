#pragma once

namespace qv {

// The name under which the desktop knows the program: its desktop entry (quorvane.desktop) and its
// icon.
inline constexpr char kDesktopId[] = "quorvane";

}  // namespace qv
