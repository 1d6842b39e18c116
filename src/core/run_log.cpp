#include "core/run_log.h"

#include <mutex>

#include "core/run_log_file.h"

namespace qv {
namespace {

std::mutex sink_mutex;
RunLogSink installed_sink;
RunLogFile* installed_file = nullptr;

}  // namespace

void append_run_log(const std::string& text) {
  RunLogSink sink;
  {
    std::lock_guard<std::mutex> lock(sink_mutex);
    sink = installed_sink;
    // Queued under the lock, so that the file keeps the order of the calls.
    if (installed_file != nullptr) installed_file->append(text);
  }
  // Not called under the lock: the sink may wait for the UI thread, which may log too.
  if (sink) sink(text);
}

RunLogSink set_run_log_sink(RunLogSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  std::swap(installed_sink, sink);
  return sink;
}

void set_run_log_file(RunLogFile* file) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  installed_file = file;
}

}  // namespace qv
