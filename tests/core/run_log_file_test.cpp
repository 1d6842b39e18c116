/*
 * Tests RunLogFile, which writes each appended line to run.log in its folder behind a local-time
 * prefix, moves full files to numbered older ones at a byte limit, and writes every queued line
 * before it is destroyed. The tests also cover routing through set_run_log_file and
 * append_run_log, and reading the last lines back with last_run_log_lines. Each test appends
 * inside a scope, so the log is destroyed, and has written everything, before the files are read.
 * texts_of checks the prefix on every line and strips its 20 characters.
 */
#include "core/run_log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_log.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using test::mode_of;

// Reads the whole file as binary; a missing file gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Whether the line starts with a local time "YYYY-MM-DD HH:MM:SS ".
bool stamped(const std::string& line) {
  // A 'd' position must hold a digit and every other position must match exactly: 20 characters,
  // the length texts_of strips.
  const std::string shape = "dddd-dd-dd dd:dd:dd ";
  if (line.size() < shape.size()) return false;
  for (std::size_t at = 0; at < shape.size(); ++at) {
    const bool digit = line[at] >= '0' && line[at] <= '9';
    if (shape[at] == 'd' ? !digit : line[at] != shape[at]) return false;
  }
  return true;
}

// The file's lines without their time prefix, which each must have.
std::vector<std::string> texts_of(const std::string& path) {
  std::vector<std::string> texts;
  std::istringstream lines(read_file(path));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(stamped(line)) << line;
    // A line without the prefix is kept whole, so the comparison shows it.
    texts.push_back(stamped(line) ? line.substr(20) : line);
  }
  return texts;
}

// A line whose entry in the file (prefix, text, line break) takes exactly 50 bytes.
std::string line_of_50(int number) {
  std::string text = "line " + std::to_string(number);
  return text + std::string(29 - text.size(), '.');
}

TEST(RunLogFile, WritesEachLineBehindItsLocalTime) {
  test::TempFolder folder;
  const auto before = std::chrono::system_clock::now();
  {
    // Both CR LF and LF end a line, a lone break gives an empty line, and text without a break is
    // still written as a line.
    RunLogFile log(folder.path());
    log.append("开始添加\r\n");
    log.append("two\r\nthree\n");
    log.append("\r\n");
    log.append("no end");
  }
  const std::vector<std::string> expected = {"开始添加", "two", "three", "", "no end"};
  EXPECT_EQ(texts_of(folder.file("run.log")), expected);
  // The prefix is the local time of the append.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(before);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char minute[20];
  std::strftime(minute, sizeof minute, "%Y-%m-%d %H:%M", &parts);
  EXPECT_EQ(read_file(folder.file("run.log")).substr(0, 16), minute);
}

TEST(RunLogFile, WritesEveryQueuedLineBeforeItGoes) {
  test::TempFolder folder;
  {
    RunLogFile log(folder.path());
    // All 20000 lines are queued and must be in the file once the log is destroyed, the last one
    // included.
    for (int i = 0; i < 20000; ++i) log.append("line " + std::to_string(i) + "\r\n");
  }
  const std::vector<std::string> texts = texts_of(folder.file("run.log"));
  ASSERT_EQ(texts.size(), 20000U);
  EXPECT_EQ(texts.back(), "line 19999");
}

TEST(RunLogFile, CreatesItsFolderAndFilesForTheOwnerAlone) {
  test::TempFolder home;
  const std::string folder = home.file("state/quorvane");
  {
    // With a 100-byte limit, three 50-byte lines force one rotation, so run.log.1 exists to be
    // checked. The missing folders are created owner-only.
    RunLogFile log(folder, 100);
    for (int i = 0; i < 3; ++i) log.append(line_of_50(i) + "\r\n");
  }
  EXPECT_EQ(mode_of(home.file("state")), 0700U);
  EXPECT_EQ(mode_of(folder), 0700U);
  EXPECT_EQ(mode_of(folder + "/run.log"), 0600U);
  EXPECT_EQ(mode_of(folder + "/run.log.1"), 0600U);
}

TEST(RunLogFile, MakesAnExistingFileOwnerOnly) {
  test::TempFolder folder;
  // A file and folder open to everyone before the log starts are narrowed to owner-only.
  std::ofstream(folder.file("run.log")) << "";
  std::filesystem::permissions(folder.file("run.log"), std::filesystem::perms::all);
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  { RunLogFile log(folder.path()); }
  EXPECT_EQ(mode_of(folder.path()), 0700U);
  EXPECT_EQ(mode_of(folder.file("run.log")), 0600U);
}

// Two 50-byte lines fill a 100-byte file: 14 lines make seven files, of which the newest six
// stay (run.log and five older ones).
TEST(RunLogFile, RotatesAtTheLimitAndKeepsFiveOlderFiles) {
  test::TempFolder folder;
  {
    RunLogFile log(folder.path(), 100);
    for (int i = 0; i < 14; ++i) log.append(line_of_50(i) + "\r\n");
  }
  const std::pair<const char*, int> files[] = {
      {"run.log", 12},  {"run.log.1", 10}, {"run.log.2", 8},
      {"run.log.3", 6}, {"run.log.4", 4},  {"run.log.5", 2},
  };
  for (const auto& [name, first] : files) {
    SCOPED_TRACE(name);
    const std::vector<std::string> expected = {line_of_50(first), line_of_50(first + 1)};
    EXPECT_EQ(texts_of(folder.file(name)), expected);
    EXPECT_EQ(std::filesystem::file_size(folder.file(name)), 100U);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.file("run.log.6")));
}

// What an earlier start wrote counts towards the limit.
TEST(RunLogFile, CountsWhatTheFileAlreadyHolds) {
  test::TempFolder folder;
  { RunLogFile(folder.path(), 100).append(line_of_50(0) + "\r\n"); }
  { RunLogFile(folder.path(), 100).append(line_of_50(1) + "\r\n" + line_of_50(2) + "\r\n"); }
  EXPECT_EQ(texts_of(folder.file("run.log.1")),
            (std::vector<std::string>{line_of_50(0), line_of_50(1)}));
  EXPECT_EQ(texts_of(folder.file("run.log")), std::vector<std::string>{line_of_50(2)});
}

TEST(RunLogFile, DropsLinesThatCannotBeWritten) {
  test::TempFolder folder;
  // The folder path is a regular file, so no folder can be made. The line is dropped without
  // failing, and the file is left as it was.
  std::ofstream(folder.file("taken")) << "a file where the folder would be";
  { RunLogFile(folder.file("taken"), 100).append("lost\r\n"); }
  EXPECT_EQ(read_file(folder.file("taken")), "a file where the folder would be");
}

TEST(RunLogFile, GetsTheRunLogInCallOrder) {
  test::TempFolder folder;
  {
    RunLogFile log(folder.path());
    // Lines reach the log only while it is set; after it is reset to nullptr, "after" goes
    // nowhere.
    set_run_log_file(&log);
    append_run_log("first\r\n");
    append_run_log("second\r\n");
    set_run_log_file(nullptr);
    append_run_log("after\r\n");
  }
  EXPECT_EQ(texts_of(folder.file("run.log")), (std::vector<std::string>{"first", "second"}));
}

// The box shows the file's last lines again at the next start, without their times.
TEST(RunLogFile, LastLinesComeBackWithoutTheirTimes) {
  test::TempFolder folder;
  // A folder with no run.log gives an empty string.
  EXPECT_EQ(last_run_log_lines(folder.path(), 3), "");
  {
    RunLogFile log(folder.path());
    for (int i = 1; i <= 5; ++i) log.append("第" + std::to_string(i) + "行\r\n");
  }
  // The last n lines come back oldest first, each ending in CR LF. A line without a time prefix is
  // returned as it stands.
  std::ofstream(folder.file("run.log"), std::ios::app) << "written by hand\n";
  EXPECT_EQ(last_run_log_lines(folder.path(), 3), "第4行\r\n第5行\r\nwritten by hand\r\n");
  EXPECT_EQ(last_run_log_lines(folder.path(), 100).rfind("第1行\r\n第2行\r\n", 0), 0U);
}

// Of a file past 2 MB only the tail is read, from its first whole line.
TEST(RunLogFile, LastLinesOfALongFileComeFromItsTail) {
  test::TempFolder folder;
  {
    RunLogFile log(folder.path());
    for (int i = 0; i < 50000; ++i) log.append(line_of_50(i) + "\r\n");
  }
  const std::string lines = last_run_log_lines(folder.path(), 100000);
  const std::size_t count = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  EXPECT_EQ(count, 2U * 1024 * 1024 / 50);
  EXPECT_EQ(lines.substr(lines.size() - 31), line_of_50(49999) + "\r\n");
  EXPECT_EQ(lines.substr(0, 31), line_of_50(50000 - static_cast<int>(count)) + "\r\n");
}

}  // namespace
}  // namespace qv
