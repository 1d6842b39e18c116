// The seller's list survives the program: killed in the middle of a run, the program offers the
// unfinished list at the next start, and Start finishes it without sending anybody twice.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "buyers/buyer_list_model.h"
#include "e2e/journey.h"

namespace qv::e2e {
namespace {

constexpr int kRows = 20;
constexpr int kHungRow = 11;  // the run is killed while this row's member update hangs
constexpr int kFailedRow =
    3;  // unknown to the marketplace (no ID on its name card): fails for good
constexpr char kChildTest[] = "ResumeJourney.DISABLED_ChildRunsUntilKilled";
constexpr char kChildFileVariable[] = "QUORVANE_E2E_CHILD_BUYER_FILE";

std::string id_of(int row) { return std::to_string(660000 + row); }

std::vector<FileRow> known_buyers(FakeShop& shop) {
  std::vector<FileRow> rows;
  for (int i = 1; i <= kRows; ++i) {
    if (i == kFailedRow) {
      rows.push_back({"不存在的买家", ""});
      continue;
    }
    rows.push_back({"续买家" + std::to_string(i), id_of(i)});
    shop.add_buyer(rows.back().nick, rows.back().id);
  }
  return rows;
}

// This test program started again as a child in a process group of its own, running only the
// child's journey against this process's marketplace, from the same program folder.
pid_t start_child(const std::string& buyer_file) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> settings = {"QUORVANE_HOST_MAP=" + fake_shop().server().host_map_text(),
                                       std::string(kChildJourneyVariable) + "=1",
                                       std::string(kChildFileVariable) + "=" + buyer_file};
  for (char** entry = environ; *entry != nullptr; ++entry) settings.emplace_back(*entry);
  std::vector<char*> environment;
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);
  std::string filter = std::string("--gtest_filter=") + kChildTest;
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* arguments[] = {const_cast<char*>(program.c_str()), filter.data(), disabled.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execve(program.c_str(), arguments, environment.data());
    _exit(127);
  }
  return child;
}

class ResumeJourney : public Journey {
 protected:
  std::string result(int row) { return rows()[static_cast<std::size_t>(row - 1)].add_result; }
};

// The child: logs in, imports the parent's file and starts the run; the parent kills it.
TEST_F(ResumeJourney, DISABLED_ChildRunsUntilKilled) {
  const char* file = std::getenv(kChildFileVariable);
  ASSERT_NE(file, nullptr);
  window->show();
  log_in();
  choose_second_tag();
  import_file(QString::fromUtf8(file));
  find<QAbstractButton>("按钮_开始").click();
  QTest::qWait(300000);
  ADD_FAILURE() << "not killed";
}

TEST_F(ResumeJourney, KilledRunIsTakenUpAgainAndNobodyIsSentTwice) {
  window->show();
  clear_store();
  const std::vector<FileRow> file_rows = known_buyers(shop());
  shop().set_fault(id_of(kHungRow), FakeShop::Fault::Hang);
  const QString file = write_file("buyers.txt", gbk_file(file_rows));
  // The child uses the same store, which one program at a time holds.
  window->close();
  window.reset();

  const pid_t child = start_child(file.toStdString());
  ASSERT_GT(child, 0);
  const std::string hung_update = "/wangwang/updateMemberInfo.do?buyerId=" + id_of(kHungRow);
  const bool hung = QTest::qWaitFor([&] { return requests_to(hung_update) == 1; }, 120000);
  kill(-child, SIGKILL);  // also when it never got there: no child outlives the test
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(hung) << "the child's run never reached the hung buyer";
  ASSERT_TRUE(WIFSIGNALED(status));
  shop().set_fault(id_of(kHungRow), FakeShop::Fault::None);

  restart();
  const std::vector<MessageRequest> shown = messages.shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().text, "发现上次未完成的列表：共20个，已处理10个。是否恢复？");
  EXPECT_EQ(shown.back().buttons, MessageButtons::YesNo);
  ASSERT_EQ(rows().size(), static_cast<std::size_t>(kRows));
  for (int row = 1; row <= kRows; ++row) {
    const char* expected = row >= kHungRow ? "" : row == kFailedRow ? "添加失败" : "添加成功";
    EXPECT_EQ(result(row), expected) << row;
    EXPECT_EQ(rows()[static_cast<std::size_t>(row - 1)].buyer_nick, file_rows[row - 1].nick);
  }
  EXPECT_EQ(text_of("透明标签_会员总数"), "20");
  EXPECT_EQ(text_of("透明标签_已添加"), "9");
  EXPECT_EQ(text_of("透明标签_失败"), "1");
  EXPECT_EQ(find<QProgressBar>("进度条1").value(), 10);
  EXPECT_EQ(find<QProgressBar>("进度条1").maximum(), 20);
  // The run log box shows again what the killed program logged: its file outlives the kill.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return find<QPlainTextEdit>("编辑框1").toPlainText().contains(
            QString::fromStdString("正在添加1会员:" + file_rows[0].nick));
      },
      10000));

  log_in();
  choose_second_tag();
  run_to_the_end();
  std::map<std::string, std::vector<std::string>> tagged = shop().tagged();
  for (int row = 1; row <= kRows; ++row) {
    // The run checks every row against the store: the buyers tagged before the kill are found.
    const char* expected_result = row == kFailedRow ? "添加失败"
                                  : row < kHungRow  ? "已是会员，跳过添加！"
                                                    : "添加成功";
    EXPECT_EQ(result(row), expected_result) << row;
    const std::vector<std::string> expected =
        row == kFailedRow ? std::vector<std::string>{}
                          : std::vector<std::string>{FakeShop::kSecondTagId};
    EXPECT_EQ(tagged[id_of(row)], expected) << row;
  }

  // A finished list is not offered again.
  const std::size_t asked = messages.shown().size();
  restart();
  EXPECT_EQ(messages.shown().size(), asked);
  EXPECT_TRUE(rows().empty());
}

TEST_F(ResumeJourney, ListAnsweredNoOrClearedIsForgotten) {
  window->show();
  const std::vector<FileRow> file_rows = {{"甲", "1"}, {"乙", "2"}};
  const QString file = write_file("two.txt", gbk_file(file_rows));
  import_file(file);
  messages.answer_questions(MessageAnswer::No);
  restart();
  EXPECT_EQ(messages.shown().back().text, "发现上次未完成的列表：共2个，已处理0个。是否恢复？");
  EXPECT_TRUE(rows().empty());
  const std::size_t asked = messages.shown().size();
  restart();
  EXPECT_EQ(messages.shown().size(), asked);

  import_file(file);
  find<QAbstractButton>("按钮_清空").click();
  restart();
  EXPECT_EQ(messages.shown().size(), asked);
}

}  // namespace
}  // namespace qv::e2e
