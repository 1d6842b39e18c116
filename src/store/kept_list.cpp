// The kept buyer list: one record per row of the list shown, keyed by the row's 0-based index.
// Keeping the list is a help, not a duty: a write that fails is dropped and never holds up an
// import or a run.
#include <sqlite3.h>

#include "store/store.h"
#include "store/store_file.h"

namespace qv::store {
namespace {

// An empty text is bound as '' (a null pointer would bind NULL).
void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, so the text must stay
  // alive until the statement is stepped, reset or rebound.
  sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(),
                    static_cast<int>(text.size()), SQLITE_STATIC);
}

// A NULL column gives a null pointer and so an empty view. The view points into the statement's
// memory and holds only until the next step or finalize.
std::string_view column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text,
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

// A single prepared insert is reused for every row: it is bound, stepped, then reset. The first
// failure ends the loop and returns false, so the caller rolls back. Column 2 holds the 1-based
// row number as text, so i = 0 stores index 0 and "1". With count 0, only a failed prepare gives
// false.
bool insert_rows(sqlite3* db, std::size_t count,
                 const std::function<ListRow(std::size_t)>& row_at) {
  sqlite3_stmt* insert = nullptr;
  bool written = sqlite3_prepare_v2(db, "INSERT INTO buyer_list VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                                    &insert, nullptr) == SQLITE_OK;
  for (std::size_t i = 0; written && i < count; ++i) {
    const ListRow row = row_at(i);
    const std::string row_no = std::to_string(i + 1);
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
    bind_text(insert, 2, row_no);
    bind_text(insert, 3, row.buyer_nick);
    bind_text(insert, 4, row.buyer_id);
    bind_text(insert, 5, row.add_result);
    written = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  return written;
}

}  // namespace

// An index with no row matches nothing, yet the step still gives SQLITE_DONE, so the call reports
// true.
bool write_list_result(sqlite3* db, ListResult listed) {
  sqlite3_stmt* update = nullptr;
  bool written =
      sqlite3_prepare_v2(db, "UPDATE buyer_list SET add_result = ?1 WHERE row_index = ?2", -1,
                         &update, nullptr) == SQLITE_OK;
  if (written) {
    bind_text(update, 1, listed.result);
    sqlite3_bind_int64(update, 2, static_cast<sqlite3_int64>(listed.index));
    written = sqlite3_step(update) == SQLITE_DONE;
  }
  sqlite3_finalize(update);
  return written;
}

// BEGIN IMMEDIATE takes the write lock before the old rows go.
void Store::keep_list(std::size_t count, const std::function<ListRow(std::size_t)>& row_at) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return;
  const bool kept = exec(db_, "BEGIN IMMEDIATE") && exec(db_, "DELETE FROM buyer_list") &&
                    insert_rows(db_, count, row_at) && exec(db_, "COMMIT");
  if (!kept) {
    // After the rollback restores the old list, it is deleted outside the transaction, so a list
    // that cannot be kept leaves none behind rather than the previous one.
    exec(db_, "ROLLBACK");
    exec(db_, "DELETE FROM buyer_list");
  }
}

void Store::forget_list() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_file_locked() && exec(db_, "DELETE FROM buyer_list")) wipe_cleared_records(db_);
}

void Store::keep_result(ListResult listed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_file_locked()) write_list_result(db_, listed);
}

// On an empty list, or when the query fails, every count stays 0.
ListCounts Store::list_counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  ListCounts counts;
  if (!open_file_locked()) return counts;
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT count(*), count(NULLIF(add_result, '')), "
                         "total(add_result = '添加成功'), total(add_result = '添加失败') "
                         "FROM buyer_list",
                         -1, &query, nullptr) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW) {
    counts = {sqlite3_column_int(query, 0), sqlite3_column_int(query, 1),
              sqlite3_column_int(query, 2), sqlite3_column_int(query, 3)};
  }
  sqlite3_finalize(query);
  return counts;
}

// The views passed to `row` are valid only during that call; a callback that keeps them must copy
// them.
void Store::read_list(const std::function<void(const ListRow&)>& row) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_file_locked()) return;
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT buyer_nick, buyer_id, add_result FROM buyer_list "
                         "ORDER BY row_index",
                         -1, &query, nullptr) == SQLITE_OK) {
    while (sqlite3_step(query) == SQLITE_ROW)
      row({column_text(query, 0), column_text(query, 1), column_text(query, 2)});
  }
  sqlite3_finalize(query);
}

}  // namespace qv::store
