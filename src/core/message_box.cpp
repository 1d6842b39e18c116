/*
 * Routes every message box through one replaceable handler kept behind a mutex. message_box copies
 * the handler under the lock and calls it outside the lock, so a handler that waits for the UI
 * thread does not hold the lock while it waits.
 */
#include "core/message_box.h"

#include <mutex>

namespace qv {
namespace {

std::mutex handler_mutex;
MessageBoxHandler installed_handler;

// Ok and OkCancel give Ok; YesNo gives Yes.
MessageAnswer first_button(MessageButtons buttons) {
  return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
}

}  // namespace

MessageAnswer message_box(std::string text, std::string title, MessageButtons buttons,
                          MessageIcon icon) {
  MessageBoxHandler handler;
  {
    std::lock_guard<std::mutex> lock(handler_mutex);
    handler = installed_handler;
  }
  if (title.empty()) title = kDefaultMessageTitle;
  if (!handler) return first_button(buttons);
  return handler(MessageRequest{std::move(text), std::move(title), buttons, icon});
}

MessageBoxHandler set_message_box_handler(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(handler_mutex);
  std::swap(installed_handler, handler);
  return handler;
}

}  // namespace qv
