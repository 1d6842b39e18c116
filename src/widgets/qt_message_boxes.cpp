/*
 * Installs a message_box() handler that turns a MessageRequest into a QMessageBox, shows it
 * through ask_on_ui and maps the pressed button back to a MessageAnswer.
 */
#include "widgets/qt_message_boxes.h"

#include <QMessageBox>

#include "core/message_box.h"
#include "core/ui_thread.h"

namespace qv {
namespace {

QMessageBox::StandardButtons buttons_of(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    // Any other choice of buttons gets a lone OK button.
    default:
      return QMessageBox::Ok;
  }
}

MessageAnswer answer_of(int pressed) {
  switch (pressed) {
    case QMessageBox::Cancel:
      return MessageAnswer::Cancel;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    // Ok, and any result not listed above, count as Ok.
    default:
      return MessageAnswer::Ok;
  }
}

MessageAnswer show_on_ui_thread(const MessageRequest& request) {
  // Cancel stands unless the box's result overwrites it.
  MessageAnswer answer = MessageAnswer::Cancel;
  ask_on_ui([&] {
    // Only the Exclamation icon shows a warning icon; every other icon shows none.
    QMessageBox box(
        request.icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
        QString::fromStdString(request.title), QString::fromStdString(request.text),
        buttons_of(request.buttons));
    box.setTextFormat(Qt::PlainText);  // texts from servers never render as HTML
    box.setWindowModality(Qt::ApplicationModal);
    answer = answer_of(box.exec());
  });
  return answer;
}

}  // namespace

void install_qt_message_boxes() { set_message_box_handler(show_on_ui_thread); }

}  // namespace qv
