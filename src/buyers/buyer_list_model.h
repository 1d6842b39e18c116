#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

#include "buyers/buyer_list.h"

namespace qv::buyers {

// The window's view of the buyer list: columns "No．", "买家旺旺", "买家ID", "添加结果", the
// result's tooltip the failure reason. It only observes the list: on the UI thread, at most once
// a frame (16 ms), it takes the list's changes and tells the views which rows changed and what
// the counts are now.
class BuyerListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kRowNo, kNick, kId, kResult, kColumnCount };

  BuyerListModel(BuyerList& list, QObject* parent);
  ~BuyerListModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Shows the list's changes now rather than at the next frame.
  void show_changes();

 signals:
  // The list's successes and failures changed (not when it was cleared).
  void counts_changed(const store::ListCounts& counts);
  // The list has other rows: an import or a restore (not a clearing, which leaves the total
  // shown as it was).
  void rows_replaced(int count);

 private:
  void changed();

  BuyerList& list_;
  int shown_rows_ = 0;  // what the views were told; the list may be ahead of it
  QTimer next_frame_;
  QElapsedTimer since_shown_;
};

}  // namespace qv::buyers
