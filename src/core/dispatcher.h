// The dispatcher: reads runmode.ini and performs the one task of this
// launch. The tasks are built above core, so the engine's main fills a
// table of them; a task slot left empty tells the user, in a message box,
// that the task is not available yet, and the launch ends normally.
// Depends on config_files, host_input, files, text values and user messages.
#pragma once
#include <cstdint>

#include "core/text_value.h"

constexpr int kRunModes = 21;

struct DispatcherTasks {
  // One task per run mode (index = mode). Mode 1's task is the test run;
  // modes 4 and 14 use none (mode 14 calls display_area_setup). Modes 15 and
  // up are the front-end's own: the file browser, the text editor, the
  // recorded-track saver, the new project, the project browser and the
  // display configuration.
  void (*task[kRunModes])();

  // After a test run (mode 1).
  void (*run_result_message)();
  int32_t (*track_recorded_bytes)();           // bytes in the track recording buffer
  bool (*track_save)(const TextValue& path);   // saves the recording there; false when it could not
  // Mode 14: edits the display area (x1, y1, x2, y2) of the current element.
  void (*display_area_setup)(int32_t area[4]);

  // Loading and saving for every mode but 0. Empty slots do nothing.
  void (*configuration_load)();                // kelpo.ini, then curpaths.ini
  void (*configuration_save)();                // kelpo.ini, then curpaths.ini
  void (*project_load)(const TextValue& path);
  void (*project_save)(const TextValue& path);

  // The project's and the brains' state the dispatcher sets.
  void (*brain_runtime_reset)();
  void (*start_of_run_variation)(bool on);
  int32_t (*last_element_index)();             // -1 when the project is empty
  void (*current_element_set)(int32_t index);
};
extern DispatcherTasks dispatcher_tasks;

// What the dispatcher sets for the task it runs.
struct DispatcherState {
  // The current element as the dispatcher set it from parameter 1.
  int32_t current_element = 0;
  // Set while the engine is the stand-alone multi-project player (mode 0).
  bool standalone_player = false;
  // Data folder + "error.bmp", set for every mode but 0.
  TextValue error_picture_path{0, {}};
};
extern DispatcherState dispatcher_state;

// The name of a run mode's task as the user reads it ("visual editor").
const char* run_mode_task_name(int32_t mode);
// True for the modes that save the configuration and the project afterwards.
bool run_mode_saves(int32_t mode);
// True for the modes that work on a file or folder instead of a project
// (the file browser and the text editor tried from the front-end): the first
// line of runmode.ini names it and no project is loaded or saved (the display
// configuration, mode 20, works on no project at all). The text
// editor's mode saves the configuration afterwards (it holds the editor's
// position).
bool run_mode_works_on_file(int32_t mode);

// Performs the task; returns 0.
int dispatcher();
