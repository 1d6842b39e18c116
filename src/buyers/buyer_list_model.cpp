/*
 * Adapts a BuyerList to a Qt table model, reading rows and failure notes through the list's read
 * callback. The list's observer posts each notification to the UI thread, where it only arms a
 * single-shot timer, so a burst of changes becomes one show_changes call at most every kFrameMs.
 * show_changes takes the changes, then either resets the model or emits dataChanged for the result
 * column, and reports the counts. shown_rows_ is the row count the views were last told, and data
 * checks rows against it.
 */
#include "buyers/buyer_list_model.h"

#include <QPointer>

#include "core/ui_thread.h"

namespace qv::buyers {
namespace {

// Minimum spacing between two shows, in milliseconds, about one frame at 60 Hz.
constexpr int kFrameMs = 16;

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
    // Any other column, kResult included, shows the row's add result.
    default:
      return text_of(rows.add_result(row));
  }
}

}  // namespace

BuyerListModel::BuyerListModel(BuyerList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
  next_frame_.setSingleShot(true);
  connect(&next_frame_, &QTimer::timeout, this, &BuyerListModel::show_changes);
  since_shown_.start();
  // A notification may already be queued when the model is destroyed; the QPointer is then null
  // and the late call does nothing.
  QPointer<BuyerListModel> self(this);
  list_.set_observer([self] {
    post_to_ui([self] {
      if (self) self->changed();
    });
  });
  // Starting from the list's current size lets rows already in the list show without waiting for a
  // change.
  shown_rows_ = static_cast<int>(list_.size());
}

// Detaches the observer so the list no longer calls into a destroyed model; calls already posted
// are stopped by the QPointer check.
BuyerListModel::~BuyerListModel() { list_.set_observer(nullptr); }

void BuyerListModel::changed() {
  // A pending frame will pick up this change too, so further notifications are dropped until it
  // fires.
  if (next_frame_.isActive()) return;
  // The delay is what remains of the frame since the last show: 5 ms after a show it waits 11 ms,
  // and after 16 ms or more it waits 0.
  next_frame_.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since_shown_.elapsed())));
}

void BuyerListModel::show_changes() {
  // show_changes can also be called directly, and a pending timer would otherwise show a second
  // time.
  next_frame_.stop();
  since_shown_.restart();
  const ListChanges changes = list_.take_changes();
  if (changes.replaced) {
    // A replacement can change every row and the row count, so the views are reset instead of
    // being told of single rows; shown_rows_ changes between begin and end.
    beginResetModel();
    shown_rows_ = static_cast<int>(list_.size());
    endResetModel();
    // A clearing returns before both rows_replaced and counts_changed.
    if (changes.cleared) return;
    emit rows_replaced(shown_rows_);
  } else if (changes.rows_changed() && static_cast<int>(changes.first) < shown_rows_) {
    // Clamped to known rows: with shown_rows_ 10 and changes 8 to 12, dataChanged covers rows 8 to
    // 9.
    const int last = std::min(static_cast<int>(changes.last), shown_rows_ - 1);
    emit dataChanged(index(static_cast<int>(changes.first), kResult), index(last, kResult),
                     {Qt::DisplayRole, Qt::ToolTipRole});
  }
  emit counts_changed(list_.counts());
}

int BuyerListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_rows_;
}

int BuyerListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant BuyerListModel::data(const QModelIndex& index, int role) const {
  // rowCount() is shown_rows_, so a row the list has but the views were not told of yields
  // nothing.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == Qt::DisplayRole) {
    return list_.read([&](const BuyerRows& rows, const FailureNotes&) {
      // The list may have fewer rows than shown_rows_ until the next frame; such rows show empty
      // text.
      return row < rows.size() ? cell(rows, row, index.column()) : QString();
    });
  }
  if (role == Qt::ToolTipRole && index.column() == kResult) {
    const QString reason = list_.read([&](const BuyerRows&, const FailureNotes& notes) {
      // A row without a note gives an empty reason, and so no tooltip.
      const auto note = notes.find(row);
      return note == notes.end() ? QString() : text_of(note->second.reason);
    });
    if (reason.isEmpty()) return {};
    // A tooltip guesses whether its text is HTML: a reason in the marketplace's words is escaped
    // and marked as rich text, so that any markup in it shows as the characters it is.
    return QStringLiteral("<qt>%1</qt>").arg(reason.toHtmlEscaped());
  }
  if (role == Qt::TextAlignmentRole) {
    return index.column() == kRowNo ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                    : QVariant(Qt::AlignCenter);
  }
  return {};
}

QVariant BuyerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal headers within the column range have content.
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::TextAlignmentRole) {
    // Each header is aligned as its column.
    return section == kRowNo ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                             : QVariant(Qt::AlignCenter);
  }
  if (role != Qt::DisplayRole) return {};
  // Indexed by Column, so the order must match kRowNo, kNick, kId, kResult.
  static const char* const kHeaders[kColumnCount] = {"No．", "买家旺旺", "买家ID", "添加结果"};
  return QString::fromUtf8(kHeaders[section]);
}

}  // namespace qv::buyers
