#include "run/dedup_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <set>

#include "buyers/buyer_file.h"
#include "core/message_box.h"
#include "run/store_schema.h"

namespace qv::run {
namespace {

constexpr int kBusyTimeoutMs = 5000;

enum class Layout { Current, Earlier, Foreign };

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The statements in one transaction, committed whole or not at all; gives the first error.
int in_transaction(sqlite3* db, const char* sql) {
  int result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (result == SQLITE_OK) result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (result == SQLITE_OK) result = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) exec(db, "ROLLBACK");
  return result;
}

// Which layout the file has, by the columns of its table; reading changes nothing in the file.
Layout layout_of(sqlite3* db) {
  sqlite3_stmt* columns = nullptr;
  std::set<std::string> names;
  int result = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('buyer_ids')", -1,
                                  &columns, nullptr);
  while (result == SQLITE_OK && (result = sqlite3_step(columns)) == SQLITE_ROW) {
    names.insert(reinterpret_cast<const char*>(sqlite3_column_text(columns, 0)));
    result = SQLITE_OK;
  }
  sqlite3_finalize(columns);
  if (result != SQLITE_DONE) return Layout::Foreign;
  if (names == std::set<std::string>{"用户ID"}) return Layout::Earlier;
  if (names == std::set<std::string>{"用户ID", "店铺", "标签ID"}) return Layout::Current;
  return Layout::Foreign;
}

// The first column of the query's first row as a number; nothing when it cannot be read.
std::optional<sqlite3_int64> first_number(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* query = nullptr;
  std::optional<sqlite3_int64> number;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW) {
    number = sqlite3_column_int64(query, 0);
  }
  sqlite3_finalize(query);
  return number;
}

// Whether the store holds nothing but what the program writes: no trigger or view (code that a
// file from elsewhere would run on the program's writes), and no kept buyer list (the table
// buyer_list of SavedList) longer than an import takes. A kept list's row_index is its rowid, 0
// to its length - 1, so the rowids bound its length without counting its rows.
bool holds_only_data(sqlite3* db) {
  const std::optional<sqlite3_int64> code =
      first_number(db, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')");
  const std::optional<sqlite3_int64> lists = first_number(
      db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'buyer_list'");
  if (code != 0 || !lists) return false;
  return lists == 0 ||
         first_number(db, "SELECT coalesce(min(rowid) >= 0 AND max(rowid) < " +
                              std::to_string(buyers::kMaxBuyerRows) + ", 1) FROM buyer_list") == 1;
}

// Takes group's and others' access away from the store file, and from its write-ahead log and
// shared memory left by an earlier run: SQLite makes those two with the store file's mode, so a
// store of the owner's alone has them the owner's alone too.
void keep_private(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string file = path + suffix;
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && (status.st_mode & 077) != 0) {
      chmod(file.c_str(), status.st_mode & 07700);
    }
  }
}

bool use_write_ahead_log(sqlite3* db) {
  sqlite3_stmt* mode = nullptr;
  const bool wal =
      sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
      sqlite3_step(mode) == SQLITE_ROW &&
      sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
  sqlite3_finalize(mode);
  return wal;
}

}  // namespace

// Opens an existing store read-write, defensively: the file may come from elsewhere, so its
// schema runs no function of its own and no statement can corrupt it on purpose. Nothing is
// written before the file has shown itself a store holding only data; a store carrying code
// (triggers, views) or a kept list past the import's limit counts as damaged. Then: the files
// made the owner's alone, deleted records overwritten with zeros, write-ahead log with a full sync
// at every commit (one flush per remembered buyer, a record wholly in the log or not at all), the
// earlier layout brought up to date, and one committed write that leaves the records as they were,
// so that a store which cannot be written is known before the run relies on it.
StoreOpening open_store_file(const std::string& path, sqlite3** opened) {
  *opened = nullptr;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return StoreOpening::Missing;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  const Layout layout = exec(db, "PRAGMA trusted_schema=OFF; PRAGMA secure_delete=ON")
                            ? layout_of(db)
                            : Layout::Foreign;
  if (layout == Layout::Foreign) {
    sqlite3_close(db);
    return StoreOpening::Missing;
  }
  if (!holds_only_data(db)) {
    sqlite3_close(db);
    return StoreOpening::Damaged;
  }
  keep_private(path);
  int error = sqlite3_db_readonly(db, "main") == 0 ? SQLITE_OK : SQLITE_READONLY;
  if (error == SQLITE_OK && !use_write_ahead_log(db)) {
    error = sqlite3_errcode(db) == SQLITE_OK ? SQLITE_READONLY : sqlite3_errcode(db);
  }
  if (error == SQLITE_OK)
    error = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (error == SQLITE_OK && layout == Layout::Earlier) error = in_transaction(db, kStoreMigration);
  if (error == SQLITE_OK) error = in_transaction(db, kDailyAddsSchema);
  if (error == SQLITE_OK) {
    error = in_transaction(db,
                           "INSERT INTO buyer_ids(\"用户ID\") VALUES('');"
                           "DELETE FROM buyer_ids WHERE rowid = last_insert_rowid();");
  }
  if (error != SQLITE_OK) {
    sqlite3_close(db);
    error &= 0xff;
    return error == SQLITE_CORRUPT || error == SQLITE_NOTADB ? StoreOpening::Damaged
                                                             : StoreOpening::NotWritable;
  }
  *opened = db;
  return StoreOpening::Opened;
}

namespace {

void close_locked(DedupStore& store) {
  sqlite3_close(store.db);
  store.db = nullptr;
}

// Runs one statement with the key bound to ?1 (buyer ID), ?2 (shop), ?3 (tag id); gives the
// result of its first step.
int step_with_key(sqlite3* db, const char* sql, const StoreKey& key) {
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

}  // namespace

DedupStore::DedupStore(std::string folder) : folder(std::move(folder)) {}

DedupStore::~DedupStore() { sqlite3_close(db); }

std::string store_path(const DedupStore& store) { return store.folder + "/" + kStoreFileName; }

bool store_is_open(DedupStore& store) {
  std::lock_guard<std::mutex> lock(store.mutex);
  return store.db != nullptr;
}

StoreOpening open_store(DedupStore& store) {
  std::lock_guard<std::mutex> lock(store.mutex);
  close_locked(store);
  return open_store_file(store_path(store), &store.db);
}

StoreLookup store_lookup(DedupStore& store, const StoreKey& key) {
  if (key.buyer_id.empty()) return StoreLookup::NotFound;
  std::lock_guard<std::mutex> lock(store.mutex);
  if (store.db == nullptr) return StoreLookup::NotFound;
  switch (step_with_key(store.db,
                        "SELECT 1 FROM buyer_ids WHERE \"用户ID\" = ?1 AND (\"店铺\" IS NULL OR "
                        "(\"店铺\" = ?2 AND \"标签ID\" = ?3)) LIMIT 1",
                        key)) {
    case SQLITE_ROW:
      return StoreLookup::Found;
    case SQLITE_DONE:
      return StoreLookup::NotFound;
    default:
      return StoreLookup::Failed;
  }
}

StoreRemember store_remember(DedupStore& store, const StoreKey& key,
                             const std::function<void(sqlite3*)>& also) {
  if (key.buyer_id.empty()) return StoreRemember::Skipped;
  std::lock_guard<std::mutex> lock(store.mutex);
  if (store.db == nullptr) return StoreRemember::Skipped;
  // One transaction, on disk when COMMIT returns.
  bool kept = exec(store.db, "BEGIN IMMEDIATE") &&
              step_with_key(store.db,
                            "INSERT OR IGNORE INTO buyer_ids(\"用户ID\", \"店铺\", \"标签ID\") "
                            "VALUES(?1, ?2, ?3)",
                            key) == SQLITE_DONE;
  if (kept && also) also(store.db);
  kept = kept && exec(store.db, "COMMIT");
  if (!kept) exec(store.db, "ROLLBACK");
  return kept ? StoreRemember::Kept : StoreRemember::Failed;
}

std::optional<int> store_adds_on(DedupStore& store, const std::string& shop,
                                 const std::string& day) {
  std::lock_guard<std::mutex> lock(store.mutex);
  if (store.db == nullptr) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(
      store.db, "SELECT \"数量\" FROM daily_adds WHERE \"店铺\" = ?1 AND \"日期\" = ?2", -1,
      &statement, nullptr);
  std::optional<int> count;
  if (result == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, shop.data(), static_cast<int>(shop.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, day.data(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
    result = sqlite3_step(statement);
    if (result == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
    if (result == SQLITE_DONE) count = 0;
  }
  sqlite3_finalize(statement);
  return count;
}

StoreRemember store_count_add(DedupStore& store, const std::string& shop, const std::string& day) {
  std::lock_guard<std::mutex> lock(store.mutex);
  if (store.db == nullptr) return StoreRemember::Skipped;
  sqlite3_stmt* statement = nullptr;
  int result =
      sqlite3_prepare_v2(store.db,
                         "INSERT INTO daily_adds(\"店铺\", \"日期\", \"数量\") VALUES(?1, ?2, 1) "
                         "ON CONFLICT(\"店铺\", \"日期\") DO UPDATE SET \"数量\" = \"数量\" + 1",
                         -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, shop.data(), static_cast<int>(shop.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, day.data(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
    sqlite3_exec(store.db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    result = sqlite3_step(statement);
    sqlite3_exec(store.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(statement);
  return result == SQLITE_DONE ? StoreRemember::Kept : StoreRemember::Failed;
}

void close_store(DedupStore& store) {
  std::lock_guard<std::mutex> lock(store.mutex);
  close_locked(store);
}

bool store_file_found(const DedupStore& store) {
  sqlite3* db = nullptr;
  const bool found = open_store_file(store_path(store), &db) == StoreOpening::Opened;
  sqlite3_close(db);
  return found;
}

void wipe_cleared_records(sqlite3* db) {
  exec(db, "VACUUM");
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

bool clear_store(DedupStore& store) {
  close_store(store);
  sqlite3* db = nullptr;
  if (open_store_file(store_path(store), &db) != StoreOpening::Opened) return true;
  bool cleared = false;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    cleared = exec(db, "DELETE FROM buyer_ids");
    if (cleared) wipe_cleared_records(db);
  }
  sqlite3_close(db);
  return cleared;
}

}  // namespace qv::run
