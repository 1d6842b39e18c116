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

struct Tally {
  std::atomic<std::int64_t> nanoseconds{0};
  std::atomic<std::int64_t> calls{0};
};

Tally requests;
Tally store;
Tally ui_hops;
Tally run_log;

bool on_worker() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() != app->thread();
}

template <typename Call>
auto timed(Tally& tally, bool counted, Call call) {
  struct Adder {
    Tally& tally;
    bool counted;
    Clock::time_point start = Clock::now();
    ~Adder() {
      if (!counted) return;
      tally.nanoseconds += std::chrono::nanoseconds(Clock::now() - start).count();
      ++tally.calls;
    }
  } adder{tally, counted};
  return call();
}

Piece piece(const Tally& tally) {
  return {static_cast<double>(tally.nanoseconds) * 1e-9, tally.calls};
}

}  // namespace

PieceTimes piece_times() { return {piece(requests), piece(store), piece(ui_hops), piece(run_log)}; }

void time_run_log() {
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
#define QV_COMMA ,

extern "C" CURLcode __real_curl_easy_perform(CURL* handle);
extern "C" CURLcode __wrap_curl_easy_perform(CURL* handle) {
  return timed(qv::bench::requests, true, [&] { return __real_curl_easy_perform(handle); });
}

// The store's member functions take the store as their first argument.
namespace qv::store {

#define QV_TIMED_STORE_CALL(Result, name, mangled, params, args)                     \
  Result real_##name(Store* self params) __asm__("__real_" mangled);                 \
  Result timed_##name(Store* self params) __asm__("__wrap_" mangled);                \
  Result timed_##name(Store* self params) {                                          \
    return timed(bench::store, on_worker(), [&] { return real_##name(self args); }); \
  }

QV_TIMED_STORE_CALL(StoreOpening, open_records, "_ZN2qv5store5Store12open_recordsEv", , )
QV_TIMED_STORE_CALL(void, close_records, "_ZN2qv5store5Store13close_recordsEv", , )
QV_TIMED_STORE_CALL(StoreLookup, lookup, "_ZN2qv5store5Store6lookupERKNS0_8StoreKeyE",
                    QV_COMMA const StoreKey& key, QV_COMMA key)
QV_TIMED_STORE_CALL(StoreRemember, remember,
                    "_ZN2qv5store5Store8rememberERKNS0_8StoreKeyESt8optionalINS0_10ListResultEE",
                    QV_COMMA const StoreKey& key QV_COMMA std::optional<ListResult> listed,
                    QV_COMMA key QV_COMMA listed)
QV_TIMED_STORE_CALL(void, keep_result, "_ZN2qv5store5Store11keep_resultENS0_10ListResultE",
                    QV_COMMA ListResult listed, QV_COMMA listed)
QV_TIMED_STORE_CALL(std::optional<int>, adds_on,
                    "_ZN2qv5store5Store7adds_onERKNSt7__cxx1112basic_stringIcSt11char_"
                    "traitsIcESaIcEEES9_",
                    QV_COMMA StringRef shop QV_COMMA StringRef day, QV_COMMA shop QV_COMMA day)
QV_TIMED_STORE_CALL(StoreRemember, count_add,
                    "_ZN2qv5store5Store9count_addERKNSt7__cxx1112basic_stringIcSt11char_"
                    "traitsIcESaIcEEES9_",
                    QV_COMMA StringRef shop QV_COMMA StringRef day, QV_COMMA shop QV_COMMA day)

}  // namespace qv::store

namespace qv::run {

void real_show_while_running(const std::shared_ptr<Run>&, std::function<void()>) __asm__(
    "__real__ZN2qv3run18show_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
void timed_show_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) __asm__(
    "__wrap__ZN2qv3run18show_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
void timed_show_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) {
  timed(bench::ui_hops, on_worker(), [&] { real_show_while_running(run, std::move(call)); });
}

bool real_ask_while_running(const std::shared_ptr<Run>&, std::function<void()>) __asm__(
    "__real__ZN2qv3run17ask_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_ask_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) __asm__(
    "__wrap__ZN2qv3run17ask_while_runningERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_ask_while_running(const std::shared_ptr<Run>& run, std::function<void()> call) {
  return timed(bench::ui_hops, on_worker(),
               [&] { return real_ask_while_running(run, std::move(call)); });
}

}  // namespace qv::run
