// The benchmarks' engine: start-up as the engine makes it, headless, in a
// kit folder of the benchmark's own, with a tic limit that types Escape
// after the last step, and the test run's tasks in the dispatcher's table.
// Depends on the engine's libraries.
#pragma once
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "brain/brain.h"
#include "core/core.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "platform/raster/raster.h"
#include "project/project.h"
#include "simulation/simulation.h"
#include "ui/ui.h"

// The process's CPU time and the monotonic clock, in seconds.
inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double wall_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// How a benchmark's engine runs: the display mode (1: 640 x 480, 4: 800 x
// 600, 16: 1024 x 768), an input script, the virtual clock (steps as fast
// as they can be made) instead of the real one, and the threads the
// rasteriser draws on (one unless asked: figures are per core).
struct HeadlessOptions {
  int display_mode = 1;
  std::string input_script;
  bool virtual_clock = false;
  int draw_threads = 1;
};

// folder ends without "/". False (after saying why) when start-up fails.
inline bool headless_engine_start(const std::string& folder, int steps, const HeadlessOptions& options = {}) {
  tick_clock_init();
  if (!work_areas_init()) return false;
  text_assign(file_state.base_folder, folder + "/");
  text_assign(file_state.data_folder, folder + "/data/");
  HostIni ini;
  ini.host.mode = HostMode::headless;
  ini.max_tics = steps;
  ini.host.input_script = options.input_script;
  ini.virtual_clock = options.virtual_clock;
  std::string message;
  if (!host_open(ini.host, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
  }
  automation_start(ini);
  raster_threads_set(options.draw_threads);
  math_tables_load();
  text_state_reset();
  canvas_init();
  panels_load();
  config_state.display_mode_code = options.display_mode;
  int32_t width = 640, height = 480;
  display_mode_size(options.display_mode, width, height);
  display_create(width, height);
  pixel_format_set(11, 5, 0);
  ui_display_set(ui_display_of_buffers());
  project_tasks_fill(dispatcher_tasks);
  dispatcher_tasks.brain_runtime_reset = brain_runtime_reset;
  track_tasks_fill(dispatcher_tasks);
  run_loop_tasks_fill(dispatcher_tasks);
  return true;
}
