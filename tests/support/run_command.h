// Commands for the end-to-end tests: a shell command run with its output
// collected inside a timeout, tool checks, and private copies of the kit folder.
#pragma once
#include <string>

namespace test_support {

struct CommandResult {
  int status;  // exit status, -1 when it did not end normally
  std::string output;
};

// Runs a bash command line, stdout and stderr together, ended after the given
// seconds so that nothing can hang the suite. Sound goes to no device, and
// leaks of the window system's libraries at exit are not reported.
CommandResult run_command(const std::string& command, int seconds);
// True when the tool is on the PATH.
bool tool_available(const char* tool);
// A copy of the built kit folder in a fresh folder. Settings an earlier run
// left behind (quality, display mode, task, results) are not copied: the run
// starts from the kit's own state.
std::string kit_copy();

}  // namespace test_support
