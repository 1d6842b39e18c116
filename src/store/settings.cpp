// The few settings the seller makes in the window, and the buyer columns chosen per table header,
// kept so that they hold across restarts.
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

std::optional<ColumnChoice> Store::column_choice(const std::string& header) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  std::optional<ColumnChoice> choice;
  if (sqlite3_prepare_v2(db_, "SELECT nick_column, id_column FROM column_choices WHERE header = ?1",
                         -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, header.data(), static_cast<int>(header.size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) {
      choice = ColumnChoice{sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1)};
    }
  }
  sqlite3_finalize(statement);
  return choice;
}

bool Store::set_column_choice(const std::string& header, ColumnChoice choice) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return false;
  sqlite3_stmt* statement = nullptr;
  bool written = false;
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO column_choices(header, nick_column, id_column) "
                         "VALUES(?1, ?2, ?3) ON CONFLICT(header) DO UPDATE SET "
                         "nick_column = excluded.nick_column, id_column = excluded.id_column",
                         -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, header.data(), static_cast<int>(header.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, choice.nick_column);
    sqlite3_bind_int(statement, 3, choice.id_column);
    written = sqlite3_step(statement) == SQLITE_DONE;
  }
  sqlite3_finalize(statement);
  return written;
}

}  // namespace qv::store
