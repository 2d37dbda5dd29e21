// kit visual PROJECT [ELEMENT]: the visual editor (run mode 7) with ELEMENT
// (default 0) as the current element. The editor asks for the visual to
// edit, starting at the remembered visual path, and saves the result under
// visuals/myvisual/ of the kit folder.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_visual(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.empty() || pos.size() > 2) return usage_error("visual takes PROJECT [ELEMENT]");
  long element = 0;
  if (pos.size() == 2 && !whole_number(pos[1], 0, 255, element))
    return usage_error("the element is a number from 0 to 255");
  return engine_task(pos[0], 7, element, host);
}

}  // namespace kit
