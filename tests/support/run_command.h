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
// True when the window tests can run: a virtual X server and xdotool.
bool window_tools_available();
// Runs `bash SCRIPT` with DISPLAY set to a virtual X server of its own with
// the given screen ("1024x768x24") and extra server options. The server
// picks a free display itself, so tests running side by side never meet on
// one; it is stopped when the script ends. A server that does not start is
// tried again twice, and reported in the output.
CommandResult run_in_virtual_display(const std::string& script, const std::string& screen, int seconds,
                                     const std::string& server_options = "");
// A copy of the built kit folder in a fresh folder. Settings an earlier run
// left behind (quality, display mode, task, results) are not copied: the run
// starts from the kit's own state.
std::string kit_copy();

}  // namespace test_support
