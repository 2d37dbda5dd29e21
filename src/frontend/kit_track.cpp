// kit track PROJECT: the "Save Recorded Track As" tool (run mode 17), which
// copies the track recorded by the last test run (data/currtrck.i3d) into
// tracks/ under a name the user types.
// Depends on the kit commands' shared part.
#include "frontend/kit_local.h"

namespace kit {

int kit_track(const KitArgs& args) {
  if (args.pos.size() != 1) return usage_error("track takes one PROJECT");
  EngineTask task;
  task.project = args.pos[0];
  task.mode = 17;
  return engine_task(task, args.host);
}

}  // namespace kit
