#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

// A bench that builds the main window runs it from a folder of its own: the window keeps its store
// (data.edb) beside the program's file, so the bench starts itself again from a temporary folder
// holding a link to that file and, when asked, an empty store. The store beside the built program
// is never touched.
namespace qv::bench {

class ProgramFolder {
 public:
  enum class Store { Empty, None };
  explicit ProgramFolder(Store store);

  const std::string& path() const { return folder_.path(); }
  // The link to this program's file.
  std::string program() const { return folder_.file("program"); }

 private:
  test::TempFolder folder_;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Starts the program in `folder` (its current folder there too) with the arguments and the extra
// environment, waits for it and gives what it wrote to its standard output; its standard error is
// this program's. Sets `failed` when it did not exit with 0.
std::string run_program(const std::string& program, const std::string& folder,
                        const std::vector<std::string>& arguments, const Environment& environment,
                        bool& failed);

// The environment of a program started by a bench: no keyring answers (the session bus points
// nowhere) and the user's folders lie in `folder`, as in the end-to-end tests.
Environment quiet_desktop(const std::string& folder);

// The main of a bench that measures one run of the window: started with `child_flag` it runs
// `child`; started plainly it starts itself again with that flag from a program folder with or
// without a store, on a quiet desktop, and prints what the child printed.
int run_as_child(int argc, char** argv, const char* child_flag, int (*child)(int, char**),
                 ProgramFolder::Store store);

}  // namespace qv::bench
