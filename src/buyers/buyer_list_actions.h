#pragma once

#include <QObject>
#include <thread>
#include <vector>

#include "buyers/buyer_row.h"

class QLabel;
class QProgressBar;

namespace qv {
class CommonFileDialog;
class WorkGate;
}  // namespace qv

namespace qv::buyers {

class BuyerListModel;

// The buyer list's buttons: import a buyer file (read on a worker thread), export the handled or
// unhandled rows, clear the list. All calls come from the UI thread.
class BuyerListActions : public QObject {
  Q_OBJECT

 public:
  BuyerListActions(BuyerListModel& model, CommonFileDialog& dialog, QLabel& total_label,
                   QProgressBar& progress, WorkGate& gate, QObject* parent);
  ~BuyerListActions() override;

  void import_buyer_list();
  void export_buyer_list(bool handled);
  void clear_buyer_list();

 signals:
  void import_finished();

 private:
  void show_imported(std::vector<BuyerRow> rows);

  BuyerListModel& model_;
  CommonFileDialog& dialog_;
  QLabel& total_label_;
  QProgressBar& progress_;
  WorkGate& gate_;
  std::thread reader_;
};

}  // namespace qv::buyers
