#pragma once

#include "buyers/buyer_rows.h"

namespace qv::buyers {

// Where the buyer list is kept beyond the program's memory, so that an unfinished list survives a
// restart. keep_list is called on the import's worker thread, forget_list on the UI thread.
class ListKeeper {
 public:
  virtual ~ListKeeper() = default;

  // Replaces the kept list with these rows.
  virtual void keep_list(const BuyerRows& rows) = 0;
  virtual void forget_list() = 0;
};

}  // namespace qv::buyers
