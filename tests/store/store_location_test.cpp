// Which data.edb the program uses, and the user's own store made on first start.
#include "store/store_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::store {
namespace {

using test::file_bytes;
using test::mode_of;
using test::TempFolder;

TEST(StoreFolder, IsTheOwnFolderWithAStoreOtherwiseTheUsersDataFolder) {
  const struct {
    const char* name;
    bool own_store;
    mode_t own_mode;
    const char* data_home;
    const char* home;
    const char* expected;  // "<own>" stands for the own folder
  } cases[] = {
      {"own_folder_with_store", true, 0755, "/data", "/home/seller", "<own>"},
      {"own_store_wins_over_data_home", true, 0755, nullptr, "/home/seller", "<own>"},
      {"own_folder_without_store", false, 0755, "/data", "/home/seller", "/data/quorvane"},
      {"unwritable_own_folder", false, 0555, "/data", "/home/seller", "/data/quorvane"},
      {"data_home_unset", false, 0755, nullptr, "/home/seller",
       "/home/seller/.local/share/quorvane"},
      {"data_home_empty", false, 0755, "", "/home/seller", "/home/seller/.local/share/quorvane"},
      {"data_home_relative", false, 0755, "data", "/home/seller",
       "/home/seller/.local/share/quorvane"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder own;
    if (c.own_store) test::make_empty_store(own.path());
    ASSERT_EQ(chmod(own.path().c_str(), c.own_mode), 0);
    const std::string expected = c.expected == std::string("<own>") ? own.path() : c.expected;
    EXPECT_EQ(store_folder(own.path(), c.data_home, c.home), expected);
    chmod(own.path().c_str(), 0700);
  }
}

class ProvidedStore : public testing::Test {
 protected:
  ProvidedStore() { test::make_empty_store(shipped.path()); }

  const TempFolder shipped;
  const TempFolder data;
  const std::string empty_store = shipped.file("data.edb");
};

TEST_F(ProvidedStore, IsACopyOfTheShippedOneInNewPrivateFolders) {
  const test::Umask everyone_may_read(0);
  ASSERT_EQ(chmod(data.path().c_str(), 0755), 0);
  const std::string folder = data.file("share/quorvane");
  ASSERT_TRUE(provide_store(folder, empty_store));
  EXPECT_EQ(file_bytes(folder + "/data.edb"), file_bytes(empty_store));
  EXPECT_EQ(mode_of(folder + "/data.edb"), 0600u);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(data.file("share")), 0700u);
  EXPECT_EQ(mode_of(data.path()), 0755u) << "an existing folder keeps its mode";
}

TEST_F(ProvidedStore, NeverReplacesTheUsersStore) {
  test::write_file(data.file("data.edb"), "the seller's buyers");
  ASSERT_TRUE(provide_store(data.path(), empty_store));
  EXPECT_EQ(file_bytes(data.file("data.edb")), "the seller's buyers");
}

TEST_F(ProvidedStore, FailsWithoutTheShippedStoreAndLeavesNothing) {
  EXPECT_FALSE(provide_store(data.path(), shipped.file("missing.edb")));
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

TEST_F(ProvidedStore, FailsWhereTheFolderCannotBeMade) {
  test::write_file(data.file("file"), "");
  EXPECT_FALSE(provide_store(data.file("file/quorvane"), empty_store));
}

}  // namespace
}  // namespace qv::store
