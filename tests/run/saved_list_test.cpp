/*
 * Covers SavedList, which keeps the loaded buyer rows and each row's result in the store file, so
 * a new SavedList opened on the same folder sees them again. open() must succeed first; until
 * then, and on a file that is not a store, every keep call does nothing and the file's bytes stay
 * unchanged. keep_result_on writes a row's result through the connection DedupStore hands to its
 * remember callback, so the result and the remembered buyer commit together.
 */
#include "run/saved_list.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "run/dedup_store.h"
#include "run_test_support.h"
#include "support/buyer_rows_of.h"
#include "support/temp_folder.h"

namespace qv::run {
namespace {

using buyers::BuyerRow;
using test::compact_rows;
using test::plain_rows;
using test::TempFolder;
using testing_support::damage_pages;
using testing_support::file_bytes;
using testing_support::fill_store;
using testing_support::make_empty_store;

std::vector<BuyerRow> three_rows() {
  // The rows differ in which fields are empty, so empty fields are checked as well.
  return {{"1", "甲", "101", ""}, {"2", "乙", "", ""}, {"3", "", "103", ""}};
}

class KeptList : public testing::Test {
 protected:
  void SetUp() override {
    make_empty_store(dir.path());
    // An ASSERT in SetUp ends the test before its body runs if the list cannot be opened.
    ASSERT_TRUE(list.open());
  }

  // The list as a program started afresh finds it.
  std::vector<BuyerRow> rows_after_restart() {
    // A second SavedList on the same folder shares nothing in memory with list, so it sees only
    // what reached the file.
    SavedList reopened(dir.path());
    EXPECT_TRUE(reopened.open());
    return plain_rows(reopened.rows());
  }

  TempFolder dir;
  // Declared after dir because it is built from dir's path.
  SavedList list{dir.path()};
};

TEST_F(KeptList, ListAndResultsOutliveTheProgram) {
  list.keep_list(compact_rows(three_rows()));
  // Results are set by row index; counts then give 3 rows, 2 handled, 1 success and 1 failure.
  list.keep_result(0, "添加成功");
  list.keep_result(1, "添加失败");
  std::vector<BuyerRow> expected = three_rows();
  expected[0].add_result = "添加成功";
  expected[1].add_result = "添加失败";
  EXPECT_EQ(rows_after_restart(), expected);
  const SavedListCounts counts = list.counts();
  EXPECT_EQ(counts.total, 3);
  EXPECT_EQ(counts.handled, 2);
  EXPECT_EQ(counts.successes, 1);
  EXPECT_EQ(counts.failures, 1);
}

TEST_F(KeptList, ExactBytesComeBack) {
  const std::vector<BuyerRow> rows = {
      {"1", "a b\tc", "'; DROP TABLE buyer_list; --", ""},
      {"2", std::string("x\0y", 3), "\xff\xfe", "已是会员，跳过添加！"}};
  list.keep_list(compact_rows(rows));
  EXPECT_EQ(rows_after_restart(), rows);
}

TEST_F(KeptList, NewListReplacesTheOldAndForgettingEmptiesIt) {
  list.keep_list(compact_rows(three_rows()));
  list.keep_result(2, "添加成功");
  const std::vector<BuyerRow> second = {{"1", "丙", "301", ""}};
  // The new list replaces the old one, so the result set on old row 2 does not carry over.
  list.keep_list(compact_rows(second));
  EXPECT_EQ(rows_after_restart(), second);
  list.forget_list();
  EXPECT_TRUE(rows_after_restart().empty());
  EXPECT_EQ(list.counts().total, 0);
}

TEST_F(KeptList, ResultOfARowThatIsGoneChangesNothing) {
  list.keep_list(compact_rows(three_rows()));
  // Index 3 is past the three rows, and after forget_list index 0 is too; neither call makes a row
  // appear.
  list.keep_result(3, "添加成功");
  list.forget_list();
  list.keep_result(0, "添加成功");
  EXPECT_TRUE(rows_after_restart().empty());
}

// The confirmed buyer and its row's result reach the disk in one transaction.
TEST_F(KeptList, ResultSharesTheRemembersTransaction) {
  list.keep_list(compact_rows(three_rows()));
  DedupStore store(dir.path());
  ASSERT_EQ(open_store(store), StoreOpening::Opened);
  bool listed = false;
  // The callback gets the store's own connection; keep_result_on returns true once row 0 holds the
  // result, inside the remember's transaction.
  EXPECT_EQ(store_remember(store, {"店", "7", "101"},
                           [&](sqlite3* db) { listed = list.keep_result_on(db, 0, "添加成功"); }),
            StoreRemember::Kept);
  EXPECT_TRUE(listed);
  close_store(store);
  EXPECT_EQ(rows_after_restart()[0].add_result, "添加成功");
  // Reopened after close_store, so the lookup reads the buyer from disk.
  ASSERT_EQ(open_store(store), StoreOpening::Opened);
  EXPECT_EQ(store_lookup(store, {"店", "7", "101"}), StoreLookup::Found);
}

TEST_F(KeptList, ListNotYetOpenedKeepsNothing) {
  SavedList closed(dir.path());
  closed.keep_list(compact_rows(three_rows()));
  closed.keep_result(0, "添加成功");
  EXPECT_EQ(closed.counts().total, 0);
  EXPECT_TRUE(closed.rows().empty());
  EXPECT_TRUE(rows_after_restart().empty());
}

// The store's remember goes on when the store has no list table (no list was ever kept).
TEST(KeptListStore, RememberWithoutAListStillKeepsTheBuyer) {
  TempFolder dir;
  make_empty_store(dir.path());
  SavedList never_opened(dir.path());
  DedupStore store(dir.path());
  ASSERT_EQ(open_store(store), StoreOpening::Opened);
  // With no list table, keep_result_on reports false, but the remember still returns Kept and the
  // buyer is found.
  EXPECT_EQ(store_remember(
                store, {"店", "7", "5"},
                [&](sqlite3* db) { EXPECT_FALSE(never_opened.keep_result_on(db, 0, "添加成功")); }),
            StoreRemember::Kept);
  EXPECT_EQ(store_lookup(store, {"店", "7", "5"}), StoreLookup::Found);
}

struct NotAStoreCase {
  const char* name;
  // Writes the file under test; null means the file is left missing.
  void (*make)(const std::string& path);
};

class NotAStore : public testing::TestWithParam<NotAStoreCase> {};

// A file that is not a store keeps no list and is left exactly as it was.
TEST_P(NotAStore, KeepsNothingAndChangesNothing) {
  TempFolder dir;
  const std::string path = dir.file("data.edb");
  if (GetParam().make) GetParam().make(path);
  const std::string before = file_bytes(path);
  SavedList list(dir.path());
  EXPECT_FALSE(list.open());
  list.keep_list(compact_rows(three_rows()));
  list.keep_result(0, "添加成功");
  list.forget_list();
  EXPECT_TRUE(list.rows().empty());
  EXPECT_EQ(file_bytes(path), before);
  // The list must not create a missing file.
  EXPECT_EQ(std::filesystem::exists(path), GetParam().make != nullptr);
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Four files that are not stores: none at all, plain text, a 4096-byte file of one repeated byte,
// and a database with another buyer_list shape; each case's name becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotAStore,
    testing::Values(
        NotAStoreCase{"missing", nullptr},
        NotAStoreCase{"text_file", [](const std::string& p) { write_file(p, "1\r\n2\r\n"); }},
        NotAStoreCase{"damaged_header",
                      [](const std::string& p) { write_file(p, std::string(4096, '\x53')); }},
        NotAStoreCase{"foreign_database",
                      [](const std::string& p) {
                        sqlite3* db = nullptr;
                        sqlite3_open(p.c_str(), &db);
                        sqlite3_exec(db, "CREATE TABLE buyer_list(x); CREATE TABLE t(y)", nullptr,
                                     nullptr, nullptr);
                        sqlite3_close(db);
                      }}),
    [](const testing::TestParamInfo<NotAStoreCase>& info) { return std::string(info.param.name); });

TEST(KeptListStore, DamagedStoreKeepsNoList) {
  TempFolder dir;
  make_empty_store(dir.path());
  // Fills the store with 5000 records before damaging its pages, so open() meets a damaged store.
  fill_store(dir.path(), 5000, "测试旗舰店");
  damage_pages(dir.path());
  SavedList list(dir.path());
  EXPECT_FALSE(list.open());
}

}  // namespace
}  // namespace qv::run
