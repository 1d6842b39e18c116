#pragma once

#include <functional>
#include <string>

// Owner-less, application-modal message boxes, callable from any thread: the caller waits until
// the box is closed. The windowed program installs a handler that shows a QMessageBox on the UI
// thread; tests install one that records the request and answers at once.
namespace qv {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Exclamation };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
  std::string text;
  std::string title;
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
};

using MessageBoxHandler = std::function<MessageAnswer(const MessageRequest&)>;

inline constexpr char kDefaultMessageTitle[] = "信息：";

// Shows the box; an empty title becomes "信息：". Without a handler the first button's answer
// (Ok or Yes) is given.
MessageAnswer message_box(std::string text, std::string title = {},
                          MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::None);

// Installs the handler and gives back the one it replaces.
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

}  // namespace qv
