// The dispatcher: the run-mode table, the loading before a task, the test
// run's completion marker and track, and the saving after the editors.
// Depends on config_files, host_input, files, text values, user messages.
#include "core/dispatcher.h"

#include <sys/stat.h>

#include "core/arena.h"
#include "core/automation.h"
#include "core/config_files.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/user_messages.h"

DispatcherTasks dispatcher_tasks{};
DispatcherState dispatcher_state{};

namespace {

const char* const kTaskNames[kRunModes] = {
    "stand-alone multi-project player",
    "test run",
    "collision-channel editor",
    "virtual editor",
    "",
    "element parameter editor",
    "self-executable builder",
    "visual editor",
    "explosion generator",
    "animation renamer",
    "scancode viewer",
    "display and sound quality settings",
    "3D background, fog and clipping settings",
    "brain editor",
    "display-area setup",
    "file browser",
    "text editor",
    "recorded-track saver",
    "new project",
    "project browser",
    "display configuration",
};

void not_available(int32_t mode) {
  std::string text = "This task is not available yet:|";
  text += run_mode_task_name(mode);
  user_message(text, " OK ");
}

// Overwrites out with the folder text and appends name directly, so folder must already end in a
// separator.
void folder_plus(TextValue& out, const TextValue& folder, std::string_view name) {
  text_copy(out, folder);
  TextValue n = make_text(name);
  text_append(out, n);
}

// The completion marker: base folder + "temp\wasok.dat" holding "wasok".
void write_completion_marker(TextValue& path) {
  folder_plus(path, file_state.base_folder, "temp");
  ::mkdir(resolve_path(text_view(path)).c_str(), 0755);
  folder_plus(path, file_state.base_folder, "temp\\wasok.dat");
  if (open_write(1, path)) {
    select_output(1);
    print_line(make_text("wasok"));
    deselect_output();
    file_close(1);
  }
}

void test_run_mode(TextValue& path) {
  folder_plus(path, file_state.base_folder, "temp\\wasok.dat");
  file_delete(path);
  if (!dispatcher_tasks.task[1]) {
    not_available(1);
    return;
  }
  dispatcher_tasks.task[1]();
  if (dispatcher_tasks.run_result_message) dispatcher_tasks.run_result_message();
  const int32_t bytes = dispatcher_tasks.track_recorded_bytes ? dispatcher_tasks.track_recorded_bytes() : 0;
  if (bytes > 0) {
    std::string text = "A ";
    text += text_string(int_to_text(bytes / 720));
    text +=
        " seconds track was successfully recorded!|Use the 'Save Recorded Track As' tool to|save it as a new "
        "track-type element's aspect";
    user_message(text, " OK ");
    folder_plus(path, file_state.base_folder, "data/currtrck.i3d");
    if (dispatcher_tasks.track_save && !dispatcher_tasks.track_save(path))
      user_message("The recorded track could not be saved:|" + text_string(path) + "|The file on disk was left as it was.",
                   " OK ");
  }
  write_completion_marker(path);
}

// Mode 14: the first four "/" sub-fields of field 37 are the display area.
void display_area_mode(TextValue& field, TextValue& sub) {
  if (!dispatcher_tasks.display_area_setup) {
    not_available(14);
    return;
  }
  const int32_t e = dispatcher_state.current_element;
  if (e < 0 || e >= kElementTableSize - 1) return;
  TextValue& record = text_values.element_table[e];
  text_copy(field, field_get(record, 37, '|'));
  int32_t area[4];
  for (int i = 0; i < 4; ++i) area[i] = text_to_int(field_get(field, i + 1, '/'));
  dispatcher_tasks.display_area_setup(area);
  for (int i = 0; i < 4; ++i) {
    text_copy(sub, int_to_text(area[i]));
    text_copy(field, field_set(field, i + 1, sub, '/'));
  }
  text_copy(record, field_set(record, 37, field, '|'));
}

void save_all() {
  // A task asked to end from outside leaves without saving.
  if (input_state.end_requested) return;
  if (dispatcher_tasks.configuration_save) dispatcher_tasks.configuration_save();
  if (dispatcher_tasks.project_save) dispatcher_tasks.project_save(config_state.runmode.project);
}

}  // namespace

const char* run_mode_task_name(int32_t mode) {
  if (mode < 0 || mode >= kRunModes) return "";
  return kTaskNames[mode];
}

bool run_mode_saves(int32_t mode) {
  switch (mode) {
    case 2:
    case 3:
    case 5:
    case 11:
    case 12:
    case 13:
    case 14:
      return true;
    default:
      return false;
  }
}

bool run_mode_works_on_file(int32_t mode) { return mode == 15 || mode == 16 || mode == 20; }

int dispatcher() {
  TextValue* texts[3];
  for (TextValue*& t : texts) t = text_take();
  host_cursor_show(false);
  runmode_read();
  const int32_t mode = config_state.runmode.mode;
  // A test run and the player count tics by run-loop steps from the start,
  // so that an input script's tic N is step N of the run.
  if (mode == 0 || mode == 1) automation_tics_by_steps();

  // Keys typed while the front-end started the engine are dropped. The
  // bound only guards against a flood that never pauses.
  for (int i = 0; i < 100000; ++i) {
    pump_messages();
    take_key();
    if (input_state.key_scancode == 0) break;
  }

  if (mode == 0) {
    text_copy(file_state.data_folder, file_state.base_folder);
    folder_plus(file_state.extraction_file, file_state.data_folder, "temp.tmp");
    dispatcher_state.standalone_player = true;
    if (dispatcher_tasks.start_of_run_variation) dispatcher_tasks.start_of_run_variation(true);
    if (dispatcher_tasks.task[0]) dispatcher_tasks.task[0]();
    else not_available(0);
  } else {
    folder_plus(file_state.data_folder, file_state.base_folder, "data/");
    dispatcher_state.standalone_player = false;
    if (dispatcher_tasks.brain_runtime_reset) dispatcher_tasks.brain_runtime_reset();
    area_clear(Area::collision_table);
    if (dispatcher_tasks.configuration_load) dispatcher_tasks.configuration_load();
    wait_mouse_release();
    flush_input();
    if (dispatcher_tasks.project_load && !run_mode_works_on_file(mode)) dispatcher_tasks.project_load(config_state.runmode.project);
    int32_t current = config_state.runmode.parameter[0];
    if ((mode == 3 || mode == 5) && dispatcher_tasks.last_element_index) {
      const int32_t last = dispatcher_tasks.last_element_index();
      if (current > last) current = last;
    }
    dispatcher_state.current_element = current;
    if (dispatcher_tasks.current_element_set) dispatcher_tasks.current_element_set(current);
    folder_plus(dispatcher_state.error_picture_path, file_state.data_folder, "error.bmp");

    if (mode == 1) {
      test_run_mode(*texts[0]);
    } else if (mode == 14) {
      display_area_mode(*texts[0], *texts[1]);
      if (dispatcher_tasks.display_area_setup) save_all();
    } else if (mode >= 2 && mode < kRunModes && mode != 4) {
      if (dispatcher_tasks.task[mode]) {
        dispatcher_tasks.task[mode]();
        if (run_mode_saves(mode)) save_all();
        // The text editor keeps its position with the configuration.
        else if (mode == 16 && dispatcher_tasks.configuration_save) dispatcher_tasks.configuration_save();
      } else {
        not_available(mode);
      }
    }
    // Mode 4 and modes outside the table load and do nothing else.
  }

  host_cursor_show(true);
  for (int i = 2; i >= 0; --i) text_release(texts[i]);
  return 0;
}
