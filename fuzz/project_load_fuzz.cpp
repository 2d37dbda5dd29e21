// Fuzzes project_load on arbitrary project files: no crash, no text value
// past its capacity, nothing written beside the element table, the pool left
// as found; and from the second save on, a project saved and loaded again
// has the same records and settings line.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "fuzz_support.h"
#include "project/project.h"

namespace {

std::string g_base;

void check_table() {
  if (elements.last < -1 || elements.last > kMaxElements - 1) std::abort();
  for (int i = 0; i < kElementTableSize; ++i)
    if (text_values.element_table[i].len < 0 || text_values.element_table[i].len > kTextCapacity) std::abort();
}

// The records without their working copies, and the settings line.
struct Saved {
  std::vector<std::string> records;
  std::string image, sync;
  int32_t repetitions = 0;
};

Saved saved_now() {
  Saved s;
  for (int e = 0; e <= elements.last; ++e) {
    TextValue r;
    text_copy(r, text_values.element_table[e]);
    text_copy(r, field_set(r, kFieldBrain, make_text(""), '|'));
    s.records.push_back(text_string(r));
  }
  s.image = text_string(scene_settings.background_image);
  s.sync = text_string(scene_settings.network_sync_list);
  s.repetitions = scene_settings.background_repetitions;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (g_base.empty()) g_base = fuzz_folder_once();
  if (g_base.empty()) return 0;
  const std::string path = g_base + "fuzz.prj";
  if (!fuzz_write_file(path, data, size)) return 0;

  // The values taken just before and just after the element table.
  TextValue& before = text_values.list_array[kListArraySize - 1];
  TextValue& after = text_values.work_values[0];
  text_assign(before, "before the element table");
  text_assign(after, "after the element table");
  const int pool = text_pool_in_use();
  working_copy_counter_set(1);  // the same working-copy files every run

  project_load(make_text(path));
  check_table();
  if (text_string(before) != "before the element table" || text_string(after) != "after the element table")
    std::abort();
  if (text_pool_in_use() != pool) std::abort();

  // Save and load, twice. The first save writes the loaded texts in their
  // stored form, the base folder as "./": a text too long to take the base
  // folder for each of its "./" keeps them when loaded, and a "." before a
  // base folder written out makes a "./" of its first "/", so the first
  // round trip may write a path in another form that names the same file;
  // a settings line too long for a line is cut. From then on the project is
  // what was saved: the second save and load gives the same records (apart
  // from their working copies) and settings line exactly.
  const int32_t loaded_last = elements.last;
  if (project_save(make_text(g_base + "first.prj")) == 1) {
    project_load(make_text(g_base + "first.prj"));
    check_table();
    if (elements.last != loaded_last) std::abort();
    const Saved once = saved_now();
    if (project_save(make_text(g_base + "second.prj")) == 1) {
      project_load(make_text(g_base + "second.prj"));
      check_table();
      const Saved twice = saved_now();
      if (once.records.size() != twice.records.size()) std::abort();
      for (size_t e = 0; e < once.records.size(); ++e) {
        if (once.records[e] == twice.records[e]) continue;
        std::fprintf(stderr, "record %zu changed: %zu -> %zu bytes\n", e, once.records[e].size(),
                     twice.records[e].size());
        std::abort();
      }
      if (once.image != twice.image || once.sync != twice.sync || once.repetitions != twice.repetitions) {
        std::fprintf(stderr, "settings changed: %zu, %d, %zu bytes -> %zu, %d, %zu bytes\n", once.image.size(),
                     once.repetitions, once.sync.size(), twice.image.size(), twice.repetitions, twice.sync.size());
        std::abort();
      }
    }
  }
  if (text_pool_in_use() != pool) std::abort();
  return 0;
}
