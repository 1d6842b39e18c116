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
#include "run/dedup_store.h"
#include "run/run_state.h"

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

extern "C" CURLcode __real_curl_easy_perform(CURL* handle);
extern "C" CURLcode __wrap_curl_easy_perform(CURL* handle) {
  return timed(qv::bench::requests, true, [&] { return __real_curl_easy_perform(handle); });
}

namespace qv::run {

StoreOpening real_open_store(DedupStore&) __asm__(
    "__real__ZN2qv3run10open_storeERNS0_10DedupStoreE");
StoreOpening timed_open_store(DedupStore& s) __asm__(
    "__wrap__ZN2qv3run10open_storeERNS0_10DedupStoreE");
StoreOpening timed_open_store(DedupStore& s) {
  return timed(bench::store, on_worker(), [&] { return real_open_store(s); });
}

void real_close_store(DedupStore&) __asm__("__real__ZN2qv3run11close_storeERNS0_10DedupStoreE");
void timed_close_store(DedupStore& s) __asm__("__wrap__ZN2qv3run11close_storeERNS0_10DedupStoreE");
void timed_close_store(DedupStore& s) {
  timed(bench::store, on_worker(), [&] { real_close_store(s); });
}

StoreLookup real_store_lookup(DedupStore&, const StoreKey&) __asm__(
    "__real__ZN2qv3run12store_lookupERNS0_10DedupStoreERKNS0_8StoreKeyE");
StoreLookup timed_store_lookup(DedupStore& s, const StoreKey& k) __asm__(
    "__wrap__ZN2qv3run12store_lookupERNS0_10DedupStoreERKNS0_8StoreKeyE");
StoreLookup timed_store_lookup(DedupStore& s, const StoreKey& k) {
  return timed(bench::store, on_worker(), [&] { return real_store_lookup(s, k); });
}

StoreRemember
real_store_remember(DedupStore&, const StoreKey&, const std::function<void(sqlite3*)>&) __asm__(
    "__real__ZN2qv3run14store_rememberERNS0_10DedupStoreERKNS0_"
    "8StoreKeyERKSt8functionIFvP7sqlite3EE");
StoreRemember
timed_store_remember(DedupStore& s, const StoreKey& k, const std::function<void(sqlite3*)>& also) __asm__(
    "__wrap__ZN2qv3run14store_rememberERNS0_10DedupStoreERKNS0_"
    "8StoreKeyERKSt8functionIFvP7sqlite3EE");
StoreRemember timed_store_remember(DedupStore& s, const StoreKey& k,
                                   const std::function<void(sqlite3*)>& also) {
  return timed(bench::store, on_worker(), [&] { return real_store_remember(s, k, also); });
}

std::optional<int> real_store_adds_on(DedupStore&, StringRef, StringRef) __asm__(
    "__real__ZN2qv3run13store_adds_onERNS0_10DedupStoreERKNSt7__cxx1112basic_stringIcSt11char_"
    "traitsIcESaIcEEESA_");
std::optional<int> timed_store_adds_on(DedupStore& s, StringRef shop, StringRef day) __asm__(
    "__wrap__ZN2qv3run13store_adds_onERNS0_10DedupStoreERKNSt7__cxx1112basic_stringIcSt11char_"
    "traitsIcESaIcEEESA_");
std::optional<int> timed_store_adds_on(DedupStore& s, StringRef shop, StringRef day) {
  return timed(bench::store, on_worker(), [&] { return real_store_adds_on(s, shop, day); });
}

StoreRemember real_store_count_add(DedupStore&, StringRef, StringRef) __asm__(
    "__real__ZN2qv3run15store_count_addERNS0_10DedupStoreERKNSt7__cxx1112basic_stringIcSt11char_"
    "traitsIcESaIcEEESA_");
StoreRemember timed_store_count_add(DedupStore& s, StringRef shop, StringRef day) __asm__(
    "__wrap__ZN2qv3run15store_count_addERNS0_10DedupStoreERKNSt7__cxx1112basic_stringIcSt11char_"
    "traitsIcESaIcEEESA_");
StoreRemember timed_store_count_add(DedupStore& s, StringRef shop, StringRef day) {
  return timed(bench::store, on_worker(), [&] { return real_store_count_add(s, shop, day); });
}

bool real_on_ui(const std::shared_ptr<Run>&, std::function<void()>) __asm__(
    "__real__ZN2qv3run5on_uiERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_on_ui(const std::shared_ptr<Run>& run, std::function<void()> call) __asm__(
    "__wrap__ZN2qv3run5on_uiERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_on_ui(const std::shared_ptr<Run>& run, std::function<void()> call) {
  return timed(bench::ui_hops, on_worker(), [&] { return real_on_ui(run, std::move(call)); });
}

bool real_on_ui_unlocked(const std::shared_ptr<Run>&, std::function<void()>) __asm__(
    "__real__ZN2qv3run14on_ui_unlockedERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_on_ui_unlocked(const std::shared_ptr<Run>& run, std::function<void()> call) __asm__(
    "__wrap__ZN2qv3run14on_ui_unlockedERKSt10shared_ptrINS0_3RunEESt8functionIFvvEE");
bool timed_on_ui_unlocked(const std::shared_ptr<Run>& run, std::function<void()> call) {
  return timed(bench::ui_hops, on_worker(),
               [&] { return real_on_ui_unlocked(run, std::move(call)); });
}

}  // namespace qv::run
