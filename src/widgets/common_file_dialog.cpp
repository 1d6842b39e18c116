#include "widgets/common_file_dialog.h"

#include <QFileDialog>

namespace qv {
namespace {

std::optional<QString> show_file_dialog(CommonFileDialog::Mode mode, const QString& proposed) {
  // Exports are text files; imports are text files or tables.
  const QString text_filter = QStringLiteral("文本（*.txt） (*.txt)");
  const QString open_filter = QStringLiteral(
      "买家文件 (*.txt *.csv *.tsv *.xlsx);;文本（*.txt） (*.txt);;表格 (*.csv *.tsv *.xlsx);;"
      "所有文件 (*)");
  // No title and no default suffix: a name typed without an extension is kept as typed.
  QString path = mode == CommonFileDialog::Mode::Open
                     ? QFileDialog::getOpenFileName(nullptr, QString(), proposed, open_filter)
                     : QFileDialog::getSaveFileName(nullptr, QString(), proposed, text_filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

CommonFileDialog::CommonFileDialog(QObject* parent) : QObject(parent), chooser_(show_file_dialog) {
  setObjectName(QStringLiteral("通用对话框1"));
}

std::optional<QString> CommonFileDialog::show(Mode mode) {
  std::optional<QString> chosen = chooser_(mode, file_name_);
  if (chosen) file_name_ = *chosen;
  return chosen;
}

}  // namespace qv
