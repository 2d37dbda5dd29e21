// Commands for the end-to-end tests.
#include "support/run_command.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "support/test_support.h"

namespace test_support {

// Runs shell commands through a pipe under a time limit, and uses the same runner to probe for
// tools, so a probe that times out also reads as unavailable.
CommandResult run_command(const std::string& command, int seconds) {
  // The command is wrapped in single quotes, so it must contain none itself. After the limit it
  // gets TERM, then KILL 5 seconds later.
  const std::string full = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null timeout -k 5 " +
                           std::to_string(seconds) + " bash -c '" + command + "' 2>&1";
  FILE* p = ::popen(full.c_str(), "r");
  if (!p) return {-1, ""};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

bool tool_available(const char* tool) { return run_command(std::string("command -v ") + tool, 10).status == 0; }

std::string kit_copy() {
  namespace fs = std::filesystem;
  const std::string dir = temp_folder();
  fs::copy(kit_folder(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // Removing a file that is absent is no error, so a kit never run passes too.
  for (const char* left : {"quality.dat", "dsplmode.dat", "runmode.ini", "host.ini", "temp/wasok.dat",
                           "temp/demolaps.txt", "temp/globvars.dat"})
    fs::remove(dir + left);
  return dir;
}

}  // namespace test_support
