#pragma once

#include <string>

namespace qv::store {

// Replaces the file at `path` with one holding `bytes`, readable and writable by the owner alone:
// the bytes go to a new file beside it, which then takes the name whole. Whatever was at `path` is
// replaced, never written through: a symbolic link planted there leaves its target unchanged.
// False when it could not be written; what was at `path` then stays.
bool replace_private_file(const std::string& path, const std::string& bytes);

}  // namespace qv::store
