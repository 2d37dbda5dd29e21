// kit play: plays a stand-alone game folder by starting its kelpoexe there,
// as a friend who was given the folder would. A host.ini in the folder is
// read by the player as by every engine.
// Depends on kit_common; the player is the program in the folder.
#include <cstdio>
#include <string>

#include "frontend/kit_common.h"

namespace kit {

int kit_play(const Args& args) {
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) return usage_error("play takes one DIR");
  Launch launch;
  launch.kit = absolute(args[0]);
  if (launch.kit.back() != '/') launch.kit += '/';
  launch.engine = launch.kit + "kelpoexe";
  if (!is_file(launch.engine)) {
    std::fprintf(stderr, "kit: %s holds no stand-alone game (no kelpoexe)\n", launch.kit.c_str());
    return 1;
  }
  if (exists(launch.kit + "runmode.ini")) {
    std::fprintf(stderr, "kit: %s holds a runmode.ini; a stand-alone game starts without one\n",
                 launch.kit.c_str());
    return 1;
  }
  return engine_end_report(engine_run(launch));
}

}  // namespace kit
