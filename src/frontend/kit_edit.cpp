// kit edit PROJECT [ELEMENT]: the virtual editor (run mode 3) on a project,
// starting at ELEMENT (default 0); the engine saves the project when the
// editor ends with Esc.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_edit(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  long element = 0;
  if (pos.empty() || pos.size() > 2) return usage_error("edit takes PROJECT [ELEMENT]");
  if (pos.size() == 2 && !whole_number(pos[1], 0, 255, element))
    return usage_error("the element is a number from 0 to 255");
  return engine_task(pos[0], 3, element, host);
}

}  // namespace kit
