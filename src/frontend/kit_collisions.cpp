// kit collisions PROJECT: the collision-channel editor (run mode 2), which
// saves the project and its collision file when it ends.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_collisions(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("collisions takes one PROJECT");
  return engine_task(pos[0], 2, 0, host);
}

}  // namespace kit
