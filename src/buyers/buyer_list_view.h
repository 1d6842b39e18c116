#pragma once

#include <QString>
#include <optional>

namespace qv::buyers {

// What the buyer list's buttons need of the window: the file dialogs.
class BuyerListView {
 public:
  virtual ~BuyerListView() = default;

  // The file to import, starting at `proposed`; nothing when cancelled.
  virtual std::optional<QString> choose_file_to_open(const QString& proposed) = 0;
  // The file to export to, starting at the last file chosen; nothing when cancelled.
  virtual std::optional<QString> choose_file_to_save() = 0;
};

}  // namespace qv::buyers
