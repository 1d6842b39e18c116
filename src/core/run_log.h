#pragma once

#include <functional>
#include <string>

// The run log: every line that a request or the run reports. Callable from any thread; lines
// reach the sink in call order. The main window installs a sink that appends to its log box.
namespace qv {

using RunLogSink = std::function<void(const std::string&)>;

// Appends a complete line; the text carries its own "\r\n".
void append_run_log(const std::string& text);

// Installs the sink and gives back the one it replaces.
RunLogSink set_run_log_sink(RunLogSink sink);

}  // namespace qv
