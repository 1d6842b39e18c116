/*
 * Reads and writes one named integer setting in data.edb. Each call opens its own connection
 * through open_store_file, adds the settings table when the store lacks it, runs one statement and
 * closes again, so a failure at any step gives nothing or false.
 */
#include "run/store_settings.h"

#include <sqlite3.h>

#include "run/dedup_store.h"

namespace qv::run {
namespace {

constexpr char kSettingsSchema[] =
    "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";

// Closes the connection on every return path; after a failed open db may be null, which
// sqlite3_close accepts.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
};

// The table is created before any read, so a store without settings yields no value rather than a
// failure.
bool open_with_settings(const std::string& store_file, Connection& connection) {
  return open_store_file(store_file, &connection.db) == StoreOpening::Opened &&
         sqlite3_exec(connection.db, kSettingsSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::optional<int> read_setting(const std::string& store_file, const std::string& name) {
  Connection connection;
  if (!open_with_settings(store_file, connection)) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  std::optional<int> value;
  if (sqlite3_prepare_v2(connection.db, "SELECT value FROM settings WHERE name = ?1", -1,
                         &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

bool write_setting(const std::string& store_file, const std::string& name, int value) {
  Connection connection;
  if (!open_with_settings(store_file, connection)) return false;
  sqlite3_stmt* statement = nullptr;
  bool written = false;
  // The upsert keeps one row per name: writing 5 and then 10 for the pace leaves a single row
  // holding 10.
  if (sqlite3_prepare_v2(connection.db,
                         "INSERT INTO settings(name, value) VALUES(?1, ?2) "
                         "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                         -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, value);
    written = sqlite3_step(statement) == SQLITE_DONE;
  }
  sqlite3_finalize(statement);
  return written;
}

}  // namespace qv::run
