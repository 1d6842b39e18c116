// One program per store: a later start shows the first one's window and ends.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "support/temp_folder.h"

namespace qv {
namespace {

// first() tells whether this object holds the store's path. A later object for the same path gets
// false, and ask_first_to_show makes the holder emit show_requested, which the spy waits up to ten
// seconds to see.
TEST(SingleInstance, LaterStartOfTheSameStoreAsksTheFirstToShowItsWindow) {
  const test::TempFolder store;
  SingleInstance first(QString::fromStdString(store.path()));
  ASSERT_TRUE(first.first());
  QSignalSpy shown(&first, &SingleInstance::show_requested);

  SingleInstance later(QString::fromStdString(store.path()));
  EXPECT_FALSE(later.first());
  EXPECT_TRUE(later.ask_first_to_show());
  EXPECT_TRUE(shown.wait(10000));
}

// Destroying the holder releases the path, so a new object for the same path becomes first again.
TEST(SingleInstance, StoreIsFreeAgainOnceTheFirstHasEnded) {
  const test::TempFolder store;
  auto first = std::make_unique<SingleInstance>(QString::fromStdString(store.path()));
  ASSERT_TRUE(first->first());
  first.reset();
  SingleInstance next(QString::fromStdString(store.path()));
  EXPECT_TRUE(next.first());
}

// Holding is per path, so objects for two different folders both report first.
TEST(SingleInstance, ProgramsOfOtherStoresRunSideBySide) {
  const test::TempFolder one;
  const test::TempFolder other;
  SingleInstance first(QString::fromStdString(one.path()));
  SingleInstance second(QString::fromStdString(other.path()));
  EXPECT_TRUE(first.first());
  EXPECT_TRUE(second.first());
}

}  // namespace
}  // namespace qv
