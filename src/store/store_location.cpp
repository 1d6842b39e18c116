#include "store/store_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "store/private_file.h"
#include "store/store.h"

namespace qv::store {
namespace {

bool exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

// mkdir -p with mode 0700 for the folders it makes.
bool make_folders(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

std::string store_folder(const std::string& own_folder, const char* data_home, const char* home) {
  if (exists(own_folder + "/" + kStoreFileName)) return own_folder;
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/quorvane";
  return std::string(home != nullptr ? home : "") + "/.local/share/quorvane";
}

bool provide_store(const std::string& folder, const std::string& empty_store) {
  if (!make_folders(folder)) return false;
  const std::string path = folder + "/" + kStoreFileName;
  if (exists(path)) return true;
  std::ifstream source(empty_store, std::ios::binary);
  if (!source) return false;
  const std::string bytes{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
  // The copy is made under a fresh name, then linked to data.edb, which fails rather than
  // replacing a store that appeared meanwhile.
  const std::string fresh = path + ".new";
  if (!replace_private_file(fresh, bytes)) return false;
  const bool linked = link(fresh.c_str(), path.c_str()) == 0 || errno == EEXIST;
  unlink(fresh.c_str());
  return linked;
}

}  // namespace qv::store
