// Start-up in its fixed order, window and display creation, and the exit.
// Depends on the work areas, files, math tables, config_files, host_input,
// automation, the dispatcher, and the host and display layers.
#include "core/startup.h"

#include <cstdio>
#include <string>

#include "core/automation.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/fatal.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "core/work_areas.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "platform/raster/raster.h"

StartupHooks startup_hooks{};

namespace {

bool g_device = false;

TextValue folder_plus(const TextValue& folder, std::string_view name) {
  TextValue t;
  text_copy(t, folder);
  TextValue n = make_text(name);
  text_append(t, n);
  return t;
}

void stop_box(const char* why) { engine_message(why); }

// Window and display creation: one engine per caption, the display mode
// choice, the window, the display buffers, the scene device, joysticks.
bool window_create() {
  if (!host_headless() && !instance_lock_acquire(kWindowCaption)) {
    std::fprintf(stderr, "Another engine is already running on this display\n");
    return false;
  }
  display_mode_choose(host_display_modes());
  int32_t width, height;
  display_mode_size(config_state.display_mode_code, width, height);
  std::string message;
  if (!host_window_create(kWindowCaption, width, height, message)) {
    engine_message(message);
    return false;
  }
  set_stop_message_hook(stop_box);
  if (!display_create(width, height)) {
    engine_message(display_last_error());
    return false;
  }
  display_present();
  if (startup_hooks.device_create) {
    if (const char* why = startup_hooks.device_create()) {
      engine_message(why);
      return false;
    }
    g_device = true;
  }
  host_joysticks_open();
  return true;
}

}  // namespace

void engine_message(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  if (automation_logging()) {
    automation_log(std::string("system: ") + std::string(text));
    return;
  }
  if (host_headless()) return;
  const std::string ok = "OK";
  host_message_box(host_title(kWindowCaption), std::string(text) + "\r\n", &ok, 1);
}

void engine_message(const TextValue& text) { engine_message(text_view(text)); }

int engine_start() {
  // 1. The tick clock's divisor.
  tick_clock_init();

  // 2. The fixed work areas, the scratch pool and the permanent texts.
  if (!work_areas_init()) {
    std::fprintf(stderr, "The engine's work areas cannot be set up\n");
    return 1;
  }

  // This platform's settings come first, so that every message of an
  // automated run reaches its log.
  text_copy(file_state.base_folder, current_folder());
  const HostIni ini = host_ini_read();
  raster_threads_set(ini.draw_threads);
  std::string message;
  const bool host_ok = host_open(ini.host, message);
  automation_start(ini);
  if (!ini.error.empty()) engine_message(ini.error);
  if (!host_ok) {
    engine_message(message);
    automation_finish();
    return 1;
  }

  // 3. Folders and tables.
  const TextValue runmode_path = folder_plus(file_state.base_folder, "runmode.ini");
  if (file_exists(runmode_path)) file_state.data_folder = folder_plus(file_state.base_folder, "data/");
  else text_copy(file_state.data_folder, file_state.base_folder);
  text_assign(file_state.extraction_file, "temp.tmp");
  math_tables_load();
  if (startup_hooks.tables_load) startup_hooks.tables_load();

  int code = 1;
  bool network = false;
  bool network_failed = false;
  // 4. Network play when netmode.ini is present.
  if (file_exists(folder_plus(file_state.base_folder, "netmode.ini")) && startup_hooks.network_open) {
    network = startup_hooks.network_open();
    network_failed = !network;
  }
  if (!network_failed) {
    // 5. The base folder; quality.dat is read once and removed.
    text_copy(file_state.base_folder, current_folder());
    quality_read_and_delete();
    // 6. The window and the display.
    if (window_create()) {
      // 7. Accelerators: Alt+Enter is handled by the host layer itself.
      // 8.
      quality_write();
      // 9.
      if (startup_hooks.display_2d_init) startup_hooks.display_2d_init();
      // 10.
      code = dispatcher();
      // 11.
      quality_write();
    }
  }
  // 12.
  if (network && startup_hooks.network_close) startup_hooks.network_close();
  // 13.
  if (g_device && startup_hooks.device_release) startup_hooks.device_release();
  automation_finish();
  set_stop_message_hook(nullptr);
  host_close();
  instance_lock_release();
  return code;
}
