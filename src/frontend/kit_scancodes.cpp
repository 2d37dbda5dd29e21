// kit scancodes: the scancode viewer (run mode 10), on the kit's new-project
// template, since the viewer needs no project of its own.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_scancodes(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (!pos.empty()) return usage_error("scancodes takes no PROJECT");
  return engine_task("projects/myprj/default_.prj", 10, 0, host);
}

}  // namespace kit
