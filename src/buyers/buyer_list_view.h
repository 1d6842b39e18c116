#pragma once

#include <QString>
#include <optional>

#include "buyers/table_buyers.h"
#include "store/store.h"

namespace qv::buyers {

// What the buyer list's buttons need of the window: the file dialogs and the column choice.
class BuyerListView {
 public:
  virtual ~BuyerListView() = default;

  // The file to import, starting at `proposed`; nothing when cancelled.
  virtual std::optional<QString> choose_file_to_open(const QString& proposed) = 0;
  // The file to export to, starting at the last file chosen; nothing when cancelled.
  virtual std::optional<QString> choose_file_to_save() = 0;
  // The table's columns of the buyers' nicknames and IDs, starting at `proposed`; nothing when
  // cancelled.
  virtual std::optional<store::ColumnChoice> choose_buyer_columns(const TablePreview& preview,
                                                                  store::ColumnChoice proposed) = 0;
};

}  // namespace qv::buyers
