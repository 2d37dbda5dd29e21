// kit scene PROJECT: the scene settings (run mode 12): clipping, fog, fog
// colour, 3D background and its hood; the engine saves the project and its
// collision file when the tool ends.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_scene(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("scene takes one PROJECT");
  return engine_task(pos[0], 12, 0, host);
}

}  // namespace kit
