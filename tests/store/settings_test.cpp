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
