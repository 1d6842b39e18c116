#pragma once

#include <optional>
#include <string>

// The few settings the seller makes in the window, kept in the store file data.edb (table
// settings: one row per name) so that they hold across restarts. Each call opens the file with
// the store's own checks (a file that is not a store is never changed) and closes it again.
namespace qv::run {

// The pace between two buyers of a run, in seconds (0 to 60).
inline constexpr char kPaceSetting[] = "pace_seconds";

// The setting's value; nothing when the store has none or cannot be read.
std::optional<int> read_setting(const std::string& store_file, const std::string& name);

// Keeps the value, durable when the call gives true.
bool write_setting(const std::string& store_file, const std::string& name, int value);

}  // namespace qv::run
