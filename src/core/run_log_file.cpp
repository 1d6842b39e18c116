/*
 * Writes the run log to disk on a background thread and reads its tail back for display. append
 * splits the text into lines, stamps them all with one time, and queues them under the mutex. The
 * writer thread, started by the constructor, swaps the queue out, puts the local time before each
 * line, and writes batches through a descriptor opened in append mode. It rotates to numbered
 * older files before the size limit is passed. The destructor sets stopping_ and joins the writer,
 * which first empties the queue.
 */
#include "core/run_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string_view>

namespace qv {
namespace {

std::string local_time_prefix(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  // localtime_r fills the caller's struct rather than a shared one, so the writer thread can call
  // it while other threads format times.
  localtime_r(&seconds, &parts);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &parts);
  return std::string(text, length);
}

// Creates the folder and any missing parent, each owner-only; an existing folder of ours becomes
// owner-only too.
bool make_private_folder(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    if (::mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // mkdir's mode does not touch a folder that already exists, so chmod sets it in every case.
  return ::chmod(folder.c_str(), 0700) == 0;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A write interrupted by a signal is retried; a short write continues from the byte where it
    // stopped.
    if (written < 0 && errno == EINTR) continue;
    // Zero bytes written counts as failure, so the loop cannot spin without progress.
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The length of the time before each line: "2026-12-13 14:02:03 ".
constexpr std::size_t kTimePrefix = 20;
constexpr std::size_t kTailBytes = 2 * 1024 * 1024;

bool has_time_prefix(std::string_view line) {
  if (line.size() < kTimePrefix) return false;
  // 'd' matches any digit and every other character must match exactly; a line without this shape
  // is shown whole.
  constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd ";
  for (std::size_t at = 0; at < kTimePrefix; ++at) {
    const bool digit = line[at] >= '0' && line[at] <= '9';
    if (shape[at] == 'd' ? !digit : line[at] != shape[at]) return false;
  }
  return true;
}

}  // namespace

std::string last_run_log_lines(const std::string& folder, std::size_t max_lines) {
  std::ifstream file(folder + "/run.log", std::ios::binary | std::ios::ate);
  if (!file) return {};
  const std::streamoff size = file.tellg();
  // A 5 MB file is read from the 3 MB mark; a 1 KB file is read from 0.
  const std::streamoff start = std::max<std::streamoff>(0, size - std::streamoff{kTailBytes});
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  file.seekg(start);
  file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  tail.resize(static_cast<std::size_t>(file.gcount()));
  // A tail that starts inside a line loses that line; the file's last line ends in "\n".
  std::size_t from = 0;
  // Only a read that starts inside the file drops the text before the first newline; a tail with
  // no newline at all shows nothing.
  if (start > 0) from = tail.find('\n') == std::string::npos ? tail.size() : tail.find('\n') + 1;
  std::vector<std::string_view> lines;
  while (from < tail.size()) {
    std::size_t end = tail.find('\n', from);
    if (end == std::string::npos) end = tail.size();
    lines.push_back(std::string_view(tail).substr(from, end - from));
    from = end + 1;
  }
  // Example: 10 lines with max_lines 4 keeps indices 6 to 9.
  const std::size_t first = lines.size() > max_lines ? lines.size() - max_lines : 0;
  std::string shown;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    shown.append(has_time_prefix(line) ? line.substr(kTimePrefix) : line).append("\r\n");
  }
  return shown;
}

// writer_ is the last member declared, so the thread starts only after folder_, path_, the mutex
// and the queue are built.
RunLogFile::RunLogFile(std::string folder, std::uintmax_t max_bytes)
    : folder_(std::move(folder)),
      path_(folder_ + "/run.log"),
      max_bytes_(max_bytes),
      writer_([this] { write_queued(); }) {}

RunLogFile::~RunLogFile() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the writer cannot miss it between checking its wait condition
    // and going to sleep.
    stopping_ = true;
  }
  queued_.notify_one();
  // The writer uses fd_ without the lock, so fd_ is closed only after join.
  writer_.join();
  if (fd_ >= 0) ::close(fd_);
}

void RunLogFile::append(const std::string& text) {
  // One time for every line of this call, taken before the lock so that waiting for the lock does
  // not change it.
  const auto now = std::chrono::system_clock::now();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::size_t line_end = end;
      // Only one '\r' before the '\n' is dropped, so "a\r\nb\n" queues "a" and "b"; a trailing
      // '\n' adds no empty line, because start then equals the size.
      if (line_end > start && text[line_end - 1] == '\r') --line_end;
      queue_.emplace_back(now, text.substr(start, line_end - start));
      start = end + 1;
    }
  }
  queued_.notify_one();
}

void RunLogFile::write_queued() {
  // The folder and the file are there from the start, for the seller to open.
  open_file();
  std::vector<Line> lines;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Returns only once stopping_ is set and the queue is empty, so lines queued before the
    // destructor are still written.
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    // The swap hands the queue its already cleared vector, so the lock is held only for the swap
    // and callers can queue more lines while the disk is written.
    lines.swap(queue_);
    lock.unlock();
    // A failed open or write leaves fd_ at -1; each later batch tries to open the file again.
    if (fd_ < 0) open_file();
    std::string batch;
    for (const auto& [time, text] : lines) {
      if (fd_ < 0) break;  // the file cannot be written: the lines are dropped
      std::string entry = local_time_prefix(time) + text + "\n";
      // A line never straddles two files; a line longer than the limit gets a file of its own.
      if (size_ + batch.size() > 0 && size_ + batch.size() + entry.size() > max_bytes_) {
        write_batch(batch);
        batch.clear();
        rotate();
        if (fd_ < 0) break;
      }
      batch += entry;
    }
    write_batch(batch);
    lines.clear();
    lock.lock();
  }
}

void RunLogFile::write_batch(const std::string& batch) {
  if (fd_ < 0 || batch.empty()) return;
  if (write_all(fd_, batch)) {
    size_ += batch.size();
    return;
  }
  // Opened again, and its size read again, for the next lines.
  ::close(fd_);
  fd_ = -1;
}

void RunLogFile::open_file() {
  if (!make_private_folder(folder_)) return;
  // O_APPEND puts every write at the current end of the file; the mode is used only when the file
  // is created, hence the fchmod.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  struct stat status {};
  if (::fchmod(fd_, 0600) != 0 || ::fstat(fd_, &status) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // Starting from the existing size lets a later run keep counting toward the same limit.
  size_ = static_cast<std::uintmax_t>(status.st_size);
}

void RunLogFile::rotate() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Renames from the highest number down, so each file moves before its name is taken: .4 becomes
  // .5, replacing the old .5, and .1 becomes .2 last. Renames of files not yet there fail and are
  // ignored.
  for (int number = kOlderFiles - 1; number >= 1; --number) {
    std::rename((path_ + "." + std::to_string(number)).c_str(),
                (path_ + "." + std::to_string(number + 1)).c_str());
  }
  std::rename(path_.c_str(), (path_ + ".1").c_str());
  // Creates a new run.log, whose size fstat reads as zero.
  open_file();
}

}  // namespace qv
