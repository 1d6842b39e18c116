// Build step: places an empty de-duplication store at the given path, readable and writable by
// the owner alone (0600: the buyers it will hold are the seller's). An existing file is kept as it
// is, so rebuilding never loses remembered IDs.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "store/store_schema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_store <path of data.edb>\n");
    return 2;
  }
  const std::filesystem::path path = argv[1];
  std::error_code error;
  if (std::filesystem::exists(path, error)) return 0;
  umask(077);
  const std::string partial = path.string() + ".partial";
  std::filesystem::remove(partial, error);
  sqlite3* db = nullptr;
  bool made = sqlite3_open_v2(partial.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK &&
              sqlite3_exec(db, qv::store::kStoreSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
  made = sqlite3_close(db) == SQLITE_OK && made;
  if (made) std::filesystem::rename(partial, path, error);
  if (!made || error) {
    std::fprintf(stderr, "make_store: cannot make %s\n", path.c_str());
    std::filesystem::remove(partial, error);
    return 1;
  }
  return 0;
}
