#include "buyers/buyer_list_model.h"

#include <QDateTime>

namespace qv::buyers {
namespace {

const std::string& cell(const BuyerRow& row, int column) {
  switch (column) {
    case BuyerListModel::kRowNo:
      return row.row_no;
    case BuyerListModel::kNick:
      return row.buyer_nick;
    case BuyerListModel::kId:
      return row.buyer_id;
    default:
      return row.add_result;
  }
}

}  // namespace

int BuyerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BuyerListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant BuyerListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) {
    return QString::fromStdString(
        cell(rows_[static_cast<std::size_t>(index.row())], index.column()));
  }
  if (role == Qt::ToolTipRole && index.column() == kResult) {
    const std::string& reason = notes_[static_cast<std::size_t>(index.row())].reason;
    return reason.empty() ? QVariant() : QVariant(QString::fromStdString(reason));
  }
  if (role == Qt::TextAlignmentRole) {
    return index.column() == kRowNo ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                    : QVariant(Qt::AlignCenter);
  }
  return {};
}

QVariant BuyerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::TextAlignmentRole) {
    // Each header is aligned as its column.
    return section == kRowNo ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                             : QVariant(Qt::AlignCenter);
  }
  if (role != Qt::DisplayRole) return {};
  static const char* const kHeaders[kColumnCount] = {"No．", "买家旺旺", "买家ID", "添加结果"};
  return QString::fromUtf8(kHeaders[section]);
}

void BuyerListModel::replace_rows(std::vector<BuyerRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  notes_.assign(rows_.size(), {});
  endResetModel();
}

void BuyerListModel::clear() { replace_rows({}); }

void BuyerListModel::set_result(int row, const std::string& result) {
  if (row < 0 || row >= rowCount()) return;
  rows_[static_cast<std::size_t>(row)].add_result = result;
  QModelIndex changed = index(row, kResult);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void BuyerListModel::set_failure_reason(int row, const std::string& reason) {
  if (row < 0 || row >= rowCount()) return;
  FailureNote& note = notes_[static_cast<std::size_t>(row)];
  note.reason = reason;
  note.time = reason.empty() ? std::string()
                             : QDateTime::currentDateTime()
                                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   .toStdString();
  QModelIndex changed = index(row, kResult);
  emit dataChanged(changed, changed, {Qt::ToolTipRole});
}

}  // namespace qv::buyers
