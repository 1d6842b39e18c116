#include "run/store_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "run_test_support.h"
#include "support/temp_folder.h"

namespace qv::run {
namespace {

// A setting holds across the connections that read and write it, and the last write wins.
TEST(StoreSettings, KeptInTheStoreAcrossConnections) {
  test::TempFolder folder;
  testing_support::make_empty_store(folder.path());
  const std::string store = folder.file("data.edb");
  EXPECT_EQ(read_setting(store, kPaceSetting), std::nullopt);
  EXPECT_TRUE(write_setting(store, kPaceSetting, 5));
  EXPECT_TRUE(write_setting(store, kPaceSetting, 12));
  EXPECT_EQ(read_setting(store, kPaceSetting), 12);
}

// A file that is not a store is neither read nor changed.
TEST(StoreSettings, NothingWithoutAStore) {
  test::TempFolder folder;
  const std::string other = folder.file("data.edb");
  std::ofstream(other, std::ios::binary) << "not a store";
  EXPECT_FALSE(write_setting(other, kPaceSetting, 5));
  EXPECT_EQ(read_setting(other, kPaceSetting), std::nullopt);
  EXPECT_EQ(testing_support::file_bytes(other), "not a store");
  EXPECT_FALSE(write_setting(folder.file("missing.edb"), kPaceSetting, 5));
}

}  // namespace
}  // namespace qv::run
