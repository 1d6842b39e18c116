#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace qv {

// The main window's one open/save dialog. The path that the user confirms is kept as the file
// name proposed by the next use. Tests replace the chooser so that no modal dialog opens.
class CommonFileDialog : public QObject {
  Q_OBJECT

 public:
  enum class Mode { Open, Save };
  // Given the mode and the proposed file name, gives the chosen path or nothing on cancel.
  using Chooser = std::function<std::optional<QString>(Mode, const QString& proposed)>;

  explicit CommonFileDialog(QObject* parent);

  QString file_name() const { return file_name_; }
  void set_file_name(const QString& file_name) { file_name_ = file_name; }

  // Shows the dialog; on confirmation keeps and gives the chosen path.
  std::optional<QString> show(Mode mode);

  void set_chooser(Chooser chooser) { chooser_ = std::move(chooser); }

 private:
  QString file_name_;
  Chooser chooser_;
};

}  // namespace qv
