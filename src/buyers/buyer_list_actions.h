#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <thread>

namespace qv {
class WorkGate;
}

namespace qv::buyers {

class BuyerList;
class BuyerListView;

// The buyer list's buttons: import a buyer file (read, and kept, on a worker thread; the import
// ends when the list has the rows), export the handled or unhandled rows, clear the list. All
// calls come from the UI thread.
class BuyerListActions : public QObject {
  Q_OBJECT

 public:
  BuyerListActions(BuyerList& list, BuyerListView& view, WorkGate& gate, QObject* parent);
  ~BuyerListActions() override;

  void import_buyer_list();
  void export_buyer_list(bool handled);
  // The rows that carry a failure reason, as a CSV file.
  void export_failure_reasons();
  void clear_buyer_list();

 signals:
  void import_finished();

 private:
  void end_import();
  // Asks for a file and writes the bytes to it: the file written, or nothing when the dialog was
  // cancelled or the write failed (which the seller is told).
  std::optional<QString> save_to_chosen_file(const std::string& bytes);

  BuyerList& list_;
  BuyerListView& view_;
  WorkGate& gate_;
  std::thread reader_;
};

}  // namespace qv::buyers
