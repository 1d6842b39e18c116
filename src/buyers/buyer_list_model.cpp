#include "buyers/buyer_list_model.h"

#include <QDateTime>

namespace qv::buyers {
namespace {

QString text_of(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString cell(const BuyerRows& rows, std::size_t row, int column) {
  switch (column) {
    case BuyerListModel::kRowNo:
      return QString::number(row + 1);
    case BuyerListModel::kNick:
      return text_of(rows.buyer_nick(row));
    case BuyerListModel::kId:
      return text_of(rows.buyer_id(row));
    default:
      return text_of(rows.add_result(row));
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
    return cell(rows_, static_cast<std::size_t>(index.row()), index.column());
  }
  if (role == Qt::ToolTipRole && index.column() == kResult) {
    const auto note = notes_.find(static_cast<std::size_t>(index.row()));
    if (note == notes_.end()) return {};
    // A tooltip guesses whether its text is HTML: a reason in the marketplace's words is escaped
    // and marked as rich text, so that any markup in it shows as the characters it is.
    return QStringLiteral("<qt>%1</qt>").arg(text_of(note->second.reason).toHtmlEscaped());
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

void BuyerListModel::replace_rows(BuyerRows rows) {
  beginResetModel();
  rows_ = std::move(rows);
  notes_.clear();
  endResetModel();
}

void BuyerListModel::clear() { replace_rows({}); }

void BuyerListModel::set_result(int row, const std::string& result) {
  if (row < 0 || row >= rowCount()) return;
  rows_.set_result(static_cast<std::size_t>(row), result);
  QModelIndex changed = index(row, kResult);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void BuyerListModel::set_failure_reason(int row, const std::string& reason) {
  if (row < 0 || row >= rowCount()) return;
  const auto at = static_cast<std::size_t>(row);
  if (reason.empty()) {
    notes_.erase(at);
  } else {
    notes_[at] = {
        reason,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()};
  }
  QModelIndex changed = index(row, kResult);
  emit dataChanged(changed, changed, {Qt::ToolTipRole});
}

}  // namespace qv::buyers
