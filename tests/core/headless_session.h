// Test helper of the core tests: a headless host with an input script and
// host.ini settings, set up as start-up does, and the engine's folders
// pointed at a fresh temporary folder. Everything is put back afterwards.
#pragma once
#include <string>

#include "core/automation.h"
#include "core/config_files.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/user_messages.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "support/test_support.h"

class HeadlessSession {
 public:
  // script: the input script's text ("" for none).
  explicit HeadlessSession(const std::string& script = "", HostIni ini = HostIni{}) {
    folder = test_support::temp_folder();
    saved_base_ = file_state.base_folder;
    saved_data_ = file_state.data_folder;
    text_assign(file_state.base_folder, folder);
    text_assign(file_state.data_folder, folder + "data/");
    ini.host.mode = HostMode::headless;
    if (!script.empty()) {
      test_support::write_file(folder + "input.txt", script);
      ini.host.input_script = folder + "input.txt";
    }
    std::string message;
    started = host_open(ini.host, message);
    error = message;
    display_restore();  // a loss left by an earlier test ends with its window
    automation_start(ini);
    key_ring_clear();
    input_state.mouse_x = input_state.mouse_y = 0;
    input_state.mouse_buttons = 0;
    input_state.joysticks[0] = input_state.joysticks[1] = JoystickState{};
    config_state.display_mode_code = 1;
  }
  ~HeadlessSession() {
    automation_finish();
    set_message_box_hook(nullptr);
    set_status_notice_hook(nullptr);
    set_tick_source(nullptr);
    HostConfig none;
    none.mode = HostMode::headless;
    std::string message;
    host_open(none, message);
    file_state.base_folder = saved_base_;
    file_state.data_folder = saved_data_;
  }
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  std::string folder;
  bool started = false;
  std::string error;

 private:
  TextValue saved_base_;
  TextValue saved_data_;
};
