// The few settings the seller makes in the window, and the buyer columns chosen per table header,
// kept so that they hold across restarts.
#include <sqlite3.h>

#include <functional>
#include <initializer_list>

#include "store/store.h"

namespace qv::store {
namespace {

// Runs the statement with `key` bound as ?1 and `values` as ?2 onwards; `read_row` reads the row
// it gives, if any. False when the statement cannot run.
bool run_keyed(sqlite3* db, const char* sql, const std::string& key,
               std::initializer_list<int> values,
               const std::function<void(sqlite3_stmt*)>& read_row = {}) {
  sqlite3_stmt* statement = nullptr;
  bool ran = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK;
  if (ran) {
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int index = 2;
    for (const int value : values) sqlite3_bind_int(statement, index++, value);
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW && read_row) read_row(statement);
    ran = step == SQLITE_ROW || step == SQLITE_DONE;
  }
  sqlite3_finalize(statement);
  return ran;
}

}  // namespace

std::optional<int> Store::setting(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return std::nullopt;
  std::optional<int> value;
  run_keyed(db_, "SELECT value FROM settings WHERE name = ?1", name, {},
            [&value](sqlite3_stmt* row) { value = sqlite3_column_int(row, 0); });
  return value;
}

bool Store::set_setting(const std::string& name, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_file_locked() && run_keyed(db_,
                                         "INSERT INTO settings(name, value) VALUES(?1, ?2) "
                                         "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
                                         name, {value});
}

std::optional<ColumnChoice> Store::column_choice(const std::string& header) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return std::nullopt;
  std::optional<ColumnChoice> choice;
  run_keyed(db_, "SELECT nick_column, id_column FROM column_choices WHERE header = ?1", header, {},
            [&choice](sqlite3_stmt* row) {
              choice = ColumnChoice{sqlite3_column_int(row, 0), sqlite3_column_int(row, 1)};
            });
  return choice;
}

bool Store::set_column_choice(const std::string& header, ColumnChoice choice) {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_file_locked() &&
         run_keyed(db_,
                   "INSERT INTO column_choices(header, nick_column, id_column) "
                   "VALUES(?1, ?2, ?3) ON CONFLICT(header) DO UPDATE SET "
                   "nick_column = excluded.nick_column, id_column = excluded.id_column",
                   header, {choice.nick_column, choice.id_column});
}

}  // namespace qv::store
