// kit play: plays a stand-alone game folder by starting its kelpoexe there,
// as a friend who was given the folder would. A host.ini in the folder is
// read by the player as by every engine.
// Depends on POSIX; the player is the program in the folder.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit_files.h"

using namespace kit_files;

int kit_play(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[1].rfind("--", 0) == 0) {
    std::fprintf(stderr, "kit: play takes one DIR\n\nusage: kit play DIR\n");
    return 2;
  }
  std::string dir = absolute(args[1]);
  if (dir.back() != '/') dir += '/';
  const std::string player = dir + "kelpoexe";
  if (!is_file(player)) {
    std::fprintf(stderr, "kit: %s holds no stand-alone game (no kelpoexe)\n", dir.c_str());
    return 1;
  }
  if (is_file(dir + "runmode.ini")) {
    std::fprintf(stderr, "kit: %s holds a runmode.ini; a stand-alone game starts without one\n", dir.c_str());
    return 1;
  }
  const int status = run_program(dir, {player});
  if (status < 0) {
    std::fprintf(stderr, "kit: the player could not be started\n");
    return 1;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "kit: the player was stopped by signal %d\n", WTERMSIG(status));
    return 1;
  }
  if (!succeeded(status)) {
    std::fprintf(stderr, "kit: the player ended with status %d\n", WEXITSTATUS(status));
    return 1;
  }
  return 0;
}
