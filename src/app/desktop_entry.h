#pragma once

namespace qv {

// The name under which the desktop knows the program: its desktop entry, its icon and its
// AppStream component.
inline constexpr char kDesktopId[] = "io.github.quorvane.Quorvane";

}  // namespace qv
