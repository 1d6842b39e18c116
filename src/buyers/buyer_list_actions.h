#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "buyers/table_buyers.h"

namespace qv {
class WorkGate;
}

namespace qv::store {
class Store;
}

namespace qv::buyers {

class BuyerList;
class BuyerListView;

// The buyer list's buttons: import a buyer file or a table (read, and kept, on a worker thread;
// the import ends when the list has the rows), add buyers pasted from the clipboard, export the
// handled or unhandled rows, clear the list. All calls come from the UI thread.
class BuyerListActions : public QObject {
  Q_OBJECT

 public:
  // `store` keeps the columns chosen per table header; none: nothing is kept.
  BuyerListActions(BuyerList& list, BuyerListView& view, WorkGate& gate, store::Store* store,
                   QObject* parent);
  ~BuyerListActions() override;

  void import_buyer_list();
  // Adds the buyers of the clipboard's text after the list's rows: lines of the buyer file's
  // format, or tab-separated cells copied from a spreadsheet.
  void paste_buyers(const QString& text);
  void export_buyer_list(bool handled);
  // The rows that carry a failure reason, as a CSV file.
  void export_failure_reasons();
  void clear_buyer_list();

 signals:
  void import_finished();

 private:
  // Where a table's buyers go: in place of the list (a file), or after it (the clipboard).
  enum class Load { Replace, Append };

  void open_table(const std::string& file);
  void open_pasted_table(std::string text);
  // On the UI thread: asks for the columns, then reads the buyers on a worker.
  void choose_columns(std::shared_ptr<const BuyerTable> table, TablePreview preview,
                      bool has_header, Load load);
  // On a worker: gives the buyers to the list and ends the import.
  void load_buyers(TableBuyers buyers, Load load);
  // On a worker: ends the import on the UI thread, with the seller's message when refused.
  void finish_on_ui(std::string refusal);
  void end_import();
  // Where the first import's file dialog opens.
  QString first_import_folder() const;
  // Asks for a file and writes the bytes to it: the file written, or nothing when the dialog was
  // cancelled or the write failed (which the seller is told).
  std::optional<QString> save_to_chosen_file(const std::string& bytes);

  BuyerList& list_;
  BuyerListView& view_;
  WorkGate& gate_;
  store::Store* const store_;
  std::thread reader_;
};

}  // namespace qv::buyers
