// kit area PROJECT ELEMENT: the display-area tool (run mode 14) on ELEMENT's
// display rectangle, over the project's frame pictures; the engine writes the
// rectangle into the element's record and saves the project.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_area(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.size() != 2) return usage_error("area takes PROJECT ELEMENT");
  long element = 0;
  if (!whole_number(pos[1], 0, 255, element)) return usage_error("the element is a number from 0 to 255");
  return engine_task(pos[0], 14, element, host);
}

}  // namespace kit
