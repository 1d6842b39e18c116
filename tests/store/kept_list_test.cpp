/*
 * Tests the buyer list that a Store keeps in the store file of a folder. Rows are written with
 * keep_list, and results are set per row with keep_result or together with remember. Everything is
 * read back through a second Store to show it survives a restart. Files that are missing, not a
 * store or damaged make open_file fail; every list call on such a Store then does nothing and
 * leaves the file untouched.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::store {
namespace {

using test::damage_pages;
using test::file_bytes;
using test::fill_store;
using test::make_empty_store;
using test::TempFolder;
using test::write_file;

struct Row {
  std::string buyer_nick;
  std::string buyer_id;
  std::string add_result;
  bool operator==(const Row& other) const {
    return buyer_nick == other.buyer_nick && buyer_id == other.buyer_id &&
           add_result == other.add_result;
  }
};

// Rows with a nick and an id, a nick only, and an id only; none has a result yet.
std::vector<Row> three_rows() { return {{"甲", "101", ""}, {"乙", "", ""}, {"", "103", ""}}; }

void keep(Store& store, const std::vector<Row>& rows) {
  // keep_list is given the count and a callback that builds row i on request.
  store.keep_list(rows.size(), [&](std::size_t i) {
    return ListRow{rows[i].buyer_nick, rows[i].buyer_id, rows[i].add_result};
  });
}

std::vector<Row> kept_rows(Store& store) {
  std::vector<Row> rows;
  store.read_list([&](const ListRow& row) {
    rows.push_back(
        {std::string(row.buyer_nick), std::string(row.buyer_id), std::string(row.add_result)});
  });
  return rows;
}

class KeptList : public testing::Test {
 protected:
  void SetUp() override {
    // open_file must succeed because make_empty_store has just created the store.
    make_empty_store(dir.path());
    ASSERT_TRUE(list.open_file());
  }

  // The list as a program started afresh finds it.
  std::vector<Row> rows_after_restart() {
    Store reopened(dir.path());
    EXPECT_TRUE(reopened.open_file());
    return kept_rows(reopened);
  }

  TempFolder dir;
  // Declared after dir, so dir is already constructed when its path is passed here.
  Store list{dir.path()};
};

TEST_F(KeptList, ListAndResultsOutliveTheProgram) {
  keep(list, three_rows());
  list.keep_result({0, "添加成功"});
  list.keep_result({1, "添加失败"});
  std::vector<Row> expected = three_rows();
  expected[0].add_result = "添加成功";
  expected[1].add_result = "添加失败";
  EXPECT_EQ(rows_after_restart(), expected);
  // The counts follow the results: three rows, two with a result, one of each outcome text.
  const ListCounts counts = list.list_counts();
  EXPECT_EQ(counts.total, 3);
  EXPECT_EQ(counts.handled, 2);
  EXPECT_EQ(counts.successes, 1);
  EXPECT_EQ(counts.failures, 1);
}

TEST_F(KeptList, ExactBytesComeBack) {
  const std::vector<Row> rows = {{"a b\tc", "'; DROP TABLE buyer_list; --", ""},
                                 {std::string("x\0y", 3), "\xff\xfe", "已是会员，跳过添加！"}};
  // An embedded NUL, a tab, SQL-looking text and bytes that are not valid UTF-8 must all come back
  // byte for byte.
  keep(list, rows);
  EXPECT_EQ(rows_after_restart(), rows);
}

TEST_F(KeptList, NewListReplacesTheOldAndForgettingEmptiesIt) {
  keep(list, three_rows());
  list.keep_result({2, "添加成功"});
  const std::vector<Row> second = {{"丙", "301", ""}};
  // Keeping a new list drops the old rows along with the result of row 2.
  keep(list, second);
  EXPECT_EQ(rows_after_restart(), second);
  list.forget_list();
  EXPECT_TRUE(rows_after_restart().empty());
  EXPECT_EQ(list.list_counts().total, 0);
}

TEST_F(KeptList, ResultOfARowThatIsGoneChangesNothing) {
  keep(list, three_rows());
  // Index 3 is past the three rows, and after forget_list index 0 no longer exists; neither result
  // creates a row.
  list.keep_result({3, "添加成功"});
  list.forget_list();
  list.keep_result({0, "添加成功"});
  EXPECT_TRUE(rows_after_restart().empty());
}

// The confirmed buyer and its row's result reach the disk in one transaction; with the records
// closed (cleared during a run) the result is kept alone.
TEST_F(KeptList, ResultSharesTheRemembersTransaction) {
  keep(list, three_rows());
  ASSERT_EQ(list.open_records(), StoreOpening::Opened);
  EXPECT_EQ(list.remember({"店", "7", "101"}, ListResult{0, "添加成功"}), StoreRemember::Kept);
  list.close_records();
  // With the records closed the buyer is skipped, yet row 1's result is still written, as the
  // expected rows show.
  EXPECT_EQ(list.remember({"店", "7", "102"}, ListResult{1, "添加成功"}), StoreRemember::Skipped);
  std::vector<Row> expected = three_rows();
  expected[0].add_result = "添加成功";
  expected[1].add_result = "添加成功";
  EXPECT_EQ(rows_after_restart(), expected);
  ASSERT_EQ(list.open_records(), StoreOpening::Opened);
  EXPECT_EQ(list.lookup({"店", "7", "101"}), StoreLookup::Found);
  EXPECT_EQ(list.lookup({"店", "7", "102"}), StoreLookup::NotFound);
}

// A store made before the list was kept gets the list's table when it is opened.
TEST(KeptListStore, StoreWithoutAListTableKeepsOne) {
  TempFolder dir;
  make_empty_store(dir.path());
  {
    Store store(dir.path());
    ASSERT_EQ(store.open_records(), StoreOpening::Opened);
    EXPECT_EQ(store.remember({"店", "7", "5"}, ListResult{0, "添加成功"}), StoreRemember::Kept);
    EXPECT_EQ(store.lookup({"店", "7", "5"}), StoreLookup::Found);
    keep(store, three_rows());
  }
  Store reopened(dir.path());
  EXPECT_EQ(kept_rows(reopened), three_rows());
}

struct NotAStoreCase {
  const char* name;
  void (*make)(const std::string& path);
};

class NotAStore : public testing::TestWithParam<NotAStoreCase> {};

// A file that is not a store keeps no list and is left exactly as it was.
TEST_P(NotAStore, KeepsNothingAndChangesNothing) {
  TempFolder dir;
  const std::string path = dir.file("data.edb");
  // A null make leaves no file at all; the missing case then also checks that no file gets
  // created.
  if (GetParam().make) GetParam().make(path);
  const std::string before = file_bytes(path);
  Store list(dir.path());
  EXPECT_FALSE(list.open_file());
  keep(list, three_rows());
  list.keep_result({0, "添加成功"});
  list.forget_list();
  EXPECT_TRUE(kept_rows(list).empty());
  EXPECT_EQ(file_bytes(path), before);
  EXPECT_EQ(std::filesystem::exists(path), GetParam().make != nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotAStore,
    testing::Values(
        NotAStoreCase{"missing", nullptr},
        NotAStoreCase{"text_file", [](const std::string& p) { write_file(p, "1\r\n2\r\n"); }},
        NotAStoreCase{"damaged_header",
                      [](const std::string& p) { write_file(p, std::string(4096, '\x53')); }},
        NotAStoreCase{"foreign_database",
                      [](const std::string& p) {
                        // A database that has a buyer_list table is still refused when it is not a
                        // store.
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
  // A store with 5000 records is damaged, after which open_file must refuse it.
  fill_store(dir.path(), 5000, "测试旗舰店");
  damage_pages(dir.path());
  Store list(dir.path());
  EXPECT_FALSE(list.open_file());
}

}  // namespace
}  // namespace qv::store
