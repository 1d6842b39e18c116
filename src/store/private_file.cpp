#include "store/private_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace qv::store {
namespace {

bool write_all(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = write(fd, bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return false;
    written += static_cast<std::size_t>(step);
  }
  return true;
}

}  // namespace

bool replace_private_file(const std::string& path, const std::string& bytes) {
  // mkstemp makes a file of a fresh name (never an existing one or a link's target), mode 0600.
  std::string fresh = path + ".XXXXXX";
  const int fd = mkstemp(fresh.data());
  if (fd < 0) return false;
  bool replaced = write_all(fd, bytes);
  replaced = close(fd) == 0 && replaced;
  // rename replaces the name itself, a link included, in one step.
  replaced = replaced && rename(fresh.c_str(), path.c_str()) == 0;
  if (!replaced) unlink(fresh.c_str());
  return replaced;
}

}  // namespace qv::store
