// Commands for the end-to-end tests.
#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "support/test_support.h"

namespace test_support {

// Runs shell command lines and collects what they print; the tool checks and the virtual display
// are built on that. Both go through run_command, so they share its time limit and its way of
// collecting output. The command stands in single quotes, so $ and double quotes in it reach the
// inner bash unexpanded. At the limit timeout sends TERM, and KILL five seconds later if the
// command is still there.
CommandResult run_command(const std::string& command, int seconds) {
  const std::string full = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null timeout -k 5 " +
                           std::to_string(seconds) + " bash -c '" + command + "' 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Reading to the end of the output comes first: closing the pipe early could end the command
  // with SIGPIPE and change its status.
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

bool tool_available(const char* tool) { return run_command(std::string("command -v ") + tool, 10).status == 0; }

bool window_tools_available() { return tool_available("Xvfb") && tool_available("xdotool"); }

CommandResult run_in_virtual_display(const std::string& script, const std::string& screen, int seconds,
                                     const std::string& server_options) {
  // -displayfd: the server takes the first display it can lock and writes
  // its number once it accepts clients; without -auth any local client may
  // connect, which is all a test on this machine needs.
  const std::string wrapper = temp_folder() + "virtual-display.sh";
  // The server reports its display through descriptor 3. The loop polls for it at most 400 times
  // 0.05 s, about 20 s, and stops early if the server dies. The script's status is saved before
  // the kill, so it becomes the wrapper's own.
  write_file(wrapper,
             "set -u\n"
             "dir=$(dirname \"$0\")\n"
             "Xvfb -displayfd 3 -nolisten tcp -screen 0 " +
                 screen + " " + server_options +
                 " 3>\"$dir/display\" >\"$dir/server.log\" 2>&1 &\n"
                 "server=$!\n"
                 "for i in $(seq 400); do\n"
                 "  [ -s \"$dir/display\" ] && break\n"
                 "  kill -0 $server 2>/dev/null || break\n"
                 "  sleep 0.05\n"
                 "done\n"
                 "if [ ! -s \"$dir/display\" ]; then\n"
                 "  kill $server 2>/dev/null; echo virtual display did not start; cat \"$dir/server.log\"; exit 125\n"
                 "fi\n"
                 "export DISPLAY=:$(head -1 \"$dir/display\")\n"
                 "unset XAUTHORITY\n"
                 "bash " +
                 script +
                 "\n"
                 "status=$?\n"
                 "kill $server 2>/dev/null; wait $server 2>/dev/null\n"
                 "exit $status\n");
  CommandResult r{};
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = run_command("bash " + wrapper, seconds);
    // The message is the sign to retry, not status 125, which a script could return itself; a
    // script that merely fails is not run again.
    if (r.output.find("virtual display did not start") == std::string::npos) break;
  }
  return r;
}

std::string kit_copy() {
  namespace fs = std::filesystem;
  const std::string dir = temp_folder();
  fs::copy(kit_folder(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Removing a file that is not there is no error, so a kit that has not been run passes too.
  for (const char* left : {"quality.dat", "dsplmode.dat", "runmode.ini", "host.ini", "temp/wasok.dat",
                           "temp/demolaps.txt", "temp/globvars.dat"})
    fs::remove(dir + left);
  return dir;
}

}  // namespace test_support
