#include "store/store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <thread>

#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::store {
namespace {

using test::damage_pages;
using test::file_bytes;
using test::fill_store;
using test::make_earlier_store;
using test::make_empty_store;
using test::MessageRecorder;
using test::shown;
using test::TempFolder;
using test::write_file;

StoreKey key(const std::string& buyer_id) { return {"测试旗舰店", "7", buyer_id}; }

// Runs `work` in a child process and gives its exit code; the process limits and users that the
// work sets stay in the child.
int in_child(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) _exit(work());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops root's privilege to ignore file modes.
bool become_unprivileged() { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }

class StoreRecords : public testing::Test {
 protected:
  void SetUp() override { make_empty_store(dir.path()); }
  TempFolder dir;
  MessageRecorder messages;
};

TEST_F(StoreRecords, KeysAreExactBytesAndNeverEmpty) {
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  for (const std::string id : {"12", "abc", "a&b=c d", "买家１", "\xff\xfe"})
    EXPECT_EQ(store.remember(key(id)), StoreRemember::Kept) << id;
  for (const std::string id : {"12", "abc", "a&b=c d", "买家１", "\xff\xfe"})
    EXPECT_EQ(store.lookup(key(id)), StoreLookup::Found) << id;
  for (const std::string id : {"123", "1", "ABC", "abc ", "买家1", "\xff"})
    EXPECT_EQ(store.lookup(key(id)), StoreLookup::NotFound) << id;
  EXPECT_EQ(store.remember(key("")), StoreRemember::Skipped);
  EXPECT_EQ(store.lookup(key("")), StoreLookup::NotFound);
  EXPECT_TRUE(shown(messages).empty());
}

// A buyer done under one tag or in one shop is not done under another.
TEST_F(StoreRecords, ShopAndTagArePartOfTheKey) {
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  ASSERT_EQ(store.remember({"甲店", "7", "1"}), StoreRemember::Kept);
  EXPECT_EQ(store.lookup({"甲店", "7", "1"}), StoreLookup::Found);
  for (const StoreKey& other : {StoreKey{"甲店", "8", "1"}, StoreKey{"乙店", "7", "1"},
                                StoreKey{"", "7", "1"}, StoreKey{"甲店", "", "1"}})
    EXPECT_EQ(store.lookup(other), StoreLookup::NotFound) << other.shop << other.tag_id;
  EXPECT_EQ(store.remember({"甲店", "8", "1"}), StoreRemember::Kept);
  EXPECT_EQ(store.remember({"乙店", "7", "1"}), StoreRemember::Kept);
  EXPECT_EQ(store.remember({"甲店", "7", "1"}), StoreRemember::Kept);  // kept once
}

TEST_F(StoreRecords, RecordsOutliveTheProgram) {
  {
    Store store(dir.path());
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    store.remember(key("1"));
  }
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  EXPECT_EQ(store.lookup(key("1")), StoreLookup::Found);
}

TEST_F(StoreRecords, ClosedStoreNeitherFindsNorRemembers) {
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  store.remember(key("1"));
  store.close_records();
  EXPECT_FALSE(store.records_open());
  EXPECT_EQ(store.lookup(key("1")), StoreLookup::NotFound);
  EXPECT_EQ(store.remember(key("2")), StoreRemember::Skipped);
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  EXPECT_EQ(store.lookup(key("2")), StoreLookup::NotFound);
}

// A store made by the earlier layout is brought up to date where it lies; its IDs count for every
// shop and tag, and the same buyer can then be kept under other shops and tags.
TEST(StoreMigration, EarlierStoreKeepsItsIdsForEveryShopAndTag) {
  TempFolder dir;
  make_earlier_store(dir.path(), {"1", "2"});
  {
    Store store(dir.path());
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    for (const StoreKey& any : {StoreKey{"甲店", "7", "1"}, StoreKey{"乙店", "8", "2"}})
      EXPECT_EQ(store.lookup(any), StoreLookup::Found);
    EXPECT_EQ(store.lookup({"甲店", "7", "3"}), StoreLookup::NotFound);
    EXPECT_EQ(store.remember({"甲店", "7", "3"}), StoreRemember::Kept);
    EXPECT_EQ(store.remember({"甲店", "8", "3"}), StoreRemember::Kept);
    EXPECT_EQ(store.remember({"甲店", "7", "1"}), StoreRemember::Kept);
  }
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  EXPECT_EQ(store.lookup({"丙店", "9", "2"}), StoreLookup::Found);
  EXPECT_EQ(store.lookup({"甲店", "8", "3"}), StoreLookup::Found);
  EXPECT_EQ(store.lookup({"乙店", "7", "3"}), StoreLookup::NotFound);
}

struct BadFileCase {
  const char* name;
  void (*make)(const std::string& path);
  StoreOpening opening;
};

class BadFile : public testing::TestWithParam<BadFileCase> {};

// A file that is not a sound store opens as nothing and is left exactly as it was.
TEST_P(BadFile, IsNotOpenedAndNotChanged) {
  TempFolder dir;
  MessageRecorder messages;
  const std::string path = dir.file("data.edb");
  GetParam().make(path);
  const std::string before = file_bytes(path);
  Store store(dir.path());
  EXPECT_EQ(store.open_records(), GetParam().opening);
  EXPECT_FALSE(store.records_open());
  EXPECT_EQ(store.remember(key("1")), StoreRemember::Skipped);
  EXPECT_FALSE(store.file_found());
  EXPECT_EQ(file_bytes(path), before);
  EXPECT_TRUE(shown(messages).empty()) << "the run tells the user";
}

void make_foreign_database(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE buyer_ids(\"用户ID\" TEXT, note TEXT); CREATE TABLE t(x)", nullptr,
               nullptr, nullptr);
  sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFile,
    testing::Values(
        BadFileCase{"missing", [](const std::string&) {}, StoreOpening::Missing},
        BadFileCase{"empty_file", [](const std::string& p) { write_file(p, ""); },
                    StoreOpening::Missing},
        BadFileCase{"text_file", [](const std::string& p) { write_file(p, "1\r\n2\r\n"); },
                    StoreOpening::Missing},
        BadFileCase{"damaged_header",
                    [](const std::string& p) { write_file(p, std::string(4096, '\x53')); },
                    StoreOpening::Missing},
        BadFileCase{"foreign_database", make_foreign_database, StoreOpening::Missing},
        BadFileCase{"directory", [](const std::string& p) { std::filesystem::create_directory(p); },
                    StoreOpening::Missing}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// A store from elsewhere may carry code that SQLite would run on the program's writes, or a kept
// list longer than any import: every connection refuses it as damaged and leaves it as it was.
TEST(StoreFromElsewhere, CarryingCodeOrAnOverlongListIsRefusedUnchanged) {
  const std::string list =
      "CREATE TABLE buyer_list(row_index INTEGER PRIMARY KEY, row_no TEXT NOT NULL, buyer_nick "
      "TEXT NOT NULL, buyer_id TEXT NOT NULL, add_result TEXT NOT NULL);"
      "INSERT INTO buyer_list VALUES";
  const struct {
    const char* name;
    std::string sql;
    bool refused;
  } cases[] = {
      {"trigger",
       "CREATE TRIGGER t AFTER INSERT ON buyer_ids BEGIN "
       "INSERT INTO daily_adds VALUES('x', 'y', 1); END;",
       true},
      {"view", "CREATE VIEW v AS SELECT * FROM buyer_ids;", true},
      {"list_past_the_import_limit", list + "(10000000, '1', 'a', '1', '');", true},
      {"list_before_row_zero", list + "(-1, '1', 'a', '1', '');", true},
      {"list_at_the_import_limit", list + "(9999999, '1', 'a', '1', '');", false},
      {"empty_list", list + "(0, '1', 'a', '1', ''); DELETE FROM buyer_list;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    MessageRecorder messages;
    const std::string path = dir.file("data.edb");
    test::make_store_with(path, c.sql);
    const std::string before = file_bytes(path);
    Store store(dir.path());
    EXPECT_EQ(store.open_records(), c.refused ? StoreOpening::Damaged : StoreOpening::Opened);
    store.close_records();
    Store list(dir.path());
    EXPECT_EQ(list.open_file(), !c.refused);
    if (!c.refused) continue;
    EXPECT_EQ(list.list_counts().total, 0);
    store.clear_records();
    EXPECT_TRUE(file_bytes(path) == before) << "the file changed";
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_TRUE(shown(messages).empty()) << "the run tells the user";
  }
}

TEST(StoreFile, MissingFileIsNotCreated) {
  TempFolder dir;
  Store store(dir.path());
  store.open_records();
  EXPECT_FALSE(std::filesystem::exists(dir.file("data.edb")));
}

struct WriteFaultCase {
  const char* name;
  mode_t folder_mode;
  mode_t file_mode;
};

class WriteFault : public testing::TestWithParam<WriteFaultCase> {};

// A store that cannot be written is known when it is opened, not when the run relies on it.
TEST_P(WriteFault, StoreThatCannotBeWrittenDoesNotOpen) {
  TempFolder dir;
  make_empty_store(dir.path());
  ASSERT_EQ(chmod(dir.file("data.edb").c_str(), GetParam().file_mode), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), GetParam().folder_mode), 0);
  const int opening = in_child([&] {
    if (!become_unprivileged()) return 100;
    Store store(dir.path());
    return static_cast<int>(store.open_records());
  });
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(opening, static_cast<int>(StoreOpening::NotWritable));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFault,
                         testing::Values(WriteFaultCase{"read_only_folder", 0555, 0666},
                                         WriteFaultCase{"read_only_file", 0777, 0444}),
                         [](const testing::TestParamInfo<WriteFaultCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StoreFault, DiskFullAtOpeningIsKnownAtOpening) {
  TempFolder dir;
  make_empty_store(dir.path());
  const int opening = in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit no_room{0, 0};
    setrlimit(RLIMIT_FSIZE, &no_room);
    Store store(dir.path());
    return static_cast<int>(store.open_records());
  });
  EXPECT_EQ(opening, static_cast<int>(StoreOpening::NotWritable));
}

TEST(StoreFault, DiskFullingUpFailsTheRemember) {
  TempFolder dir;
  make_empty_store(dir.path());
  const int remembered = in_child([&] {
    Store store(dir.path());
    if (store.open_records() != StoreOpening::Opened) return 1;
    test::FullDisk full(dir.path());
    return static_cast<int>(store.remember(key("1")));
  });
  EXPECT_EQ(remembered, static_cast<int>(StoreRemember::Failed));
}

TEST(StoreFault, DamagedPagesAreKnownAtOpening) {
  TempFolder dir;
  make_empty_store(dir.path());
  fill_store(dir.path(), 5000, "测试旗舰店");
  damage_pages(dir.path());
  Store store(dir.path());
  EXPECT_EQ(store.open_records(), StoreOpening::Damaged);
}

// A lookup that cannot read the store says so: it never reads as "not found".
TEST(StoreFault, PagesDamagedWhileOpenFailTheLookup) {
  TempFolder dir;
  make_empty_store(dir.path());
  fill_store(dir.path(), 5000, "测试旗舰店");
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  damage_pages(dir.path());
  EXPECT_EQ(store.lookup(key("2500")), StoreLookup::Failed);
}

TEST_F(StoreRecords, ClearEmptiesTheRecordsAndClosesThem) {
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  store.remember(key("1"));
  EXPECT_TRUE(store.file_found());
  EXPECT_TRUE(store.clear_records());
  EXPECT_FALSE(store.records_open());
  EXPECT_TRUE(shown(messages).empty());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  EXPECT_EQ(store.lookup(key("1")), StoreLookup::NotFound);
  EXPECT_EQ(store.remember(key("1")), StoreRemember::Kept);
}

TEST(StoreClear, MissingFileHasNothingToEmpty) {
  TempFolder dir;
  MessageRecorder messages;
  Store store(dir.path());
  EXPECT_FALSE(store.file_found());
  EXPECT_TRUE(store.clear_records());
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("data.edb")));
}

TEST_F(StoreRecords, ClearingWhileAnotherThreadUsesTheStoreIsSafe) {
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) {
      const StoreKey buyer = key(std::to_string(i));
      if (store.lookup(buyer) == StoreLookup::NotFound) store.remember(buyer);
    }
  });
  store.clear_records();
  worker.join();
  // The worker went on without the store once it was closed; the file is a sound store.
  EXPECT_FALSE(store.records_open());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  EXPECT_EQ(store.remember(key("x")), StoreRemember::Kept);
}

// A process killed in the middle of its writes leaves a store that opens and holds every ID
// whose remember had returned.
// As a run writes: a member update counted, then the buyer remembered.
TEST_F(StoreRecords, KilledWriterLosesNoRememberedIdOrCountedAdd) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    Store store(dir.path());
    if (store.open_records() != StoreOpening::Opened) _exit(1);
    for (int i = 0;; ++i) {
      if (store.count_add("店", "2026-12-13") != StoreRemember::Kept) _exit(1);
      if (store.remember(key("id" + std::to_string(i))) != StoreRemember::Kept) _exit(1);
      // Reported only once the call has returned.
      if (write(pipe_fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  close(pipe_fds[1]);
  int last = -1;
  int value = 0;
  // The child's reports, until `until` is reported or the deadline has passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto read_reports = [&](int until) {
    while (last < until) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{pipe_fds[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return;
      if (read(pipe_fds[0], &value, sizeof value) != sizeof value) return;
      last = value;
    }
  };
  read_reports(40);
  kill(child, SIGKILL);
  read_reports(INT_MAX);  // what the child wrote before it died; the pipe then ends
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(last, 40);

  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  for (int i = 0; i <= last; ++i)
    EXPECT_EQ(store.lookup(key("id" + std::to_string(i))), StoreLookup::Found) << i;
  EXPECT_GE(store.adds_on("店", "2026-12-13").value_or(0), last + 1);
  sqlite3* db = nullptr;
  sqlite3_open(dir.file("data.edb").c_str(), &db);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

TEST(StoreBuildStep, MakesAnEmptyStoreAndKeepsAnExistingOne) {
  TempFolder dir;
  const std::string command = std::string(QV_MAKE_STORE) + " " + dir.file("data.edb");
  ASSERT_EQ(std::system(command.c_str()), 0);
  {
    Store store(dir.path());
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    EXPECT_EQ(store.lookup(key("1")), StoreLookup::NotFound);
    store.remember(key("1"));
  }
  ASSERT_EQ(std::system(command.c_str()), 0);
  Store store(dir.path());
  ASSERT_EQ(store.open_records(), StoreOpening::Opened);
  EXPECT_EQ(store.lookup(key("1")), StoreLookup::Found);
}

}  // namespace
}  // namespace qv::store
