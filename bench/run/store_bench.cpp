// The de-duplication store with 1,000,000 remembered IDs: lookup + remember per row through the
// indexed store, beside the original algorithm, a sequential scan that reads every record from
// the first until it finds the ID.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_line.h"
#include "store/store.h"
#include "store/store_schema.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
// Buyer n has the ID kFirstId + n. For example, n = 5 gives "20000000005".
constexpr long long kFirstId = 20000000000LL;
constexpr int kStored = 1000000;

std::string buyer_id(long long n) { return std::to_string(kFirstId + n); }

qv::store::StoreKey key(long long n) { return {"店", "7", buyer_id(n)}; }

// Writes IDs for n = 0, 2, ..., 1999998 in one transaction with one reused statement. Odd n and
// any n of 2 * kStored or more are therefore absent. SQLITE_TRANSIENT makes SQLite copy each ID
// before id goes out of scope.
void fill_store(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, qv::store::kStoreSchema, nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO buyer_ids VALUES(?1, '店', '7')", -1, &insert, nullptr);
  for (int i = 0; i < kStored; ++i) {
    const std::string id = buyer_id(i * 2LL);  // even numbers are stored
    sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The original lookup: read every record from the first until one equals the ID.
bool scan_contains(sqlite3* db, const std::string& id) {
  sqlite3_stmt* all = nullptr;
  sqlite3_prepare_v2(db, "SELECT \"用户ID\" FROM buyer_ids", -1, &all, nullptr);
  bool found = false;
  while (!found && sqlite3_step(all) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
    found = id.size() == static_cast<std::size_t>(sqlite3_column_bytes(all, 0)) &&
            id.compare(0, id.size(), text, id.size()) == 0;
  }
  sqlite3_finalize(all);
  return found;
}

// Prepares, runs and finalizes a fresh statement on each call, with no transaction around it.
void scan_remember(sqlite3* db, const std::string& id) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO buyer_ids VALUES(?1, '店', '7')", -1, &insert, nullptr);
  sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
  sqlite3_step(insert);
  sqlite3_finalize(insert);
}

double per_row_us(Clock::time_point start, int rows) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rows;
}

}  // namespace

int main() {
  const qv::test::TempFolder temp;
  const std::string& folder = temp.path();
  const std::string path = temp.file(qv::store::kStoreFileName);
  auto fill_start = Clock::now();
  fill_store(path);
  std::printf("store of %d IDs made in %.1f s (%.1f MB)\n", kStored,
              std::chrono::duration<double>(Clock::now() - fill_start).count(),
              static_cast<double>(std::filesystem::file_size(path)) / 1e6);

  // Rows alternate between a stored buyer and a new one; a new one is remembered.
  const int rows = 2000;
  qv::store::Store store(folder);
  store.open_records();
  auto start = Clock::now();
  // n runs from 2000000 upward, beyond every stored ID, so each lookup misses and nothing is
  // written.
  for (int i = 0; i < rows; ++i) store.lookup(key(2LL * kStored + i));
  const double lookup = per_row_us(start, rows);
  start = Clock::now();
  for (int i = 0; i < rows; ++i) {
    // An even i gives n = 2i, which is even and below 2 * kStored, so it is stored. An odd i gives
    // n = 4 * kStored + i, which is absent and then remembered. For example, i = 3 gives n =
    // 4000003.
    const qv::store::StoreKey buyer = key(i % 2 == 0 ? 2LL * i : 4LL * kStored + i);
    if (store.lookup(buyer) == qv::store::StoreLookup::NotFound) {
      store.remember(buyer);
    }
  }
  const double indexed = per_row_us(start, rows);
  store.close_records();

  // Far fewer rows than the indexed run, since each scan may read up to a million records.
  const int scan_rows = 20;
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  start = Clock::now();
  // Every ID here is absent, so each of the 20 scans reads the whole table.
  for (int i = 0; i < scan_rows; ++i) scan_contains(db, buyer_id(2LL * kStored + i));
  const double scan_lookup = per_row_us(start, scan_rows);
  start = Clock::now();
  for (int i = 0; i < scan_rows; ++i) {
    // Stored buyers spread over the table, so a found one is read half-way on average.
    const std::string id =
        buyer_id(i % 2 == 0 ? 2LL * (i * (kStored / scan_rows)) : 6LL * kStored + i);
    if (!scan_contains(db, id)) scan_remember(db, id);
  }
  const double scanned = per_row_us(start, scan_rows);
  sqlite3_close(db);

  std::printf("indexed lookup alone:              %10.1f us per row\n", lookup);
  std::printf("baseline sequential scan alone:     %10.1f us per row (ratio %.0f x)\n", scan_lookup,
              scan_lookup / lookup);
  std::printf("indexed lookup + remember (new):   %10.1f us per row (%d rows, half new)\n", indexed,
              rows);
  std::printf("baseline sequential scan + append: %10.1f us per row (%d rows, half new)\n", scanned,
              scan_rows);
  std::printf("ratio baseline / indexed:          %10.1f x\n", scanned / indexed);
  qv::bench::print_line("store lookup, 1M IDs (baseline: sequential scan)", lookup, "us/row",
                        scan_lookup);
  qv::bench::print_line("store lookup + remember, 1M IDs (baseline: scan + append)", indexed,
                        "us/row", scanned);
  return 0;
}
