// kit brain PROJECT [ELEMENT]: the brain editor (run mode 13) on the brain of
// ELEMENT (an index or a name, default 0); the project, holding the edited
// brain, is saved when it ends.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_brain(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.empty() || pos.size() > 2) return usage_error("brain takes PROJECT [ELEMENT]");
  long element = 0;
  if (pos.size() == 2 && !element_argument(pos[0], pos[1], element)) return 2;
  return engine_task(pos[0], 13, element, host);
}

}  // namespace kit
