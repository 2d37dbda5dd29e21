// Shared set-up of the fuzz targets.
#include "fuzz_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/core.h"
#include "core/work_areas.h"

void fuzz_init_once() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!work_areas_init()) std::abort();
}

namespace {
int quiet_message(const TextValue&, const TextValue&) { return 1; }
}  // namespace

const std::string& fuzz_folder_once(const char* name) {
  static std::string folder;
  if (!folder.empty()) return folder;
  std::string tmpl = std::string("/tmp/glimmer-fuzz-") + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) return folder;
  folder = tmpl + "/";
  mkdir((folder + "brains").c_str(), 0755);
  text_assign(file_state.base_folder, folder);
  text_assign(file_state.data_folder, folder);
  set_message_box_hook(quiet_message);
  return folder;
}
