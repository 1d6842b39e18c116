#include "core/run_log.h"

#include <mutex>

namespace qv {
namespace {

std::mutex sink_mutex;
RunLogSink installed_sink;

}  // namespace

void append_run_log(const std::string& text) {
  RunLogSink sink;
  {
    std::lock_guard<std::mutex> lock(sink_mutex);
    sink = installed_sink;
  }
  // Not called under the lock: the sink may wait for the UI thread, which may log too.
  if (sink) sink(text);
}

RunLogSink set_run_log_sink(RunLogSink sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  std::swap(installed_sink, sink);
  return sink;
}

}  // namespace qv
