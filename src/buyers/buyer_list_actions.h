#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <thread>

#include "buyers/buyer_rows.h"

namespace qv {
class WorkGate;
}

namespace qv::buyers {

class BuyerListModel;
class BuyerListView;
class ListKeeper;

// The buyer list's buttons: import a buyer file (read on a worker thread), export the handled or
// unhandled rows, clear the list. All calls come from the UI thread. With a keeper, every imported
// list is kept (on the import's worker thread, once the rows are shown; the import ends when it is
// kept) and clearing forgets it.
class BuyerListActions : public QObject {
  Q_OBJECT

 public:
  BuyerListActions(BuyerListModel& model, BuyerListView& view, WorkGate& gate, QObject* parent);
  ~BuyerListActions() override;

  void import_buyer_list();
  void export_buyer_list(bool handled);
  // The rows that carry a failure reason, as a CSV file.
  void export_failure_reasons();
  void clear_buyer_list();
  // Set once, before the first import.
  void keep_lists_in(ListKeeper& keeper) { keeper_ = &keeper; }
  // Shows these rows (a kept list taken up again), their total and the progress maximum.
  void show_rows(BuyerRows rows);

 signals:
  void import_finished();

 private:
  void end_import();
  // Asks for a file and writes the bytes to it: the file written, or nothing when the dialog was
  // cancelled or the write failed (which the seller is told).
  std::optional<QString> save_to_chosen_file(const std::string& bytes);

  BuyerListModel& model_;
  BuyerListView& view_;
  WorkGate& gate_;
  ListKeeper* keeper_ = nullptr;
  std::thread reader_;
};

}  // namespace qv::buyers
