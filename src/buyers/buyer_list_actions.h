#pragma once

#include <QObject>
#include <thread>
#include <vector>

#include "buyers/buyer_row.h"

namespace qv {
class WorkGate;
}

namespace qv::buyers {

class BuyerListModel;
class BuyerListView;

// The buyer list's buttons: import a buyer file (read on a worker thread), export the handled or
// unhandled rows, clear the list. All calls come from the UI thread.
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

 signals:
  void import_finished();

 private:
  void show_imported(std::vector<BuyerRow> rows);

  BuyerListModel& model_;
  BuyerListView& view_;
  WorkGate& gate_;
  std::thread reader_;
};

}  // namespace qv::buyers
