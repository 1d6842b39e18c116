/*
 * Keeps the de-duplication records and the daily update counts on the one SQLite connection db_,
 * guarded by mutex_. Two flags of state govern it: db_ is the open file, which the kept list and
 * settings use through open_file_locked, and records_open_ marks whether the records may be used.
 * open_records replaces the connection and sets the flag; close_records and clear_records only
 * clear it and keep the connection. lookup, remember, adds_on and count_add act only while the
 * flag is set.
 */
#include "store/store.h"

#include <sqlite3.h>

#include "store/store_file.h"

namespace qv::store {
namespace {

// Runs one statement with the key bound to ?1 (buyer ID), ?2 (shop), ?3 (tag id); gives the
// result of its first step.
int step_with_key(sqlite3* db, const char* sql, const StoreKey& key) {
  // SQLITE_TRANSIENT makes SQLite copy each text. When prepare fails, its error code is returned
  // in place of a step result.
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    int index = 0;
    for (const std::string* text : {&key.buyer_id, &key.shop, &key.tag_id}) {
      sqlite3_bind_text(statement, ++index, text->data(), static_cast<int>(text->size()),
                        SQLITE_TRANSIENT);
    }
    result = sqlite3_step(statement);
  }
  sqlite3_finalize(statement);
  return result;
}

// Prepares a statement with the shop bound to ?1 and the day to ?2.
sqlite3_stmt* with_shop_and_day(sqlite3* db, const char* sql, const std::string& shop,
                                const std::string& day) {
  sqlite3_stmt* statement = nullptr;
  // Null when the prepare fails. Callers finalize whatever this gives, which SQLite allows for
  // null.
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  sqlite3_bind_text(statement, 1, shop.data(), static_cast<int>(shop.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, day.data(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
  return statement;
}

}  // namespace

Store::Store(std::string folder) : folder_(std::move(folder)) {}

// sqlite3_close accepts null, so a Store that never opened its file is still destroyed without
// error.
Store::~Store() { sqlite3_close(db_); }

std::string Store::path() const { return folder_ + "/" + kStoreFileName; }

StoreOpening Store::open_records() {
  std::lock_guard<std::mutex> lock(mutex_);
  sqlite3_close(db_);
  db_ = nullptr;
  // records_open_ becomes true only on Opened. Any earlier connection was closed first, so stale
  // state never carries over.
  const StoreOpening opening = open_store_file(path(), &db_);
  records_open_ = opening == StoreOpening::Opened;
  return opening;
}

void Store::close_records() {
  std::lock_guard<std::mutex> lock(mutex_);
  // db_ stays open, so the kept list and settings keep working after a run ends.
  records_open_ = false;
}

bool Store::records_open() {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_open_;
}

StoreLookup Store::lookup(const StoreKey& key) {
  // Checked before locking: an empty ID never reaches the query.
  if (key.buyer_id.empty()) return StoreLookup::NotFound;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!records_open_) return StoreLookup::NotFound;
  // A row with a NULL shop, from the earlier layout, matches the ID under any shop and tag. Stored
  // (A, S1, T1) matches only the key A, S1, T1.
  switch (step_with_key(db_,
                        "SELECT 1 FROM buyer_ids WHERE \"用户ID\" = ?1 AND (\"店铺\" IS NULL OR "
                        "(\"店铺\" = ?2 AND \"标签ID\" = ?3)) LIMIT 1",
                        key)) {
    case SQLITE_ROW:
      return StoreLookup::Found;
    case SQLITE_DONE:
      return StoreLookup::NotFound;
    // Busy or failed reads give Failed, never NotFound, so a caller can tell "not seen" from
    // "could not check".
    default:
      return StoreLookup::Failed;
  }
}

StoreRemember Store::remember(const StoreKey& key, std::optional<ListResult> listed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key.buyer_id.empty() || !records_open_) {
    // The list result is still written, alone and outside any transaction, whenever a connection
    // exists; its outcome is not reported.
    if (listed && db_ != nullptr) write_list_result(db_, *listed);
    return StoreRemember::Skipped;
  }
  // One transaction, on disk when COMMIT returns. The list's result does not hold up the record.
  bool kept = exec(db_, "BEGIN IMMEDIATE") &&
              step_with_key(db_,
                            "INSERT OR IGNORE INTO buyer_ids(\"用户ID\", \"店铺\", \"标签ID\") "
                            "VALUES(?1, ?2, ?3)",
                            key) == SQLITE_DONE;
  if (kept && listed) write_list_result(db_, *listed);
  kept = kept && exec(db_, "COMMIT");
  // Also runs when BEGIN itself failed, where it has no effect.
  if (!kept) exec(db_, "ROLLBACK");
  return kept ? StoreRemember::Kept : StoreRemember::Failed;
}

std::optional<int> Store::adds_on(const std::string& shop, const std::string& day) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!records_open_) return std::nullopt;
  sqlite3_stmt* statement = with_shop_and_day(
      db_, "SELECT \"数量\" FROM daily_adds WHERE \"店铺\" = ?1 AND \"日期\" = ?2", shop, day);
  std::optional<int> count;
  if (statement != nullptr) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
    // No row means nothing was counted that day, so 0; only a failed read gives nothing.
    if (result == SQLITE_DONE) count = 0;
  }
  sqlite3_finalize(statement);
  return count;
}

StoreRemember Store::count_add(const std::string& shop, const std::string& day) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!records_open_) return StoreRemember::Skipped;
  sqlite3_stmt* statement =
      with_shop_and_day(db_,
                        "INSERT INTO daily_adds(\"店铺\", \"日期\", \"数量\") VALUES(?1, ?2, 1) "
                        "ON CONFLICT(\"店铺\", \"日期\") DO UPDATE SET \"数量\" = \"数量\" + 1",
                        shop, day);
  int result = SQLITE_ERROR;
  if (statement != nullptr) {
    exec(db_, "PRAGMA synchronous=NORMAL");
    result = sqlite3_step(statement);
    // Restored whatever the step gave, so the later commits of remember are flushed in full.
    exec(db_, "PRAGMA synchronous=FULL");
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE ? StoreRemember::Kept : StoreRemember::Failed;
}

bool Store::clear_records() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared first, so the records count as closed even when the delete fails.
  records_open_ = false;
  if (!open_file_locked()) return true;
  const bool cleared = exec(db_, "DELETE FROM buyer_ids");
  if (cleared) wipe_cleared_records(db_);
  return cleared;
}

bool Store::open_file() {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_file_locked();
}

// Callers must already hold mutex_; std::mutex is not recursive, so calling open_file here would
// deadlock. An open db_ is reused as is.
bool Store::open_file_locked() {
  return db_ != nullptr || open_store_file(path(), &db_) == StoreOpening::Opened;
}

bool Store::file_found() {
  std::lock_guard<std::mutex> lock(mutex_);
  // records_open_ is left unchanged here, although the connection under it is replaced.
  sqlite3_close(db_);
  db_ = nullptr;
  return open_file_locked();
}

}  // namespace qv::store
