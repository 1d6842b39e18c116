// The few settings the seller makes in the window, kept so that they hold across restarts.
#include <sqlite3.h>

#include "store/store.h"

namespace qv::store {

std::optional<int> Store::setting(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  std::optional<int> value;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE name = ?1", -1, &statement,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  return value;
}

bool Store::set_setting(const std::string& name, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return false;
  sqlite3_stmt* statement = nullptr;
  bool written = false;
  if (sqlite3_prepare_v2(db_,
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

}  // namespace qv::store
