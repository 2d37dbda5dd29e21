// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <cstdlib>

#include "core/work_areas.h"

void fuzz_init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!work_areas_init()) std::abort();
}
