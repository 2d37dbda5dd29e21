// kit rename PROJECT [ELEMENT]: the animation renamer (run mode 9). ELEMENT
// becomes the current element; when it is a flat shape or a sprite the
// renamer's file list opens at its picture.
// Depends on kit_common.
#include "frontend/kit_common.h"

namespace kit {

int kit_rename(const Args& args) {
  Args pos;
  HostOptions host;
  if (const int e = parse_host_options(args, pos, host); e >= 0) return e;
  if (pos.empty() || pos.size() > 2) return usage_error("rename takes PROJECT [ELEMENT]");
  long element = 0;
  if (pos.size() == 2 && !whole_number(pos[1], 0, 255, element))
    return usage_error("the element is a number from 0 to 255");
  return engine_task(pos[0], 9, element, host);
}

}  // namespace kit
