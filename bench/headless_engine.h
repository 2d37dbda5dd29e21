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

// folder ends without "/". False (after saying why) when start-up fails.
inline bool headless_engine_start(const std::string& folder, int steps) {
  tick_clock_init();
  if (!work_areas_init()) return false;
  text_assign(file_state.base_folder, folder + "/");
  text_assign(file_state.data_folder, folder + "/data/");
  HostIni ini;
  ini.host.mode = HostMode::headless;
  ini.max_tics = steps;
  std::string message;
  if (!host_open(ini.host, message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
  }
  automation_start(ini);
  math_tables_load();
  text_state_reset();
  canvas_init();
  panels_load();
  config_state.display_mode_code = 1;
  display_create(640, 480);
  pixel_format_set(11, 5, 0);
  ui_display_set(ui_display_of_buffers());
  project_tasks_fill(dispatcher_tasks);
  dispatcher_tasks.brain_runtime_reset = brain_runtime_reset;
  track_tasks_fill(dispatcher_tasks);
  run_loop_tasks_fill(dispatcher_tasks);
  return true;
}
