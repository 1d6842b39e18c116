#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/run_log.h"

namespace qv::test {

// Records every run-log line while it lives.
class LogRecorder {
 public:
  LogRecorder() {
    previous_ = set_run_log_sink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogRecorder() { set_run_log_sink(previous_); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Every line as the log shows them, one after the other.
  std::string text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string all;
    for (const std::string& line : lines_) all += line;
    return all;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  RunLogSink previous_;
};

}  // namespace qv::test
