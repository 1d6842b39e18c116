/*
 * Shows a read-only preview of a table above two combo boxes, where the user picks the nickname
 * column and the ID column. The ID box has an extra first entry, "无", so its indices run one ahead
 * of the column numbers. The constructor adds one to the given ID column, and id_column subtracts
 * one again, so "无" comes back as -1. The nickname box has no such entry, so its index is the
 * column itself. OK and Cancel close the dialog through accept and reject.
 */
#include "widgets/column_choice_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {
namespace {

QTableWidget* preview_table(const QStringList& header, const QList<QStringList>& rows,
                            QWidget* parent) {
  auto* table =
      new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(header.size()), parent);
  table->setObjectName(QStringLiteral("表格预览"));
  table->setHorizontalHeaderLabels(header);
  // The preview is for looking only: its cells can be neither edited nor selected.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setWordWrap(false);
  for (int row = 0; row < rows.size(); ++row) {
    // Cells beyond the header's width are dropped, and short rows leave their last cells empty.
    for (int column = 0; column < rows[row].size() && column < header.size(); ++column) {
      // The table takes ownership of each item.
      table->setItem(row, column, new QTableWidgetItem(rows[row][column]));
    }
  }
  table->horizontalHeader()->setDefaultSectionSize(110);
  return table;
}

}  // namespace

ColumnChoiceDialog::ColumnChoiceDialog(const QStringList& header, const QList<QStringList>& rows,
                                       int nick_column, int id_column, QWidget* parent)
    : QDialog(parent), nick_box_(new QComboBox(this)), id_box_(new QComboBox(this)) {
  setWindowTitle(QStringLiteral("选择买家列"));
  setObjectName(QStringLiteral("选择买家列"));
  resize(720, 480);
  nick_box_->setObjectName(QStringLiteral("昵称列"));
  id_box_->setObjectName(QStringLiteral("ID列"));
  nick_box_->addItems(header);
  id_box_->addItem(QStringLiteral("无"));
  id_box_->addItems(header);
  nick_box_->setCurrentIndex(nick_column);
  // E.g. id_column -1 selects entry 0, "无", and column 2 selects entry 3.
  id_box_->setCurrentIndex(id_column + 1);

  auto* columns = new QFormLayout;
  columns->addRow(QStringLiteral("买家昵称列："), nick_box_);
  columns->addRow(QStringLiteral("买家ID列："), id_box_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Giving `this` makes the layout the dialog's own, so the table, form and buttons are owned
  // through it.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(preview_table(header, rows, this));
  layout->addLayout(columns);
  layout->addWidget(buttons);
}

int ColumnChoiceDialog::nick_column() const { return nick_box_->currentIndex(); }

// Undoes the offset of the "无" entry: entry 0 gives -1.
int ColumnChoiceDialog::id_column() const { return id_box_->currentIndex() - 1; }

}  // namespace qv
