// Fuzzes project_load on arbitrary project files: no crash, no text value
// past its capacity, nothing written beside the element table, the pool left
// as found; and a project saved and loaded again has the same records.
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

// A record in its stored form (base folder as "./"; a record too long to
// take the base folder keeps "./" in memory), without its working copy.
std::string record_without_brain(int e) {
  TextValue r;
  text_copy(r, text_values.element_table[e]);
  text_copy(r, field_set(r, kFieldBrain, make_text(""), '|'));
  text_copy(r, text_replace(r, file_state.base_folder, make_text("./")));
  return text_string(r);
}

std::string stored_form(const std::string& s) {
  return text_string(text_replace(make_text(s), file_state.base_folder, make_text("./")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_init_once();
  if (g_base.empty()) g_base = fuzz_folder_once("project");
  if (g_base.empty()) return 0;
  const std::string path = g_base + "fuzz.prj";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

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

  // Save and load again: the records, apart from their working copies, and
  // the settings line come back unchanged.
  std::vector<std::string> records;
  for (int e = 0; e <= elements.last; ++e) records.push_back(record_without_brain(e));
  const std::string image = text_string(scene_settings.background_image);
  const std::string sync = text_string(scene_settings.network_sync_list);
  const int32_t repetitions = scene_settings.background_repetitions;
  const std::string again = g_base + "again.prj";
  if (project_save(make_text(again)) == 1) {
    project_load(make_text(again));
    check_table();
    if (elements.last != int32_t(records.size()) - 1) std::abort();
    for (int e = 0; e <= elements.last; ++e) {
      if (record_without_brain(e) == records[e]) continue;
      std::fprintf(stderr, "record %d changed: %zu -> %zu bytes\n", e, records[e].size(), record_without_brain(e).size());
      std::abort();
    }
    // A settings line longer than a line can hold is cut when it is written.
    const size_t stored = stored_form(image).size() + stored_form(sync).size() + std::to_string(repetitions).size() + 2;
    const bool fits = stored <= size_t(kTextCapacity);
    if (fits && (text_string(scene_settings.background_image) != image ||
                 text_string(scene_settings.network_sync_list) != sync ||
                 scene_settings.background_repetitions != repetitions)) {
      std::fprintf(stderr, "settings changed: %zu, %d, %zu bytes -> %d, %d, %d bytes\n", image.size(), repetitions,
                   sync.size(), scene_settings.background_image.len, scene_settings.background_repetitions,
                   scene_settings.network_sync_list.len);
      std::abort();
    }
  }
  if (text_pool_in_use() != pool) std::abort();
  return 0;
}
