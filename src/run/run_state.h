#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/cancel_token.h"

// One run's shared state between its worker and the UI thread. Everything the worker shows is
// posted to the UI thread with show_while_running, which checks there that the run is not over;
// Stop marks the run over on the UI thread, so nothing the worker posts afterwards reaches the
// window, and the worker never waits for the UI.
namespace qv::run {

struct Run {
  std::mutex mutex;
  std::condition_variable changed;
  // Stopped or finished: set under the mutex, on the UI thread (or, without an application, on the
  // worker), so that the UI thread may read it without the mutex.
  std::atomic<bool> over{false};
  net::CancelToken cancel;  // aborts the request in flight
  bool awaiting_login = false;
  std::optional<std::string> logged_in_shop;  // the shop recognised while awaiting the login
  bool awaiting_verification = false;
  bool verification_passed = false;  // the seller passed the check page while awaited
};

// Posts `call` to the UI thread, where it runs unless the run is over by then. Never waits, and
// the call does not take the run's mutex: the UI thread is never held up by a worker that holds
// it (during a store write, say).
void show_while_running(const std::shared_ptr<Run>& run, std::function<void()> call);

// Runs `call` (a message box) on the UI thread unless the run is over, without holding the run's
// mutex (the box is modal, and the run may be stopped meanwhile), and waits until it has run or
// the run is over, whichever comes first. The call must own what it uses: the worker may be gone
// before it returns. False once the run is over.
bool ask_while_running(const std::shared_ptr<Run>& run, std::function<void()> call);

// Runs `call` on the calling thread under the run's mutex unless the run is over.
bool while_running(Run& run, const std::function<void()>& call);

// Marks the run over (under its mutex) and aborts its request; true for the call that did it.
bool end_run_locked(Run& run);

}  // namespace qv::run
