#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "store/store_schema.h"
#include "support/message_recorder.h"

namespace qv::test {

// Makes an empty store file in the folder, as the build step does.
inline void make_empty_store(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  sqlite3_exec(db, store::kStoreSchema, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Makes a store file at the path with the statements run after the schema.
inline void make_store_with(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, (std::string(store::kStoreSchema) + sql).c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Makes a store of the earlier layout (用户ID alone, unique) holding these IDs.
inline void make_earlier_store(const std::string& folder, const std::vector<std::string>& ids) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE buyer_ids(\"用户ID\" TEXT NOT NULL);"
               "CREATE UNIQUE INDEX buyer_ids_by_id ON buyer_ids(\"用户ID\");",
               nullptr, nullptr, nullptr);
  for (const std::string& id : ids) {
    const std::string insert = "INSERT INTO buyer_ids VALUES('" + id + "')";
    sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

// The bytes of a file; empty for a folder or no file.
inline std::string file_bytes(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return {};
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Buyer IDs "0" to "<count - 1>", each under the shop and the tag "7", so that the table and its
// index span many pages.
inline void fill_store(const std::string& folder, int count, const std::string& shop) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  const std::string fill =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(count - 1) + ") INSERT INTO buyer_ids SELECT i, '" + shop + "', '7' FROM n";
  sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Every page of data.edb after the first is overwritten, in place, with bytes that no page holds.
inline void damage_pages(const std::string& folder) {
  const std::string path = folder + "/data.edb";
  std::string bytes = file_bytes(path);
  std::fill(bytes.begin() + std::min<std::size_t>(bytes.size(), 4096), bytes.end(), '\xff');
  std::ofstream(path, std::ios::binary) << bytes;
}

// While it lives, no file of this process grows beyond the size of the store's write-ahead log
// now: the disk is full for the store's next record.
class FullDisk {
 public:
  explicit FullDisk(const std::string& folder) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previous_signal_ = signal(SIGXFSZ, SIG_IGN);  // a write that does not fit fails instead
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(folder + "/data.edb-wal"));
    const rlimit full{size, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
  }
  ~FullDisk() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previous_signal_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_signal_;
};

// The process's umask while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(umask(mask)) {}
  ~Umask() { umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t previous_;
};

// "title|text" of every message box that the recorder saw.
inline std::vector<std::string> shown(const MessageRecorder& recorder) {
  std::vector<std::string> out;
  for (const MessageRequest& r : recorder.shown()) out.push_back(r.title + "|" + r.text);
  return out;
}

}  // namespace qv::test
