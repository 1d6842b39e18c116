/*
 * Checks clear_store_on_request in three cases: a store file that is present and confirmed,
 * present and cancelled, or absent. Each case builds a temporary folder, can add a store holding
 * one remembered buyer, and queues answers for the message boxes. It then compares the texts shown
 * and checks that the records end up closed. Finally it checks whether the buyer survives, or,
 * with no file at the start, that no data file was created.
 */
#include "app/store_clearing.h"

#include <gtest/gtest.h>

#include "store/store.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using test::shown;
using test::TempFolder;

const std::string kNotFound = "错误|数据库找不到，可能已缺失！";
const std::string kConfirm = "警告|清空数据库将影响软件打标导入去重复功能！您确认要清空？？";
const std::string kCleared = "成功|数据库已清空！";
const store::StoreKey kBuyer{"测试旗舰店", "7", "1"};

struct ClearCase {
  const char* name;
  bool store_file;
  MessageAnswer answer;  // to the confirmation
  std::vector<std::string> messages;
  bool record_kept;
};

class StoreClearing : public testing::TestWithParam<ClearCase> {};

TEST_P(StoreClearing, AsksFirstAndSaysHowItWent) {
  const ClearCase& c = GetParam();
  TempFolder dir;
  if (c.store_file) test::make_empty_store(dir.path());
  store::Store store(dir.path());
  if (c.store_file) {
    ASSERT_EQ(store.open_records(), store::StoreOpening::Opened);
    ASSERT_EQ(store.remember(kBuyer), store::StoreRemember::Kept);
  }
  test::MessageRecorder messages;
  // With no store file, a notice appears before the confirmation, so its answer must be queued
  // first or the confirmation would take it.
  if (!c.store_file) messages.answer_next(MessageAnswer::Ok);  // the missing-file notice
  messages.answer_next(c.answer);                              // the confirmation

  clear_store_on_request(store);

  EXPECT_EQ(shown(messages), c.messages);
  // Closed whatever the answer: a run under way goes on without the store.
  EXPECT_FALSE(store.records_open());
  if (c.store_file) {
    ASSERT_EQ(store.open_records(), store::StoreOpening::Opened);
    EXPECT_EQ(store.lookup(kBuyer) == store::StoreLookup::Found, c.record_kept);
  } else {
    // Even a confirmed clear of a store that never had a file leaves no data file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("data.edb")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreClearing,
    testing::Values(
        ClearCase{"confirmed", true, MessageAnswer::Ok, {kConfirm, kCleared}, false},
        ClearCase{"cancelled", true, MessageAnswer::Cancel, {kConfirm}, true},
        ClearCase{
            "file_missing", false, MessageAnswer::Ok, {kNotFound, kConfirm, kCleared}, false}),
    [](const testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
