#pragma once

#include <functional>

// Crossing threads, the one rule: the UI thread (the thread of the QCoreApplication) owns the
// widgets and the observers of the buyer list. A worker never touches them. It posts what it has
// to show to the UI thread with post_to_ui and goes on, or writes to the buyer list, which tells
// its observers on the UI thread at most once a frame. No worker waits for the UI thread, except
// for a message box the seller must answer (ask_on_ui). Without an application object both run
// the call on the calling thread.
namespace qv {

bool on_ui_thread();
// Whether there is an application, and with it a UI thread.
bool has_ui_thread();

// Runs the call on the UI thread later, in the order posted; never waits.
void post_to_ui(std::function<void()> call);

// Runs the call on the UI thread and returns when it has completed: a message box and its answer.
// From the UI thread itself it is a direct call.
void ask_on_ui(const std::function<void()>& call);

}  // namespace qv
