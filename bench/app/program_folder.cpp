/*
 * Lets a bench run the main window from a folder of its own. ProgramFolder puts this program's own
 * file in a temporary folder as a hard link, or as a copy when linking fails, and creates an empty
 * store there unless asked for none. run_program forks, execs a program in a given folder with
 * extra environment and collects its standard output through a pipe. run_as_child joins the two:
 * given the flag as its first argument it runs the child function directly, otherwise it starts
 * itself again with that flag.
 */
#include "program_folder.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "store/store_schema.h"

namespace qv::bench {

ProgramFolder::ProgramFolder(Store store) {
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::error_code error;
  // A hard link cannot cross filesystems; error is then set and the file is copied instead, and
  // the message appears only when the copy fails too.
  fs::create_hard_link(self, program(), error);
  if (error) fs::copy_file(self, program(), error);
  if (error) std::fprintf(stderr, "cannot place the program in %s\n", path().c_str());
  if (store == Store::None) return;
  sqlite3* db = nullptr;
  // A failed store is only reported, so the child still runs without it.
  if (sqlite3_open(folder_.file("data.edb").c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, store::kStoreSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot make the store in %s\n", path().c_str());
  }
  sqlite3_close(db);
}

std::string run_program(const std::string& program, const std::string& folder,
                        const std::vector<std::string>& arguments, const Environment& environment,
                        bool& failed) {
  int channel[2];
  if (pipe(channel) != 0) {
    failed = true;
    return {};
  }
  // Flushing every C stream before fork keeps buffered output from being written twice, once by
  // each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    dup2(channel[1], STDOUT_FILENO);
    close(channel[1]);
    // _exit skips the parent's atexit handlers and stdio buffers that the child inherited; either
    // exit code makes the parent set failed.
    if (chdir(folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must close its write end, or read would never see end-of-file once the child exits.
  close(channel[1]);
  std::string output;
  char chunk[4096];
  ssize_t got;
  // The pipe is read to end-of-file before waitpid, so a child writing more than the pipe holds
  // cannot block forever.
  while ((got = read(channel[0], chunk, sizeof chunk)) > 0) {
    output.append(chunk, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal also counts as failed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
  return output;
}

Environment quiet_desktop(const std::string& folder) {
  return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvane-no-bus"},
          {"XDG_DATA_HOME", folder + "/data"},
          {"XDG_CONFIG_HOME", folder + "/config"},
          {"XDG_STATE_HOME", folder + "/state"},
          {"QT_QPA_PLATFORM", "offscreen"}};
}

int run_as_child(int argc, char** argv, const char* child_flag, int (*child)(int, char**),
                 ProgramFolder::Store store) {
  if (argc > 1 && std::string(argv[1]) == child_flag) return child(argc, argv);
  // folder lives until run_program has returned, so the link and store exist for the child's whole
  // run.
  const ProgramFolder folder(store);
  bool failed = false;
  const std::string output = run_program(folder.program(), folder.path(), {child_flag},
                                         quiet_desktop(folder.path()), failed);
  std::fputs(output.c_str(), stdout);
  return failed ? 1 : 0;
}

}  // namespace qv::bench
