/*
 * Implements BuyerList. Rows, notes, counts and pending changes share one mutex. Each change
 * updates them under the lock, records its range with mark_locked, then calls the observer and
 * writes the store after the lock is released. The counts are kept incrementally: a row's old
 * result is taken out and its new one added. The observer is told once, and again only after
 * take_changes resets told_.
 */
#include "buyers/buyer_list.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace qv::buyers {
namespace {

// "yyyy-MM-dd HH:mm:ss", local time.
std::string time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // localtime_r fills the caller's own struct, because calls may come from any thread.
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// An empty result is unhandled and counts nowhere. Any other result counts as handled, and only
// the added and not-added results also count as success or failure.
void count(store::ListCounts& counts, std::string_view result, int by) {
  if (result.empty()) return;
  counts.handled += by;
  if (result == kAddedResult) counts.successes += by;
  if (result == kNotAddedResult) counts.failures += by;
}

}  // namespace

void BuyerList::set_observer(std::function<void()> changed) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(changed);
  // Cleared so that the new observer hears of the next change.
  told_ = false;
}

ListChanges BuyerList::take_changes() {
  std::lock_guard<std::mutex> lock(mutex_);
  told_ = false;
  // The defaults leave first above last, meaning no rows changed.
  return std::exchange(changes_, {});
}

std::size_t BuyerList::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rows_.size();
}

BuyerRow BuyerList::row(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index < rows_.size() ? rows_.row(index) : BuyerRow{};
}

store::ListCounts BuyerList::counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

int BuyerList::unhandled_from(std::size_t from) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int unhandled = 0;
  for (std::size_t i = from; i < rows_.size(); ++i) {
    if (!rows_.buyer_nick(i).empty() && !rows_.handled(i)) ++unhandled;
  }
  return unhandled;
}

void BuyerList::replace(BuyerRows rows) {
  // The store holds the rows before the window sees them.
  keep(rows);
  take_rows(std::move(rows));
}

void BuyerList::append(const BuyerRows& more) {
  // The joined rows are built under the list's lock, with copies of both lists' texts.
  BuyerRows rows = read([&more](const BuyerRows& now, const FailureNotes&) {
    BuyerRows joined;
    joined.reserve(now.size() + more.size());
    for (std::size_t i = 0; i < now.size(); ++i)
      joined.add(now.buyer_nick(i), now.buyer_id(i), now.add_result(i));
    for (std::size_t i = 0; i < more.size(); ++i)
      joined.add(more.buyer_nick(i), more.buyer_id(i), more.add_result(i));
    return joined;
  });
  keep(rows);
  // Appending leaves the earlier rows' indexes unchanged, so their notes stay valid.
  take_rows(std::move(rows), true);
}

void BuyerList::keep(const BuyerRows& rows) {
  if (store_ == nullptr) return;
  store_->keep_list(rows.size(), [&rows](std::size_t i) {
    return store::ListRow{rows.buyer_nick(i), rows.buyer_id(i), rows.add_result(i)};
  });
}

void BuyerList::restore_kept() {
  BuyerRows rows;
  if (store_ != nullptr) {
    store_->read_list([&rows](const store::ListRow& row) {
      rows.add(row.buyer_nick, row.buyer_id, row.add_result);
    });
  }
  take_rows(std::move(rows));
}

void BuyerList::take_rows(BuyerRows rows, bool same_first_rows) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = std::move(rows);
    // Notes are keyed by row index, and a new list's indexes mean other buyers.
    if (!same_first_rows) notes_.clear();
    count_all_locked();
    // No row means the whole list changed.
    tell = mark_locked(std::nullopt);
  }
  tell_observer(tell);
}

void BuyerList::clear() {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = {};
    notes_.clear();
    counts_ = {};
    tell = mark_locked(std::nullopt);
    // Set after mark_locked, which resets the changes to replaced alone.
    changes_.cleared = true;
  }
  tell_observer(tell);
  if (store_ != nullptr) store_->forget_list();
}

void BuyerList::set_result(std::size_t index, std::string_view result, const std::string& reason) {
  bool changed_result = false;
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= rows_.size()) return;
    // Only a changed result reaches the store; a reason with the same result stays in memory.
    changed_result = rows_.add_result(index) != result;
    set_locked(index, result, reason);
    tell = mark_locked(index);
  }
  tell_observer(tell);
  // The store is written outside the list's lock.
  if (changed_result && store_ != nullptr) store_->keep_result({index, result});
}

void BuyerList::reopen(std::size_t index) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= rows_.size() || !rows_.handled(index)) return;
    // The row leaves the handled, success and failure counts; the total stays the same.
    count(counts_, rows_.add_result(index), -1);
    rows_.set_result(index, {});
    tell = mark_locked(index);
  }
  tell_observer(tell);
  if (store_ != nullptr) store_->keep_result({index, {}});
}

store::StoreRemember BuyerList::record_added(std::size_t index, const store::StoreKey& key,
                                             store::Store& records) {
  const bool own = &records == store_;
  // With the list's own store, the buyer and the row's result go in one write; with another store,
  // only the buyer is remembered there.
  const store::StoreRemember remembered =
      own ? records.remember(key, store::ListResult{index, kAddedResult}) : records.remember(key);
  bool tell = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < rows_.size()) {
      set_locked(index, kAddedResult, {});
      tell = mark_locked(index);
    }
  }
  tell_observer(tell);
  // The result is written on its own when it was not part of the remember write, or when that
  // write failed.
  if (store_ != nullptr && (!own || remembered == store::StoreRemember::Failed)) {
    store_->keep_result({index, kAddedResult});
  }
  return remembered;
}

void BuyerList::set_locked(std::size_t index, std::string_view result, const std::string& reason) {
  // A row that goes from not added to added gives failures −1 and successes +1, and handled stays
  // the same.
  count(counts_, rows_.add_result(index), -1);
  rows_.set_result(index, result);
  count(counts_, result, 1);
  if (reason.empty()) {
    notes_.erase(index);
  } else {
    notes_[index] = {reason, time_now()};
  }
}

bool BuyerList::mark_locked(std::optional<std::size_t> row) {
  if (row) {
    // Widens the changed range; min against the initial SIZE_MAX takes the first row.
    changes_.first = std::min(changes_.first, *row);
    changes_.last = std::max(changes_.last, *row);
  } else {
    changes_ = {};
    changes_.replaced = true;
  }
  // told_ stays true until take_changes, so a run of writes tells the observer once.
  if (told_ || !observer_) return false;
  told_ = true;
  return true;
}

void BuyerList::tell_observer(bool tell) {
  if (!tell) return;
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The observer is copied under the lock and called without it, so it may call take_changes,
    // which locks.
    observer = observer_;
  }
  if (observer) observer();
}

void BuyerList::count_all_locked() {
  counts_ = {};
  // The total counts every row, including rows with no nickname.
  counts_.total = static_cast<int>(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) count(counts_, rows_.add_result(i), 1);
}

}  // namespace qv::buyers
