#pragma once

// The program's version: shown in the main window's title ("Quorvane" + version) and compared
// with the newest version that the maker's server names.
namespace qv {

inline constexpr char kVersion[] = "2.1";

}  // namespace qv
