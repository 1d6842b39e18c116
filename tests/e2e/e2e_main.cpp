// Test main for the end-to-end journeys: one fake marketplace for the whole program, reached by
// the embedded browser through rules that must be in place before the browser starts.
//
// The journeys run the program from a folder of their own: this test program starts itself again
// from a temporary folder that holds a link to (or copy of) its file and an empty store. The store
// beside the built program, the one that scripts/run uses, is never touched.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "e2e/journey.h"
#include "store/store_schema.h"
#include "support/fake_shop.h"
#include "support/temp_folder.h"

namespace qv::e2e {

test::FakeShop& fake_shop() {
  static test::FakeShop shop;
  return shop;
}

}  // namespace qv::e2e

namespace {

constexpr char kOwnFolderVariable[] = "QUORVANE_E2E_PROGRAM_FOLDER";

// Starts this program again from a fresh folder beside an empty store; gives its exit code.
int run_from_own_folder(char** argv) {
  namespace fs = std::filesystem;
  const qv::test::TempFolder own_folder;
  const fs::path folder = own_folder.path();
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path program = folder / self.filename();
  std::error_code error;
  fs::create_hard_link(self, program, error);
  if (error) fs::copy_file(self, program, error);
  sqlite3* db = nullptr;
  const bool made =
      !error && sqlite3_open((folder / "data.edb").c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db, qv::store::kStoreSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  int status = 0;
  if (made) {
    setenv(kOwnFolderVariable, folder.c_str(), 1);
    const pid_t child = fork();
    if (child == 0) {
      execv(program.c_str(), argv);
      _exit(127);
    }
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
      std::fprintf(stderr, "e2e_tests: the journeys ended by signal %d (%s)\n", WTERMSIG(status),
                   strsignal(WTERMSIG(status)));
    }
  } else {
    std::fprintf(stderr, "e2e_tests: cannot prepare %s\n", folder.c_str());
  }
  return made && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty(kOwnFolderVariable)) return run_from_own_folder(argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A program that a journey started as its child has the parent's browser flags already.
  if (qEnvironmentVariableIsEmpty(qv::e2e::kChildJourneyVariable)) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            QByteArray::fromStdString(qv::e2e::fake_shop().server().browser_flags()));
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The run writes its counter file into the current folder.
  qv::test::TempFolder work_folder;
  QDir::setCurrent(QString::fromStdString(work_folder.path()));
  // Without the private keyring of with_keyring.sh no keyring answers, so that no journey
  // touches the keyring of the desktop it runs on; the user's folders are temporary too (a
  // journey's child is the same user's program: it keeps its parent's).
  if (qgetenv("QUORVANE_TEST_KEYRING") != "1") {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-no-bus");
    if (qEnvironmentVariableIsEmpty(qv::e2e::kChildJourneyVariable)) {
      qputenv("XDG_DATA_HOME", QByteArray::fromStdString(work_folder.file("data")));
      qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(work_folder.file("config")));
      qputenv("XDG_STATE_HOME", QByteArray::fromStdString(work_folder.file("state")));
    }
  }
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
