// kit collisions PROJECT: the collision-channel editor (run mode 2), which
// saves the project and its collision file when it ends.
// Depends on the kit commands' shared part.
#include "frontend/kit_local.h"

namespace kit {

int kit_collisions(const KitArgs& args) {
  if (args.pos.size() != 1) return usage_error("collisions takes one PROJECT");
  EngineTask task;
  task.project = args.pos[0];
  task.mode = 2;
  return engine_task(task, args.host);
}

}  // namespace kit
