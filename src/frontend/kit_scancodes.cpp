// kit scancodes: the scancode viewer (run mode 10), on the kit's new-project
// template, since the viewer needs no project of its own.
// Depends on the kit commands' shared part.
#include "frontend/kit_local.h"

namespace kit {

int kit_scancodes(const KitArgs& args) {
  if (!args.pos.empty()) return usage_error("scancodes takes no PROJECT");
  EngineTask task;
  task.project = "projects/myprj/default_.prj";
  task.mode = 10;
  return engine_task(task, args.host);
}

}  // namespace kit
