#include "store/store_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <set>

#include "store/store_schema.h"

namespace qv::store {
namespace {

constexpr int kBusyTimeoutMs = 5000;

enum class Layout { Current, Earlier, Foreign };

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
// buyer_list) longer than an import takes. A kept list's row_index is its rowid, 0
// to its length - 1, so the rowids bound its length without counting its rows.
bool holds_only_data(sqlite3* db) {
  const std::optional<sqlite3_int64> code =
      first_number(db, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')");
  const std::optional<sqlite3_int64> lists = first_number(
      db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'buyer_list'");
  if (code != 0 || !lists) return false;
  return lists == 0 ||
         first_number(db, "SELECT coalesce(min(rowid) >= 0 AND max(rowid) < " +
                              std::to_string(kMaxListRows) + ", 1) FROM buyer_list") == 1;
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

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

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
  if (error == SQLITE_OK) {
    const std::string tables =
        std::string(kDailyAddsSchema) + kListSchema + kSettingsSchema + kColumnChoicesSchema;
    error = in_transaction(db, tables.c_str());
  }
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

void wipe_cleared_records(sqlite3* db) {
  exec(db, "VACUUM");
  exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace qv::store
