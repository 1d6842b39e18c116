/*
 * Wraps libcurl's request call, the store's member functions and the run's UI-thread hops in
 * timers, adding each call's duration and count into four process-wide tallies that piece_times
 * reads and reset_piece_times clears. Each wrapper carries its __wrap_ symbol, so the linker
 * routes the program's calls through it, and it reaches the real function through the matching
 * __real_ symbol. Requests and run-log lines are tallied on every thread; store calls and hops are
 * tallied only off the application's thread.
 */
#include "timed_pieces.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/run_log.h"
#include "run/run_state.h"
#include "store/store.h"

namespace qv::bench {
namespace {

using Clock = std::chrono::steady_clock;

// The fields are atomic because the worker and the UI thread add to the same tallies at once; they
// are separate atomics, so a reader may see a time and a count taken at slightly different
// moments.
struct Tally {
  std::atomic<std::int64_t> nanoseconds{0};
  std::atomic<std::int64_t> calls{0};
};

// One tally for each PieceTimes field, in the same order.
Tally requests;
Tally store;
Tally ui_hops;
Tally run_log;

// With no application object yet, every thread counts as a worker.
bool on_worker() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() != app->thread();
}

// The timing sits in Adder's destructor, so it runs after call returns, whatever call's return
// type is (void included), and also when call throws; start is taken when adder is built, just
// before call.
template <typename Call>
auto timed(Tally& tally, bool counted, Call call) {
  struct Adder {
    Tally& tally;
    bool counted;
    Clock::time_point start = Clock::now();
    ~Adder() {
      // With counted false the call runs untimed, as for store calls and hops on the UI thread.
      if (!counted) return;
      tally.nanoseconds += std::chrono::nanoseconds(Clock::now() - start).count();
      ++tally.calls;
    }
  } adder{tally, counted};
  return call();
}

Piece piece(const Tally& tally) {
  // Example: 2,500,000,000 ns over 10 calls gives {2.5, 10}.
  return {static_cast<double>(tally.nanoseconds) * 1e-9, tally.calls};
}

}  // namespace

PieceTimes piece_times() { return {piece(requests), piece(store), piece(ui_hops), piece(run_log)}; }

void time_run_log() {
  // Only the sink present at this moment is timed, so this must come after the main window has
  // installed its own.
  RunLogSink window_sink = set_run_log_sink({});
  set_run_log_sink(
      [window_sink](const std::string& text) { timed(run_log, true, [&] { window_sink(text); }); });
}

void reset_piece_times() {
  for (Tally* tally : {&requests, &store, &ui_hops, &run_log}) {
    tally->nanoseconds = 0;
    tally->calls = 0;
  }
}

}  // namespace qv::bench

// The wrapped functions, each by its linker name: __real_<name> is the function itself.
using qv::bench::on_worker;
using qv::bench::timed;
using StringRef = const std::string&;

// Declared only: with --wrap the linker resolves __real_curl_easy_perform to libcurl's own
// function, and the program's calls to curl_easy_perform land in the wrapper below.
extern "C" CURLcode __real_curl_easy_perform(CURL* handle);
extern "C" CURLcode __wrap_curl_easy_perform(CURL* handle) {
  return timed(qv::bench::requests, true, [&] { return __real_curl_easy_perform(handle); });
}

// The store's member functions, wrapped as functions whose first argument is the store.
namespace qv::store {

// A member function is wrapped by its mangled name: the asm label gives this free function that
// symbol, and the Store* first parameter takes the place of this, as the Itanium C++ ABI passes it
// for a non-virtual member.
StoreOpening real_open_records(Store*) __asm__("__real__ZN2qv5store5Store12open_recordsEv");
StoreOpening timed_open_records(Store* s) __asm__("__wrap__ZN2qv5store5Store12open_recordsEv");
StoreOpening timed_open_records(Store* s) {
  // Counted only on a worker, so a store call the UI thread makes inside a hop belongs to that
  // hop's time.
  return timed(bench::store, on_worker(), [&] { return real_open_records(s); });
}

void real_close_records(Store*) __asm__("__real__ZN2qv5store5Store13close_recordsEv");
void timed_close_records(Store* s) __asm__("__wrap__ZN2qv5store5Store13close_recordsEv");
void timed_close_records(Store* s) {
  timed(bench::store, on_worker(), [&] { real_close_records(s); });
}

StoreLookup real_lookup(Store*, const StoreKey&) __asm__(
    "__real__ZN2qv5store5Store6lookupERKNS0_8StoreKeyE");
StoreLookup timed_lookup(Store* s, const StoreKey& k) __asm__(
    "__wrap__ZN2qv5store5Store6lookupERKNS0_8StoreKeyE");
StoreLookup timed_lookup(Store* s, const StoreKey& k) {
  return timed(bench::store, on_worker(), [&] { return real_lookup(s, k); });
}

// The optional is taken by value, as the mangled name says.
StoreRemember real_remember(Store*, const StoreKey&, std::optional<ListResult>) __asm__(
    "__real__ZN2qv5store5Store8rememberERKNS0_8StoreKeyESt8optionalINS0_10ListResultEE");
StoreRemember timed_remember(Store* s, const StoreKey& k, std::optional<ListResult> l) __asm__(
    "__wrap__ZN2qv5store5Store8rememberERKNS0_8StoreKeyESt8optionalINS0_10ListResultEE");
StoreRemember timed_remember(Store* s, const StoreKey& k, std::optional<ListResult> l) {
  return timed(bench::store, on_worker(), [&] { return real_remember(s, k, l); });
}

void real_keep_result(Store*, ListResult) __asm__(
    "__real__ZN2qv5store5Store11keep_resultENS0_10ListResultE");
void timed_keep_result(Store* s, ListResult l) __asm__(
    "__wrap__ZN2qv5store5Store11keep_resultENS0_10ListResultE");
void timed_keep_result(Store* s, ListResult l) {
  timed(bench::store, on_worker(), [&] { real_keep_result(s, l); });
}

// These mangled names spell std::__cxx11::basic_string, so they match only libstdc++'s new string
// ABI.
std::optional<int> real_adds_on(Store*, StringRef, StringRef) __asm__(
    "__real__ZN2qv5store5Store7adds_onERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES9_");
std::optional<int> timed_adds_on(Store* s, StringRef shop, StringRef day) __asm__(
    "__wrap__ZN2qv5store5Store7adds_onERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES9_");
std::optional<int> timed_adds_on(Store* s, StringRef shop, StringRef day) {
  return timed(bench::store, on_worker(), [&] { return real_adds_on(s, shop, day); });
}

StoreRemember real_count_add(Store*, StringRef, StringRef) __asm__(
    "__real__ZN2qv5store5Store9count_addERKNSt7__cxx1112basic_stringIcSt11char_"
    "traitsIcESaIcEEES9_");
StoreRemember timed_count_add(Store* s, StringRef shop, StringRef day) __asm__(
    "__wrap__ZN2qv5store5Store9count_addERKNSt7__cxx1112basic_stringIcSt11char_"
    "traitsIcESaIcEEES9_");
StoreRemember timed_count_add(Store* s, StringRef shop, StringRef day) {
  return timed(bench::store, on_worker(), [&] { return real_count_add(s, shop, day); });
}

}  // namespace qv::store

namespace qv::run {

void real_show_while_running(const std::shared_ptr<Run>&, std::function<void()>) __asm__(
    "__real__ZN2qv3run18show_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
void timed_show_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) __asm__(
    "__wrap__ZN2qv3run18show_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
// Measured on the worker, this is the whole time the worker spends in the hop, including its wait
// for the UI thread.
void timed_show_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) {
  timed(bench::ui_hops, on_worker(), [&] { real_show_while_running(run, std::move(call)); });
}

bool real_ask_while_running(const std::shared_ptr<Run>&, std::function<void()>) __asm__(
    "__real__ZN2qv3run17ask_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_ask_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) __asm__(
    "__wrap__ZN2qv3run17ask_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
// The real hop's result is returned unchanged.
bool timed_ask_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) {
  return timed(bench::ui_hops, on_worker(),
               [&] { return real_ask_while_running(run, std::move(call)); });
}

}  // namespace qv::run
