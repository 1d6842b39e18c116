#include "widgets/common_file_dialog.h"

#include <QFileDialog>

namespace qv {
namespace {

std::optional<QString> show_file_dialog(CommonFileDialog::Mode mode, const QString& proposed) {
  const QString filter = QStringLiteral("文本（*.txt） (*.txt)");
  // No title and no default suffix: a name typed without an extension is kept as typed.
  QString path = mode == CommonFileDialog::Mode::Open
                     ? QFileDialog::getOpenFileName(nullptr, QString(), proposed, filter)
                     : QFileDialog::getSaveFileName(nullptr, QString(), proposed, filter);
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
