#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "core/message_box.h"

namespace qv::test {

// Records every message box while it lives and answers from a queue; with the queue empty, a
// question gets the question answer (Yes unless told) and any other box Ok.
class MessageRecorder {
 public:
  MessageRecorder() {
    previous_ = set_message_box_handler([this](const MessageRequest& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      shown_.push_back(request);
      if (answers_.empty()) {
        return request.buttons == MessageButtons::YesNo ? question_answer_ : MessageAnswer::Ok;
      }
      MessageAnswer answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  ~MessageRecorder() { set_message_box_handler(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  void answer_next(MessageAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
  }
  void answer_questions(MessageAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    question_answer_ = answer;
  }
  std::vector<MessageRequest> shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<MessageRequest> shown_;
  std::deque<MessageAnswer> answers_;
  MessageAnswer question_answer_ = MessageAnswer::Yes;
  MessageBoxHandler previous_;
};

}  // namespace qv::test
