#include "run/dedup_store.h"

#include <sqlite3.h>

#include "core/message_box.h"

namespace qv::run {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// Opens an existing store read-write; nullptr when the file is missing, read-only or not a store.
sqlite3* open_file(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Write-ahead log with a full sync at every commit: one flush per remembered ID, and a record
  // is either wholly in the log or not at all.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* probe = nullptr;
  const bool usable = sqlite3_db_readonly(db, "main") == 0 &&
                      sqlite3_prepare_v2(db, "SELECT \"用户ID\" FROM buyer_ids LIMIT 0", -1, &probe,
                                         nullptr) == SQLITE_OK &&
                      sqlite3_step(probe) == SQLITE_DONE;
  sqlite3_finalize(probe);
  if (!usable) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void close_locked(DedupStore& store) {
  sqlite3_close(store.db);
  store.db = nullptr;
}

// Runs one statement with the ID bound; gives the result of its first step.
int step_with_id(sqlite3* db, const char* sql, const std::string& buyer_id) {
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, buyer_id.data(), static_cast<int>(buyer_id.size()),
                      SQLITE_TRANSIENT);
    result = sqlite3_step(statement);
  }
  sqlite3_finalize(statement);
  return result;
}

}  // namespace

DedupStore::DedupStore(std::string folder) : folder(std::move(folder)) {}

DedupStore::~DedupStore() { sqlite3_close(db); }

std::string store_path(const DedupStore& store) { return store.folder + "/" + kStoreFileName; }

bool store_is_open(DedupStore& store) {
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.db != nullptr;
}

bool open_store(DedupStore& store) {
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    close_locked(store);
    store.db = open_file(store_path(store));
    if (store.db != nullptr) return true;
  }
  message_box("导入去重复数据库缺失！将影响导入去重复功能！", "数据库缺失");
  return false;
}

bool store_contains(DedupStore& store, const std::string& buyer_id) {
  if (buyer_id.empty()) return false;
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.db != nullptr &&
         step_with_id(store.db, "SELECT 1 FROM buyer_ids WHERE \"用户ID\" = ?1 LIMIT 1",
                      buyer_id) == SQLITE_ROW;
}

bool store_remember(DedupStore& store, const std::string& buyer_id) {
  if (buyer_id.empty()) return false;
  std::lock_guard<std::mutex> lock(store.mutex);
  // One statement is one transaction, on disk when the step returns.
  return store.db != nullptr &&
         step_with_id(store.db, "INSERT OR IGNORE INTO buyer_ids(\"用户ID\") VALUES(?1)",
                      buyer_id) == SQLITE_DONE;
}

void close_store(DedupStore& store) {
  std::lock_guard<std::mutex> lock(store.mutex);
  close_locked(store);
}

bool store_file_found(const DedupStore& store) {
  sqlite3* db = open_file(store_path(store));
  sqlite3_close(db);
  return db != nullptr;
}

bool clear_store(DedupStore& store) {
  close_store(store);
  sqlite3* db = open_file(store_path(store));
  if (db == nullptr) return true;
  bool cleared = false;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    cleared = sqlite3_exec(db, "DELETE FROM buyer_ids", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  sqlite3_close(db);
  return cleared;
}

}  // namespace qv::run
