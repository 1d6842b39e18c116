/*
 * Exercises DedupStore, a set of IDs kept in the file data.edb inside a folder. open_store,
 * store_remember and store_contains work only while the store is open, and close_store and
 * clear_store both close it. A missing or unusable file shows one message and leaves the store
 * closed. Other tests check that IDs outlive the process, even one killed mid-write, and that the
 * build tool makes an empty store without wiping an existing one.
 */
#include "run/dedup_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "run_test_support.h"
#include "support/temp_folder.h"

namespace qv::run {
namespace {

using test::MessageRecorder;
using test::TempFolder;
using testing_support::make_empty_store;
using testing_support::shown;

// The message the store shows once when its file is missing or unusable.
const std::string kMissingStore = "数据库缺失|导入去重复数据库缺失！将影响导入去重复功能！";

class Store : public testing::Test {
 protected:
  // Each fixture test starts from an empty store in its own temporary folder, and the recorder
  // catches any message shown.
  void SetUp() override { make_empty_store(dir.path()); }
  TempFolder dir;
  MessageRecorder messages;
};

TEST_F(Store, KeysAreExactBytesAndNeverEmpty) {
  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  for (const std::string id : {"12", "abc", "a&b=c d", "买家１", "\xff\xfe"})
    EXPECT_TRUE(store_remember(store, id)) << id;
  for (const std::string id : {"12", "abc", "a&b=c d", "买家１", "\xff\xfe"})
    EXPECT_TRUE(store_contains(store, id)) << id;
  // Lookups match whole byte strings. A prefix, a longer ID, another case, a trailing space, an
  // ASCII digit in place of a full-width one, or one byte of two are all misses.
  for (const std::string id : {"123", "1", "ABC", "abc ", "买家1", "\xff"})
    EXPECT_FALSE(store_contains(store, id)) << id;
  // The empty ID is refused and never found.
  EXPECT_FALSE(store_remember(store, ""));
  EXPECT_FALSE(store_contains(store, ""));
  EXPECT_TRUE(shown(messages).empty());
}

TEST_F(Store, RecordsOutliveTheProgram) {
  {
    DedupStore store(dir.path());
    ASSERT_TRUE(open_store(store));
    store_remember(store, "1");
    store_remember(store, "1");  // kept once
  }
  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  EXPECT_TRUE(store_contains(store, "1"));
}

TEST_F(Store, ClosedStoreNeitherFindsNorRemembers) {
  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  store_remember(store, "1");
  close_store(store);
  EXPECT_FALSE(store_is_open(store));
  EXPECT_FALSE(store_contains(store, "1"));
  EXPECT_FALSE(store_remember(store, "2"));
  ASSERT_TRUE(open_store(store));
  // The remember made while closed wrote nothing.
  EXPECT_FALSE(store_contains(store, "2"));
}

struct BadStoreCase {
  const char* name;
  void (*make)(const std::string& path);
};

class BadStore : public testing::TestWithParam<BadStoreCase> {};

TEST_P(BadStore, ShowsTheMissingStoreMessageOnce) {
  TempFolder dir;
  MessageRecorder messages;
  GetParam().make(dir.file("data.edb"));
  DedupStore store(dir.path());
  EXPECT_FALSE(open_store(store));
  EXPECT_FALSE(store_is_open(store));
  EXPECT_FALSE(store_remember(store, "1"));
  EXPECT_EQ(shown(messages), std::vector<std::string>{kMissingStore});
  // store_file_found stays false even where a file exists, so it reports a usable store, not just
  // a file.
  EXPECT_FALSE(store_file_found(store));
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each case leaves something at the store's path that is not a usable store: nothing, an empty
// file, text, a page of one repeated byte, an SQLite database with another table, or a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStore,
    testing::Values(
        BadStoreCase{"missing", [](const std::string&) {}},
        BadStoreCase{"empty_file", [](const std::string& p) { write_file(p, ""); }},
        BadStoreCase{"text_file", [](const std::string& p) { write_file(p, "1\r\n2\r\n"); }},
        BadStoreCase{"damaged_header",
                     [](const std::string& p) { write_file(p, std::string(4096, '\x53')); }},
        BadStoreCase{"other_database",
                     [](const std::string& p) {
                       sqlite3* db = nullptr;
                       sqlite3_open(p.c_str(), &db);
                       sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
                       sqlite3_close(db);
                     }},
        BadStoreCase{"directory",
                     [](const std::string& p) { std::filesystem::create_directory(p); }}),
    [](const testing::TestParamInfo<BadStoreCase>& info) { return std::string(info.param.name); });

TEST(StoreFile, MissingFileIsNotCreated) {
  TempFolder dir;
  MessageRecorder messages;
  DedupStore store(dir.path());
  open_store(store);
  // Opening does not create the file, so the store stays missing.
  EXPECT_FALSE(std::filesystem::exists(dir.file("data.edb")));
}

TEST_F(Store, ClearEmptiesTheTableAndClosesTheStore) {
  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  store_remember(store, "1");
  EXPECT_TRUE(store_file_found(store));
  EXPECT_TRUE(clear_store(store));
  EXPECT_FALSE(store_is_open(store));
  EXPECT_TRUE(shown(messages).empty());
  ASSERT_TRUE(open_store(store));
  EXPECT_FALSE(store_contains(store, "1"));
  EXPECT_TRUE(store_remember(store, "1"));
}

TEST(StoreClear, MissingFileHasNothingToEmpty) {
  TempFolder dir;
  MessageRecorder messages;
  DedupStore store(dir.path());
  EXPECT_FALSE(store_file_found(store));
  // Clearing a missing store succeeds quietly and still leaves no file.
  EXPECT_TRUE(clear_store(store));
  EXPECT_TRUE(shown(messages).empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("data.edb")));
}

TEST_F(Store, ClearingWhileAnotherThreadUsesTheStoreIsSafe) {
  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) {
      const std::string id = std::to_string(i);
      if (!store_contains(store, id)) store_remember(store, id);
    }
    done = true;
  });
  // The clear races the worker's lookups and writes; which of the 300 IDs got in is not checked.
  clear_store(store);
  worker.join();
  // The worker went on without the store once it was closed; the file is a sound store.
  EXPECT_FALSE(store_is_open(store));
  ASSERT_TRUE(open_store(store));
  EXPECT_TRUE(store_remember(store, "x"));
}

// A process killed in the middle of its writes leaves a store that opens and holds every ID
// whose store_remember had returned.
TEST_F(Store, KilledWriterLosesNoRememberedId) {
  int pipe_fds[2];
  // The child reports each index down the pipe, so the parent knows which remembers returned
  // before the kill.
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    DedupStore store(dir.path());
    if (!open_store(store)) _exit(1);
    for (int i = 0;; ++i) {
      if (!store_remember(store, "id" + std::to_string(i))) _exit(1);
      // Reported only once the call has returned.
      if (write(pipe_fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  // The parent must drop its write end, or the reads after the kill would never reach end of file.
  close(pipe_fds[1]);
  int last = -1;
  int value = 0;
  while (last < 40 && read(pipe_fds[0], &value, sizeof value) == sizeof value) last = value;
  kill(child, SIGKILL);
  while (read(pipe_fds[0], &value, sizeof value) == sizeof value) last = value;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(last, 40);

  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  // Every reported ID must be there, and SQLite's own integrity check must answer ok.
  for (int i = 0; i <= last; ++i) EXPECT_TRUE(store_contains(store, "id" + std::to_string(i))) << i;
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
  MessageRecorder messages;
  // QV_MAKE_STORE names the build tool, which makes the store file given as its argument.
  const std::string command = std::string(QV_MAKE_STORE) + " " + dir.file("data.edb");
  ASSERT_EQ(std::system(command.c_str()), 0);
  {
    DedupStore store(dir.path());
    ASSERT_TRUE(open_store(store));
    EXPECT_FALSE(store_contains(store, "1"));
    store_remember(store, "1");
  }
  // A second run on an existing store keeps its IDs.
  ASSERT_EQ(std::system(command.c_str()), 0);
  DedupStore store(dir.path());
  ASSERT_TRUE(open_store(store));
  EXPECT_TRUE(store_contains(store, "1"));
  EXPECT_TRUE(shown(messages).empty());
}

}  // namespace
}  // namespace qv::run
