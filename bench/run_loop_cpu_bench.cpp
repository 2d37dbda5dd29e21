// The run loop's cost at rest: an almost empty project (one camera) test-runs
// for 300 steps (10 seconds of the real clock) in a headless engine set up
// as start-up sets one up, and the program reports the CPU time the engine
// used during the run as a share of one core, and the step schedule it kept
// (steps per second from the monotonic clock at the first and the last
// step). Both figures come from the same run.
// With --demo the demo race runs instead, driven by the demo test's input
// script, at 640 x 480 or, with --display=1024x768 (or 800x600), larger;
// the CPU time per step is then the figure to watch. The rasteriser draws
// on one thread unless --threads=N says otherwise.
// Usage: bench_run_loop [STEPS] [--demo] [--display=WIDTHxHEIGHT] [--threads=N]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "headless_engine.h"
#include "scene/scene.h"

namespace {

const char kProject[] =
    ";An almost empty project: one camera\r\n"
    "1\r\n"
    "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
    "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|0|0/0/639/479/0/20&40/7|0/1|4096/2/50/0|14815378\r\n"
    "||\r\n"
    "@0\r\n";

}  // namespace

int main(int argc, char** argv) {
  int steps = 300;
  bool demo = false;
  HeadlessOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--demo") demo = true;
    else if (a == "--display=640x480") options.display_mode = 1;
    else if (a == "--display=800x600") options.display_mode = 4;
    else if (a == "--display=1024x768") options.display_mode = 16;
    else if (a.rfind("--threads=", 0) == 0) options.draw_threads = std::atoi(a.c_str() + 10);
    else if (!a.empty() && a[0] != '-') steps = std::atoi(a.c_str());
    else steps = 0;
  }
  if (steps < 2 || options.draw_threads < 1) {
    std::fprintf(stderr,
                 "usage: bench_run_loop [STEPS of at least 2] [--demo] [--display=640x480|800x600|1024x768] "
                 "[--threads=N]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("glimmer-bench-run-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(GLIMMER_KIT_DIR))
    if (entry.is_directory()) fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
  fs::create_directories(folder / "projects");
  FILE* f = std::fopen((folder / "projects/empty.prj").c_str(), "wb");
  if (!f) return 1;
  std::fwrite(kProject, 1, sizeof kProject - 1, f);
  std::fclose(f);
  f = std::fopen((folder / "runmode.ini").c_str(), "wb");
  if (!f) return 1;
  std::fprintf(f, "%s\r\n1\r\n0\r\n0\r\n0\r\n",
               (folder / (demo ? "projects/demo/demo.prj" : "projects/empty.prj")).c_str());
  std::fclose(f);
  if (demo) options.input_script = GLIMMER_DEMO_DRIVE;

  if (!headless_engine_start(folder.string(), steps, options)) return 1;

  // The dispatcher loads the project and runs it; the run's own share of
  // the time is measured between its first and its last step.
  const double cpu0 = cpu_seconds(), wall0 = wall_seconds();
  dispatcher();
  const double cpu = cpu_seconds() - cpu0, wall = wall_seconds() - wall0;
  automation_finish();
  fs::remove_all(folder);

  const RunStatistics& st = run_statistics();
  const double run_seconds = double(st.last_step_ns - st.first_step_ns) / 1e9;
  const double rate = (st.steps - 1) / run_seconds;
  std::printf("steps %u, pictures %u, %.3f s from the first step to the last\n", st.steps, st.pictures,
              run_seconds);
  std::printf("schedule: %.4f steps per second (%+.3f %% off 30; goal within 0.1 %%)\n", rate,
              (rate / 30.0 - 1) * 100);
  int32_t width = 640, height = 480;
  display_mode_size(options.display_mode, width, height);
  std::printf("%s at %d x %d, drawn on %d thread%s\n", demo ? "the demo race" : "an almost empty project", int(width),
              int(height), raster_threads(), raster_threads() == 1 ? "" : "s");
  std::printf("cpu: %.3f s of %.3f s wall for the whole task: %.2f %% of one core (goal under %s), %.2f ms per step\n",
              cpu, wall, cpu / wall * 100, demo ? (options.display_mode == 1 ? "15 %" : "30 %") : "5 %",
              cpu * 1000 / st.steps);
  return 0;
}
