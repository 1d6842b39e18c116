#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;

namespace qv {

// "选择买家列": a table's header and first rows, and the columns that hold the buyers' nicknames
// and IDs (the ID column may be "无"). Cells show as plain text.
class ColumnChoiceDialog : public QDialog {
  Q_OBJECT

 public:
  // Columns are 0-based; -1 for the ID column: none.
  ColumnChoiceDialog(const QStringList& header, const QList<QStringList>& rows, int nick_column,
                     int id_column, QWidget* parent);

  int nick_column() const;
  int id_column() const;

 private:
  QComboBox* nick_box_;
  QComboBox* id_box_;
};

}  // namespace qv
