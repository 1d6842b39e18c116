#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

// Keeps the run log in <folder>/run.log, UTF-8, each line behind its local time
// ("2026-12-13 14:02:03 "). A thread of its own writes, so that no caller waits for the disk.
// Before a line would take the file past `max_bytes`, run.log becomes run.log.1 and each older
// file moves one number up; the one past run.log.5 goes. A line that cannot be written is dropped.
// The folder is created 0700 and the files 0600. The destructor writes every line still queued.
class RunLogFile {
 public:
  static constexpr std::uintmax_t kDefaultMaxBytes = 10 * 1024 * 1024;
  static constexpr int kOlderFiles = 5;

  explicit RunLogFile(std::string folder, std::uintmax_t max_bytes = kDefaultMaxBytes);
  ~RunLogFile();
  RunLogFile(const RunLogFile&) = delete;
  RunLogFile& operator=(const RunLogFile&) = delete;

  // Queues complete lines ("\r\n" or "\n" ends); a last piece without an end is a line too.
  void append(const std::string& text);

 private:
  using Line = std::pair<std::chrono::system_clock::time_point, std::string>;

  void write_queued();
  void write_batch(const std::string& batch);
  void open_file();
  void rotate();

  const std::string folder_;
  const std::string path_;
  const std::uintmax_t max_bytes_;
  int fd_ = -1;
  std::uintmax_t size_ = 0;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::vector<Line> queue_;
  bool stopping_ = false;
  std::thread writer_;
};

// The last `max_lines` lines that <folder>/run.log holds, without their times, each ending in
// "\r\n", as the run log box shows them; empty without a file. Reads the file's last 2 MB at most.
std::string last_run_log_lines(const std::string& folder, std::size_t max_lines);

}  // namespace qv
