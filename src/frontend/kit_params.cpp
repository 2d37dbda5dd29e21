// kit params PROJECT [ELEMENT]: the element parameter editor (run mode 5) on
// ELEMENT (an index or a name, default 0); the project is saved when it ends.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_params(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.empty() || pos.size() > 2) return usage_error("params takes PROJECT [ELEMENT]");
  long element = 0;
  if (pos.size() == 2 && !element_argument(pos[0], pos[1], element)) return 2;
  return engine_task(pos[0], 5, element, host);
}

}  // namespace kit
