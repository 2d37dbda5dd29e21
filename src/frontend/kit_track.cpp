// kit track PROJECT: the "Save Recorded Track As" tool (run mode 17), which
// copies the track recorded by the last test run (data/currtrck.i3d) into
// tracks/ under a name the user types.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_track(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 1) return usage_error("track takes one PROJECT");
  return engine_task(pos[0], 17, 0, host);
}

}  // namespace kit
