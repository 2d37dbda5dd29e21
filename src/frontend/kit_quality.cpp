// kit quality PROJECT: the display and sound quality settings (run mode 11);
// the engine saves the project, and writes quality.dat in the kit folder
// with the word chosen.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_quality(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("quality takes one PROJECT");
  return engine_task(pos[0], 11, 0, host);
}

}  // namespace kit
