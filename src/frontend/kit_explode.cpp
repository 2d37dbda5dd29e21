// kit explode PROJECT ELEMENT: the explosion generator (run mode 8) with
// ELEMENT as the current element. The generator asks for the visual to
// explode (starting at the remembered visual folder), lets the user edit the
// explosion script, and writes one .3ds file per frame beside the model.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_explode(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 2) return usage_error("explode takes PROJECT ELEMENT");
  long element = 0;
  if (!whole_number(pos[1], 0, 255, element)) return usage_error("the element is a number from 0 to 255");
  return engine_task(pos[0], 8, element, host);
}

}  // namespace kit
