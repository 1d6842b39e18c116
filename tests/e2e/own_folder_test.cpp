// The journeys never touch the store beside the built program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>

namespace qv::e2e {
namespace {

TEST(OwnFolder, ProgramRunsBesideAStoreOfItsOwn) {
  namespace fs = std::filesystem;
  const fs::path folder = QCoreApplication::applicationDirPath().toStdString();
  EXPECT_NE(fs::canonical(folder), fs::canonical(QV_BUILT_PROGRAM_FOLDER));
  EXPECT_TRUE(fs::is_regular_file(folder / "data.edb"));
}

}  // namespace
}  // namespace qv::e2e
