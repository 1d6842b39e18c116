#pragma once

#include <functional>

namespace qv {

// Runs the call on the UI thread (the thread of the QCoreApplication) and returns when it has
// completed. From the UI thread itself it is a direct call. Without an application object the
// call runs on the calling thread.
void run_on_ui_thread(const std::function<void()>& call);

}  // namespace qv
