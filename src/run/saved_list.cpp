/*
 * Keeps the window's buyer list in data.edb through its own connection, which open() makes only
 * when open_store_file reports a store; until then db_ is null and every other call returns
 * without touching the file. The mutex guards db_ and keeps its statements apart. keep_list
 * replaces the table in one transaction, keep_result updates one row's result, keep_result_on does
 * the same through a caller's connection, and counts() and rows() read the list back.
 */
#include "run/saved_list.h"

#include <sqlite3.h>

#include "run/dedup_store.h"

namespace qv::run {
namespace {

// row_index is the integer primary key, so rows come back in list order; IF NOT EXISTS lets open()
// run on a store that already has the table.
constexpr char kListTable[] =
    "CREATE TABLE IF NOT EXISTS buyer_list("
    "row_index INTEGER PRIMARY KEY, row_no TEXT NOT NULL, buyer_nick TEXT NOT NULL, "
    "buyer_id TEXT NOT NULL, add_result TEXT NOT NULL)";

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// An empty text is bound as '' (a null pointer would bind NULL).
void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(),
                    static_cast<int>(text.size()), SQLITE_STATIC);
}

// The text is fetched before its byte count, as SQLite requires; a NULL column gives an empty
// view, and the view lasts only until the next step.
std::string_view column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text,
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view();
}

// An UPDATE that matches no row still ends with SQLITE_DONE, so an index outside the list gives
// true with nothing written.
bool write_result(sqlite3* db, int index, const std::string& result) {
  sqlite3_stmt* update = nullptr;
  bool written =
      sqlite3_prepare_v2(db, "UPDATE buyer_list SET add_result = ?1 WHERE row_index = ?2", -1,
                         &update, nullptr) == SQLITE_OK;
  if (written) {
    bind_text(update, 1, result);
    sqlite3_bind_int(update, 2, index);
    written = sqlite3_step(update) == SQLITE_DONE;
  }
  sqlite3_finalize(update);
  return written;
}

// Rows get indexes 0, 1, 2… in order; the loop stops at the first failed step, and an empty list
// writes nothing and gives true.
bool insert_rows(sqlite3* db, const buyers::BuyerRows& rows) {
  sqlite3_stmt* insert = nullptr;
  bool written = sqlite3_prepare_v2(db, "INSERT INTO buyer_list VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                                    &insert, nullptr) == SQLITE_OK;
  for (std::size_t i = 0; written && i < rows.size(); ++i) {
    // Held in a local because bind_text binds without a copy, so the text must live until the
    // step.
    const std::string row_no = rows.row_no(i);
    sqlite3_bind_int(insert, 1, static_cast<int>(i));
    bind_text(insert, 2, row_no);
    bind_text(insert, 3, rows.buyer_nick(i));
    bind_text(insert, 4, rows.buyer_id(i));
    bind_text(insert, 5, rows.add_result(i));
    written = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  return written;
}

}  // namespace

SavedList::SavedList(std::string folder) : folder_(std::move(folder)) {}

SavedList::~SavedList() { sqlite3_close(db_); }

bool SavedList::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second open() drops the earlier connection first; db_ is set only once the table exists.
  sqlite3_close(db_);
  db_ = nullptr;
  sqlite3* db = nullptr;
  if (open_store_file(folder_ + "/" + kStoreFileName, &db) != StoreOpening::Opened) return false;
  if (!exec(db, kListTable)) {
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  return true;
}

SavedListCounts SavedList::counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  SavedListCounts counts;
  if (db_ == nullptr) return counts;
  sqlite3_stmt* query = nullptr;
  // NULLIF skips empty results and each total() adds 1 per true comparison: results '', '添加成功',
  // '添加失败' give 3, 2, 1, 1. A failed query leaves all four at 0.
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

buyers::BuyerRows SavedList::rows() {
  std::lock_guard<std::mutex> lock(mutex_);
  buyers::BuyerRows rows;
  if (db_ == nullptr) return rows;
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT buyer_nick, buyer_id, add_result FROM buyer_list "
                         "ORDER BY row_index",
                         -1, &query, nullptr) == SQLITE_OK) {
    while (sqlite3_step(query) == SQLITE_ROW)
      rows.add(column_text(query, 0), column_text(query, 1), column_text(query, 2));
  }
  sqlite3_finalize(query);
  return rows;
}

void SavedList::keep_list(const buyers::BuyerRows& rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return;
  // The old list goes with the new one's commit, or on its own when the new one cannot be kept:
  // a kept list is always the one the window shows.
  const bool kept = exec(db_, "BEGIN IMMEDIATE") && exec(db_, "DELETE FROM buyer_list") &&
                    insert_rows(db_, rows) && exec(db_, "COMMIT");
  if (!kept) {
    exec(db_, "ROLLBACK");
    // This DELETE runs outside any transaction, so the old rows go even though the rollback kept
    // them.
    exec(db_, "DELETE FROM buyer_list");
  }
}

void SavedList::forget_list() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The wipe runs only after the delete succeeded.
  if (db_ != nullptr && exec(db_, "DELETE FROM buyer_list")) wipe_cleared_records(db_);
}

void SavedList::keep_result(int index, const std::string& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ != nullptr) write_result(db_, index, result);
}

bool SavedList::keep_result_on(sqlite3* db, int index, const std::string& result) {
  {
    // The lock only checks that the list was opened; the write goes through the caller's
    // connection, within its transaction.
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_ == nullptr) return false;
  }
  return write_result(db, index, result);
}

}  // namespace qv::run
