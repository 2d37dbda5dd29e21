// The main of every test program: clears the settings of the user's shell
// that steer SDL, OpenAL Soft and the window system, sets up the engine's work
// areas once, as start-up does, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/work_areas.h"

extern char** environ;

namespace {

// Every test starts from the same environment whatever the shell holds and
// sets what it needs itself (a capture device, a display under Xvfb).
void environment_clear() {
  std::vector<std::string> names;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name.rfind("SDL_", 0) == 0 || name.rfind("ALSOFT_", 0) == 0 || name == "DISPLAY" ||
        name == "WAYLAND_DISPLAY" || name == "AUDIODEV")
      names.push_back(name);
  }
  for (const std::string& n : names) ::unsetenv(n.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  environment_clear();
  ::testing::InitGoogleTest(&argc, argv);
  if (!work_areas_init()) {
    std::fprintf(stderr, "the engine's work areas could not be set up\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
