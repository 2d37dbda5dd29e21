// Test helper of the scene-initialisation and test-run tests: a headless
// engine in a fresh base folder holding a copy of the kit's files, its
// host.ini settings (input script, message log), the math tables and a
// display of the chosen mode wired to the 2D layer, so that a fixture
// project runs as `kit run` runs it: through the dispatcher's run mode 1.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "core/core.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "project/project.h"
#include "scene/scene.h"
#include "simulation/simulation.h"
#include "support/test_support.h"
#include "ui/ui.h"

namespace run_test {

// The kit folder's files (not its programs) copied into folder.
inline void copy_kit_files(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path kit = test_support::kit_folder();
  for (const auto& entry : fs::directory_iterator(kit)) {
    if (!entry.is_directory()) continue;  // the engine and kit programs
    fs::copy(entry.path(), fs::path(folder) / entry.path().filename(), fs::copy_options::recursive);
  }
}

inline std::string fixture(const std::string& name) { return test_support::fixtures_folder() + "runs/" + name; }

struct RunOptions {
  std::string script;       // the input script ("" for none)
  int32_t display_mode = 1;  // display mode code
  // The tic limit types Escape; it also keeps a run whose brain fails to
  // end it from running on.
  int32_t max_tics = 300;
};

class RunSession {
 public:
  explicit RunSession(const RunOptions& options = RunOptions{}) {
    folder = test_support::temp_folder();
    copy_kit_files(folder);
    std::filesystem::create_directories(folder + "brains");
    saved_base_ = file_state.base_folder;
    saved_data_ = file_state.data_folder;
    text_assign(file_state.base_folder, folder);
    text_assign(file_state.data_folder, folder + "data/");
    HostIni ini;
    ini.host.mode = HostMode::headless;
    if (!options.script.empty()) {
      test_support::write_file(folder + "input.txt", options.script);
      ini.host.input_script = folder + "input.txt";
    }
    ini.messages = folder + "messages.txt";
    ini.max_tics = options.max_tics;
    std::string message;
    started = host_open(ini.host, message);
    error = message;
    automation_start(ini);
    ini_ = ini;
    key_ring_clear();
    input_state.mouse_x = input_state.mouse_y = 0;
    input_state.mouse_buttons = 0;
    input_state.joysticks[0] = input_state.joysticks[1] = JoystickState{};
    math_tables_load();
    config_state.display_mode_code = options.display_mode;
    int32_t w, h;
    display_mode_size(config_state.display_mode_code, w, h);
    display_create(w, h);
    display_restore();
    pixel_format_set(11, 5, 0);
    canvas_init();
    fonts_forget();
    text_state_reset();
    ui_display_set(ui_display_of_buffers());
    config_state.quality_word = 0;
    scene_settings = SceneSettings{};
    settings_files.kelpo_ini = KelpoIni{};
    for (int i = 0; i < kElementTableSize; ++i) text_values.element_table[i].len = 0;
    elements.last = -1;
    saved_tasks_ = dispatcher_tasks;
    dispatcher_tasks = DispatcherTasks{};
    project_tasks_fill(dispatcher_tasks);
    dispatcher_tasks.brain_runtime_reset = brain_runtime_reset;
    track_tasks_fill(dispatcher_tasks);
    run_loop_tasks_fill(dispatcher_tasks);
  }
  ~RunSession() {
    automation_finish();
    dispatcher_tasks = saved_tasks_;
    run_picture_routine_set(nullptr);
    set_message_box_hook(nullptr);
    set_status_notice_hook(nullptr);
    set_tick_source(nullptr);
    ui_display_set(UiDisplay{});
    fonts_forget();
    config_state.display_mode_code = 1;
    HostConfig none;
    none.mode = HostMode::headless;
    std::string message;
    host_open(none, message);
    file_state.base_folder = saved_base_;
    file_state.data_folder = saved_data_;
  }
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // Copies a fixture project into projects/ of the base folder.
  void add_project(const std::string& name) {
    test_support::write_file(folder + "projects/" + name, test_support::read_file(fixture(name)));
  }
  void write(const std::string& relative, const std::string& bytes) {
    test_support::write_file(folder + relative, bytes);
  }
  std::string read(const std::string& relative) const { return test_support::read_file(folder + relative); }
  bool present(const std::string& relative) const { return test_support::file_present(folder + relative); }

  // Test-runs projects/<name> through the dispatcher, as the engine does for
  // run mode 1, and closes the logs.
  void run(const std::string& name) {
    write("runmode.ini", folder + "projects/" + name + "\r\n1\r\n0\r\n0\r\n0\r\n");
    dispatcher();
    automation_finish();
  }

  std::string messages() const { return read("messages.txt"); }

  // Frames of these tics are captured into frames/ of the base folder.
  void capture(const std::vector<int32_t>& tics) {
    ini_.capture = folder + "frames/";
    ini_.capture_tics = tics;
    automation_start(ini_);
  }

  std::string folder;
  bool started = false;
  std::string error;

 private:
  HostIni ini_;
  TextValue saved_base_;
  TextValue saved_data_;
  DispatcherTasks saved_tasks_{};
};

}  // namespace run_test
