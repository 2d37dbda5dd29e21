// Connects the file browser to the scene layer's previews and provides the
// "file browser" task, which lets the front-end try both choosers: it shows
// one on the folder named in runmode.ini and writes the chosen path (empty
// when cancelled) to temp/browse.txt for the front-end to print.
// Depends on core (dispatcher, files), ui and scene.
#include <sys/stat.h>

#include "app/wiring.h"
#include "core/config_files.h"
#include "core/files.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

int32_t bmp_preview_load(const TextValue& file, uint8_t* destination, uint32_t capacity, int32_t& width,
                         int32_t& height) {
  return bmp_picture_load(file, destination, capacity, width, height);
}

// Run mode 15: line 1 of runmode.ini is the folder; parameter 3 set to 1
// asks for the picture browser with parameter 2 as its kind, otherwise the
// list browser lists every file.
void file_browser_task() {
  TextValue start, chosen, out;
  text_copy(start, config_state.runmode.project);
  if (start.len > 0 && start.bytes[start.len - 1] != '/') text_append(start, make_text("/"));
  if (config_state.runmode.parameter[2] == 1)
    text_copy(chosen, picture_browser(start, config_state.runmode.parameter[1], make_text("Choose a file")));
  else
    text_copy(chosen, list_browser(start, make_text("*.*")));
  // The path as this system spells it: listings are lower case.
  if (chosen.len > 0) text_assign(chosen, resolve_path(text_view(chosen)));

  text_copy(out, file_state.base_folder);
  text_append(out, make_text("temp"));
  ::mkdir(resolve_path(text_view(out)).c_str(), 0755);
  text_append(out, make_text("/browse.txt"));
  if (!open_write_safe(1, out)) return;
  select_output(1);
  print_line(chosen);
  deselect_output();
  file_close(1);
}

}  // namespace

void wire_file_browser(DispatcherTasks& tasks) {
  file_browser_previews.camera = camera_preview;
  file_browser_previews.model = model_preview;
  file_browser_previews.bmp = bmp_preview_load;
  tasks.task[15] = file_browser_task;
}
