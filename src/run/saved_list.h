#pragma once

#include <mutex>
#include <string>

#include "buyers/buyer_rows.h"
#include "buyers/list_keeper.h"

struct sqlite3;

// The buyer list kept in the store file data.edb, so that a list left unfinished (the program
// closed or killed during a run) is taken up again at the next start. The table buyer_list holds
// one record per row, keyed by the row's 0-based index: its number, nickname, buyer ID and
// result. An import replaces the whole list in one transaction; each result the run writes is one
// small transaction, or shares the one that remembers the buyer in the de-duplication store.
//
// Nothing is read or written until open() has found a store that can be written: a file that is
// not a store is never changed. Keeping the list is a help, not a duty: a write that fails is
// dropped and never holds up an import or a run. Calls may come from any thread.
namespace qv::run {

// The kept list at a glance: its rows, the handled ones, and of those the successes and failures.
struct SavedListCounts {
  int total = 0;
  int handled = 0;
  int successes = 0;
  int failures = 0;
};

class SavedList : public buyers::ListKeeper {
 public:
  // `folder`: the program's folder, where data.edb is.
  explicit SavedList(std::string folder);
  ~SavedList() override;
  SavedList(const SavedList&) = delete;
  SavedList& operator=(const SavedList&) = delete;

  // Opens data.edb and adds the list's table when it lacks one; false when it is not a store that
  // can be written, and the list is then not kept.
  bool open();

  SavedListCounts counts();
  buyers::BuyerRows rows();

  void keep_list(const buyers::BuyerRows& rows) override;
  // Forgets the list, leaving none of its rows in the store's files.
  void forget_list() override;
  // Keeps the result of row `index`, durable when the call returns.
  void keep_result(int index, const std::string& result);
  // Keeps the result through another connection to data.edb, inside that connection's
  // transaction (the de-duplication store's remember); false when nothing was written.
  bool keep_result_on(sqlite3* db, int index, const std::string& result);

 private:
  const std::string folder_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace qv::run
