/*
 * Checks where state_folder puts the program's state. An absolute XDG_STATE_HOME gets "quorvane"
 * appended. An unset, empty or relative one falls back to HOME/.local/state/quorvane. The
 * variables are set in this process's environment and stay set for later tests.
 */
#include "core/state_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace qv {
namespace {

struct StateCase {
  const char* name;
  const char* xdg_state_home;  // nullptr: unset
  const char* expected;
};

class StateFolder : public testing::TestWithParam<StateCase> {};

TEST_P(StateFolder, FollowsTheBaseDirectoryRules) {
  // HOME is fixed so that the fallback path is known in advance.
  setenv("HOME", "/home/seller", 1);
  if (GetParam().xdg_state_home != nullptr) {
    setenv("XDG_STATE_HOME", GetParam().xdg_state_home, 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  EXPECT_EQ(state_folder(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateFolder,
    testing::Values(StateCase{"set", "/tmp/state", "/tmp/state/quorvane"},
                    StateCase{"unset", nullptr, "/home/seller/.local/state/quorvane"},
                    StateCase{"empty", "", "/home/seller/.local/state/quorvane"},
                    StateCase{"relative", "state", "/home/seller/.local/state/quorvane"}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qv
