#include <gtest/gtest.h>

#include <fstream>

#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv::store {
namespace {

// A setting holds across restarts, and the last write wins.
TEST(StoreSettings, KeptInTheStoreAcrossRestarts) {
  test::TempFolder folder;
  test::make_empty_store(folder.path());
  {
    Store store(folder.path());
    EXPECT_EQ(store.setting(kPaceSetting), std::nullopt);
    EXPECT_TRUE(store.set_setting(kPaceSetting, 5));
    EXPECT_TRUE(store.set_setting(kPaceSetting, 12));
  }
  Store restarted(folder.path());
  EXPECT_EQ(restarted.setting(kPaceSetting), 12);
}

// The columns chosen for a header hold across restarts, per header; the last choice wins.
TEST(StoreSettings, ColumnChoicesKeptPerHeader) {
  test::TempFolder folder;
  test::make_empty_store(folder.path());
  const std::string order_export = "订单编号\t买家会员名\t买家ID";
  {
    Store store(folder.path());
    EXPECT_EQ(store.column_choice(order_export), std::nullopt);
    EXPECT_TRUE(store.set_column_choice(order_export, {2, kNoColumn}));
    EXPECT_TRUE(store.set_column_choice(order_export, {1, 2}));
    EXPECT_TRUE(store.set_column_choice("nick", {0, kNoColumn}));
  }
  Store restarted(folder.path());
  EXPECT_EQ(restarted.column_choice(order_export), (ColumnChoice{1, 2}));
  EXPECT_EQ(restarted.column_choice("nick"), (ColumnChoice{0, kNoColumn}));
  EXPECT_EQ(restarted.column_choice("订单编号\t买家会员名"), std::nullopt);
}

// A file that is not a store is neither read nor changed.
TEST(StoreSettings, NothingWithoutAStore) {
  test::TempFolder folder;
  const std::string other = folder.file("data.edb");
  std::ofstream(other, std::ios::binary) << "not a store";
  Store store(folder.path());
  EXPECT_FALSE(store.set_setting(kPaceSetting, 5));
  EXPECT_EQ(store.setting(kPaceSetting), std::nullopt);
  EXPECT_EQ(test::file_bytes(other), "not a store");
  test::TempFolder empty;
  EXPECT_FALSE(Store(empty.path()).set_setting(kPaceSetting, 5));
}

}  // namespace
}  // namespace qv::store
