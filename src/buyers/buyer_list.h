#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "buyers/buyer_rows.h"
#include "buyers/failure_note.h"
#include "store/store.h"

namespace qv::buyers {

// What changed in the list since its observer last took the changes.
struct ListChanges {
  bool replaced = false;  // other rows: the whole list changed
  bool cleared = false;   // with replaced: the list was emptied
  // The rows whose result or reason changed, first to last (first > last: none).
  std::size_t first = SIZE_MAX;
  std::size_t last = 0;

  bool rows_changed() const { return first <= last; }
};

// The buyer list of the window and the run: its rows, each row's result and failure note, and
// the counts, in one place below the window. With a store, every change is kept there the moment
// it is made, each in one write: an import's rows in one transaction, a row's result alone or in
// the write that remembers its buyer. Calls may come from any thread.
//
// The list tells its observer that it changed, once, and tells again only after the observer has
// taken the changes: the window takes them at most once a frame however fast a run writes.
class BuyerList {
 public:
  // Without a store the list lives in memory only.
  explicit BuyerList(store::Store* store = nullptr) : store_(store) {}
  BuyerList(const BuyerList&) = delete;
  BuyerList& operator=(const BuyerList&) = delete;

  // Called on the thread of the change, outside the list's lock.
  void set_observer(std::function<void()> changed);
  ListChanges take_changes();

  std::size_t size() const;
  // An empty row past the end (the list was cleared meanwhile).
  BuyerRow row(std::size_t index) const;
  store::ListCounts counts() const;
  // The rows from `from` on that have a buyer and are not handled.
  int unhandled_from(std::size_t from) const;
  // Runs `read` on the rows and the notes under the list's lock; it must not call the list.
  template <typename Read>
  auto read(Read read_rows) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return read_rows(rows_, notes_);
  }

  // Replaces the rows, kept first: an import.
  void replace(BuyerRows rows);
  // Adds the rows after the list's own, kept first; the rows before keep their results and notes.
  void append(const BuyerRows& more);
  // Shows the list kept in the store (taken up again after a restart).
  void restore_kept();
  // Forgets the rows, in the store too.
  void clear();

  // Sets the row's result and why its buyer was not added (empty once it was added or skipped;
  // stamped with the time now). Does nothing for a row that no longer exists.
  void set_result(std::size_t index, std::string_view result, const std::string& reason);
  // The row is unhandled again; its note stays.
  void reopen(std::size_t index);
  // The row's buyer was added and tagged: `records` remembers the buyer, together with the row's
  // result in one write when it is the list's own store, and the row shows it.
  store::StoreRemember record_added(std::size_t index, const store::StoreKey& key,
                                    store::Store& records);

 private:
  // Shows these rows in place of the list's, and tells the observer. The notes go unless the
  // first rows are the list's own.
  void take_rows(BuyerRows rows, bool same_first_rows = false);
  // Keeps the rows in the store, when there is one.
  void keep(const BuyerRows& rows);
  // Sets the result and the note in memory, under the lock.
  void set_locked(std::size_t index, std::string_view result, const std::string& reason);
  // Marks the change, under the lock; true when the observer is to be told.
  bool mark_locked(std::optional<std::size_t> row);
  void tell_observer(bool tell);
  void count_all_locked();

  store::Store* const store_;
  mutable std::mutex mutex_;
  BuyerRows rows_;
  FailureNotes notes_;
  store::ListCounts counts_;
  ListChanges changes_;
  bool told_ = false;
  std::function<void()> observer_;
};

}  // namespace qv::buyers
