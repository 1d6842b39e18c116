// The buyers in data.edb are the seller's: the store's files are the owner's alone, and clearing
// leaves no buyer in them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::store {
namespace {

using test::file_bytes;
using test::make_empty_store;
using test::mode_of;
using test::Umask;

// Even where files are made readable by everyone (umask 0), an import kept and a buyer remembered
// leave data.edb, its write-ahead log and its shared memory readable by the owner alone.
TEST(StoreFiles, AreTheOwnersAloneAfterAnImportAndARun) {
  const Umask everyone_may_read(0);
  const struct {
    const char* name;
    void (*make)(const std::string& folder);
  } cases[] = {
      {"made_by_the_build_step",
       [](const std::string& folder) {
         const std::string command = std::string(QV_MAKE_STORE) + " " + folder + "/data.edb";
         ASSERT_EQ(std::system(command.c_str()), 0);
       }},
      {"left_readable_by_an_earlier_build",
       [](const std::string& folder) {
         make_empty_store(folder);
         ASSERT_EQ(chmod((folder + "/data.edb").c_str(), 0644), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    c.make(dir.path());
    Store store(dir.path());
    ASSERT_TRUE(store.open_file());
    store.keep_list(1, [](std::size_t) { return ListRow{"甲", "101", ""}; });
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    ASSERT_EQ(store.remember({"店", "7", "101"}), StoreRemember::Kept);
    for (const char* file : {"data.edb", "data.edb-wal", "data.edb-shm"}) {
      EXPECT_EQ(mode_of(dir.file(file)), 0600u) << file;
    }
  }
}

constexpr char kNick[] = "秘密买家Nq";
constexpr char kBuyerId[] = "Xq81726354";
constexpr int kRows = 3000;

// Whether any of the store's files holds the bytes.
bool store_files_hold(const std::string& folder, const std::string& bytes) {
  for (const char* file : {"/data.edb", "/data.edb-wal", "/data.edb-shm"}) {
    if (file_bytes(folder + file).find(bytes) != std::string::npos) return true;
  }
  return false;
}

// The size of data.edb once the write-ahead log is copied into it.
std::uintmax_t checkpointed_size(const std::string& folder) {
  sqlite3* db = nullptr;
  sqlite3_open((folder + "/data.edb").c_str(), &db);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return std::filesystem::file_size(folder + "/data.edb");
}

// Clearing the kept list or the remembered buyers leaves no nickname or buyer ID in data.edb, its
// write-ahead log or its shared memory, and gives the space back.
TEST(StoreClearing, LeavesNoBuyerInTheStoresFiles) {
  const struct {
    const char* name;
    void (*fill)(Store& store, const std::string& folder);
    void (*clear)(Store& store);
  } cases[] = {
      {"kept_list_forgotten",
       [](Store& store, const std::string&) {
         std::vector<std::string> nicks, ids;
         for (int i = 0; i < kRows; ++i) {
           nicks.push_back(kNick + std::to_string(i));
           ids.push_back(kBuyerId + std::to_string(i));
         }
         store.keep_list(kRows, [&](std::size_t i) { return ListRow{nicks[i], ids[i], ""}; });
       },
       [](Store& store) { store.forget_list(); }},
      {"remembered_buyers_cleared",
       [](Store& store, const std::string& folder) {
         ASSERT_EQ(store.remember({"店", "7", kBuyerId}), StoreRemember::Kept);
         // The rest in one transaction on a connection of the test's, rather than a flush each.
         sqlite3* db = nullptr;
         sqlite3_open((folder + "/data.edb").c_str(), &db);
         const std::string more =
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kRows) + ") INSERT INTO buyer_ids SELECT '" + kBuyerId +
             "' || i, '店', '7' FROM n";
         EXPECT_EQ(sqlite3_exec(db, more.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(db);
       },
       [](Store& store) { ASSERT_TRUE(store.clear_records()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    make_empty_store(dir.path());
    Store store(dir.path());
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    c.fill(store, dir.path());
    const std::uintmax_t filled = checkpointed_size(dir.path());
    ASSERT_TRUE(store_files_hold(dir.path(), kBuyerId));

    c.clear(store);
    EXPECT_FALSE(store_files_hold(dir.path(), kNick));
    EXPECT_FALSE(store_files_hold(dir.path(), kBuyerId));
    EXPECT_LT(std::filesystem::file_size(dir.file("data.edb")), filled / 2);
    // The store still works.
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    EXPECT_EQ(store.remember({"店", "7", "1"}), StoreRemember::Kept);
  }
}

}  // namespace
}  // namespace qv::store
