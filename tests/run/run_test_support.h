#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "core/run_log.h"
#include "run/store_schema.h"
#include "support/message_recorder.h"

namespace qv::run::testing_support {

// A fresh folder under the system's temp folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_run_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes an empty store file in the folder, as the build step does.
inline void make_empty_store(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  sqlite3_exec(db, kStoreSchema, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// "title|text" of every message box that the recorder saw.
inline std::vector<std::string> shown(const test::MessageRecorder& recorder) {
  std::vector<std::string> out;
  for (const MessageRequest& r : recorder.shown()) out.push_back(r.title + "|" + r.text);
  return out;
}

// Records every run-log line.
class LogRecorder {
 public:
  LogRecorder() {
    previous_ = set_run_log_sink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~LogRecorder() { set_run_log_sink(previous_); }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  RunLogSink previous_;
};

}  // namespace qv::run::testing_support
