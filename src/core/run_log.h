#pragma once

#include <functional>
#include <string>

// The run log: every line that a request or the run reports. Callable from any thread; lines
// reach the sink, and the file when one is installed, in call order. The main window installs a
// sink that appends to its log box.
namespace qv {

class RunLogFile;

using RunLogSink = std::function<void(const std::string&)>;

// Appends a complete line; the text carries its own "\r\n".
void append_run_log(const std::string& text);

// Installs the sink and gives back the one it replaces.
RunLogSink set_run_log_sink(RunLogSink sink);

// Writes every line to `file` too from now on; nullptr: to none. The file outlives its use.
void set_run_log_file(RunLogFile* file);

}  // namespace qv
