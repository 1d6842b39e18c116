// The buyer list kept in data.edb: saving a 1,000,000-row import (one transaction, on the
// import's worker thread), the durable write of one row's result during a run, on its own and
// inside the remember of the buyer, and reading the list back at start-up.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_line.h"
#include "buyers/buyer_file.h"
#include "buyers/buyer_list.h"
#include "store/store.h"
#include "store/store_schema.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
// The list size and the number of timed writes in each loop; the write times are divided by
// kWrites to give microseconds per row.
constexpr int kListRows = 1000000;
constexpr int kWrites = 500;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Creates data.edb with the schema so that open_records finds a store file; the result codes of
// the SQLite calls are not checked.
void make_store(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, qv::store::kStoreSchema, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Shop "店", tag "7" and the ID 30000000000 + n. For example, key(3) has the ID 30000000003.
qv::store::StoreKey key(int n) { return {"店", "7", std::to_string(30000000000LL + n)}; }

}  // namespace

int main() {
  const qv::test::TempFolder temp;
  make_store(temp.file(qv::store::kStoreFileName));

  // One "nick ID" line per row, such as "买家1 20000000001". The parse is timed alone and serves as
  // the baseline for the save and restore times.
  std::string text;
  for (int i = 1; i <= kListRows; ++i) {
    text += "买家" + std::to_string(i) + " " + std::to_string(20000000000LL + i) + "\n";
  }
  auto start = Clock::now();
  const qv::buyers::BuyerRows rows = qv::buyers::parse_buyer_text(text);
  const double parse = seconds_since(start);

  qv::store::Store store(temp.path());
  // Returns 1 when the store cannot be opened, since every later step writes to it.
  if (store.open_records() != qv::store::StoreOpening::Opened) return 1;
  qv::buyers::BuyerList list(&store);
  start = Clock::now();
  // Given a copy, so rows keeps its size for the check after the restore.
  list.replace(qv::buyers::BuyerRows(rows));
  const double save = seconds_since(start);
  start = Clock::now();
  list.restore_kept();
  const std::size_t restored = list.size();
  const double restore = seconds_since(start);

  start = Clock::now();
  for (int i = 0; i < kWrites; ++i) store.remember(key(i));
  // Seconds are turned into microseconds per row. For example, 0.5 s over 500 writes gives 1000
  // us.
  const double remember = seconds_since(start) * 1e6 / kWrites;
  start = Clock::now();
  for (int i = 0; i < kWrites; ++i) list.set_result(i, "添加失败", {});
  const double result = seconds_since(start) * 1e6 / kWrites;
  start = Clock::now();
  // Uses rows 500 to 999 and keys 500 to 999, none of which was remembered in the first loop.
  for (int i = 0; i < kWrites; ++i) list.record_added(kWrites + i, key(kWrites + i), store);
  const double shared = seconds_since(start) * 1e6 / kWrites;
  store.close_records();
  // The check passes only when the restore gives back every parsed row and exactly kWrites
  // successes are counted. The set_result rows must therefore not count among the successes.
  if (restored != rows.size() || store.list_counts().successes != kWrites) return 1;

  std::printf("parse of a %d-row buyer text:        %8.2f s\n", kListRows, parse);
  std::printf("save of the list, one transaction:     %8.2f s\n", save);
  std::printf("restore of the list:                   %8.2f s\n", restore);
  std::printf("remember alone (one flush):            %8.0f us per row\n", remember);
  std::printf("result write of its own (one flush):   %8.0f us per row\n", result);
  std::printf("remember + result, one transaction:    %8.0f us per row\n", shared);
  qv::bench::print_line("save a 1M-row list (baseline: its parse)", save, "s", parse);
  qv::bench::print_line("restore a 1M-row list (baseline: its parse)", restore, "s", parse);
  qv::bench::print_line("result write of its own (baseline: remember)", result, "us/row", remember);
  // The baseline is the sum of a lone remember and a lone result write, the two writes that this
  // call does together.
  qv::bench::print_line("remember + result in one transaction (baseline: two writes)", shared,
                        "us/row", remember + result);
  return 0;
}
