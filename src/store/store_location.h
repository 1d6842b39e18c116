#pragma once

#include <string>

namespace qv::store {

// The folder of the store the program uses: its own folder when that holds a data.edb (a build,
// a program folder copied with its store), otherwise the user's data folder,
// $XDG_DATA_HOME/quorvane, or ~/.local/share/quorvane when XDG_DATA_HOME is unset or not
// absolute. `data_home` and `home` are the environment's values, nullptr when unset.
std::string store_folder(const std::string& own_folder, const char* data_home, const char* home);

// Makes the folder where it is missing (each new folder 0700) and, when it holds no data.edb, puts
// a copy of `empty_store` there, readable by the user alone (0600). An existing data.edb is never
// replaced. False when the folder or the copy cannot be made.
bool provide_store(const std::string& folder, const std::string& empty_store);

}  // namespace qv::store
