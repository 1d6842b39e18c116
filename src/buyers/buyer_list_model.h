#pragma once

#include <QAbstractTableModel>

#include "buyers/buyer_rows.h"
#include "buyers/failure_note.h"

namespace qv::buyers {

// The buyer list: the only store of the rows. Columns "No．", "买家旺旺", "买家ID", "添加结果".
// Lives on the UI thread; workers reach it through the UI-thread hop.
class BuyerListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kRowNo, kNick, kId, kResult, kColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const BuyerRows& rows() const { return rows_; }
  void replace_rows(BuyerRows rows);
  void clear();
  void set_result(int row, const std::string& result);
  // Why the row's buyer was not added (the result cell's tooltip, shown as plain text), stamped
  // with the time now; an empty reason clears it.
  void set_failure_reason(int row, const std::string& reason);
  const FailureNotes& failure_notes() const { return notes_; }

 private:
  BuyerRows rows_;
  FailureNotes notes_;
};

}  // namespace qv::buyers
