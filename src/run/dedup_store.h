#pragma once

#include <mutex>
#include <string>

struct sqlite3;

// The de-duplication store: the buyer IDs that runs have added, kept in the SQLite file data.edb
// in the program's folder (one table, one TEXT column 用户ID, indexed). The file is made by the
// build; the program opens it read-write and never creates it. Every operation is serialised, so
// the UI thread may close or clear the store while a run's worker uses it; the worker then finds
// the store closed and goes on without it.
namespace qv::run {

inline constexpr char kStoreFileName[] = "data.edb";

struct DedupStore {
  explicit DedupStore(std::string folder);
  ~DedupStore();
  DedupStore(const DedupStore&) = delete;
  DedupStore& operator=(const DedupStore&) = delete;

  const std::string folder;  // the program's folder
  std::mutex mutex;
  sqlite3* db = nullptr;  // open during a run
};

// Full path of the store file.
std::string store_path(const DedupStore& store);

bool store_is_open(DedupStore& store);

// Opens the file; when it is missing, unreadable or not a store, shows
// "导入去重复数据库缺失！将影响导入去重复功能！" and gives false.
bool open_store(DedupStore& store);

// Byte-exact lookup; false while the store is closed.
bool store_contains(DedupStore& store, const std::string& buyer_id);

// Adds the ID (kept once); durable when the call returns. False while the store is closed or
// when the write failed.
bool store_remember(DedupStore& store, const std::string& buyer_id);

void close_store(DedupStore& store);

// Whether the file is there and is a store that can be written.
bool store_file_found(const DedupStore& store);

// Closes the store and empties the table in its file. False when the table could not be
// emptied; without a store file there is nothing to empty.
bool clear_store(DedupStore& store);

}  // namespace qv::run
