// The built program started as the desktop starts it, from an installed layout or beside a store
// of its own, against the fake marketplace's update files: where its store is, and one program
// per store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/single_instance.h"
#include "support/fake_shop.h"
#include "support/store_files.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr int kDeadlineMs = 30000;

class ProgramStart : public testing::Test {
 protected:
  ~ProgramStart() override {
    for (auto& program : started) {
      program->kill();
      program->waitForFinished(kDeadlineMs);
    }
  }

  // The program in <root>/usr/bin, the empty store in <root>/usr/share/quorvane, as installed.
  std::string install() {
    fs::create_directories(root.file("usr/share/quorvane"));
    test::make_empty_store(root.file("usr/share/quorvane"));
    return place_program(root.file("usr/bin"));
  }

  // The program in its own folder beside an empty store, as built.
  std::string beside_store(const std::string& folder) {
    const std::string program = place_program(folder);
    test::make_empty_store(folder);
    return program;
  }

  std::string place_program(const std::string& folder) {
    fs::create_directories(folder);
    const std::string program = folder + "/quorvane";
    std::error_code error;
    fs::create_hard_link(QV_PROGRAM, program, error);
    if (error) fs::copy_file(QV_PROGRAM, program);
    return program;
  }

  QProcess& start(const std::string& program) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(root.file("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(data_home()));
    environment.insert(QStringLiteral("XDG_STATE_HOME"),
                       QString::fromStdString(root.file("state")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(root.file("config")));
    // No keyring and no notifications: no desktop services of the machine are touched.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/quorvane-no-bus"));
    environment.insert(QStringLiteral("QUORVANE_HOST_MAP"),
                       QString::fromStdString(shop.server().host_map_text()));
    auto& process = *started.emplace_back(std::make_unique<QProcess>());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(root.path()));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(
        QString::fromStdString(root.file("program-" + std::to_string(started.size()) + ".err")));
    process.setProgram(QString::fromStdString(program));
    process.start();
    EXPECT_TRUE(process.waitForStarted(kDeadlineMs));
    return process;
  }

  std::string data_home() const { return root.file("data"); }
  std::string run_log() const { return test::file_bytes(root.file("state/quorvane/run.log")); }
  // Whether the run log's first line names the store in the folder, as a program writes it once
  // its window is up (behind the line's time, "2026-12-13 14:02:03 ").
  bool first_line_names_store(const std::string& folder) const {
    const std::string log = run_log();
    const std::string line = log.substr(0, log.find_first_of("\r\n"));
    return line.size() > 20 && line.substr(20) == "导入去重复数据库：" + folder + "/data.edb";
  }

  static bool exits_with_zero(QProcess& process) {
    const bool ended =
        process.state() == QProcess::NotRunning || process.waitForFinished(kDeadlineMs);
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  }

  test::TempFolder root;
  test::FakeShop shop;
  std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(ProgramStart, InstalledProgramMakesTheUsersOwnStoreAndNamesItInTheRunLog) {
  const std::string program = install();
  QProcess& first = start(program);
  const std::string folder = data_home() + "/quorvane";
  ASSERT_TRUE(QTest::qWaitFor([&] { return first_line_names_store(folder); }, kDeadlineMs))
      << run_log();
  EXPECT_EQ(test::mode_of(folder), 0700u);
  EXPECT_EQ(test::mode_of(folder + "/data.edb"), 0600u);
  EXPECT_EQ(test::file_bytes(folder + "/data.edb").substr(0, 15), "SQLite format 3");
  EXPECT_FALSE(fs::exists(root.file("usr/bin/data.edb")));

  QProcess& second = start(program);
  EXPECT_TRUE(exits_with_zero(second));
  EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramStart, StartWhileTheStoreIsHeldShowsTheHoldersWindowAndNeverOpensTheStore) {
  const std::string folder = root.file("program");
  const std::string program = beside_store(folder);
  SingleInstance holder(QString::fromStdString(folder));
  ASSERT_TRUE(holder.first());
  QSignalSpy shown(&holder, &SingleInstance::show_requested);

  QProcess& later = start(program);
  EXPECT_TRUE(shown.wait(kDeadlineMs));
  EXPECT_TRUE(exits_with_zero(later));
  EXPECT_FALSE(fs::exists(folder + "/data.edb-wal"));
  EXPECT_FALSE(fs::exists(root.file("state")));
}

TEST_F(ProgramStart, OfTwoStartsAtOnceOneRunsAndTheOtherEnds) {
  const std::string folder = root.file("program");
  const std::string program = beside_store(folder);
  QProcess& one = start(program);
  QProcess& other = start(program);
  // The process states change on the event loop, which qWaitFor runs.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return one.state() == QProcess::NotRunning || other.state() == QProcess::NotRunning; },
      kDeadlineMs));
  QProcess& ended = one.state() == QProcess::NotRunning ? one : other;
  QProcess& running = &ended == &one ? other : one;
  EXPECT_TRUE(exits_with_zero(ended));
  EXPECT_TRUE(QTest::qWaitFor([&] { return first_line_names_store(folder); }, kDeadlineMs))
      << run_log();
  EXPECT_EQ(running.state(), QProcess::Running);
}

}  // namespace
}  // namespace qv
