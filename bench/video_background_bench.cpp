// A video in the background of a busy scene: the demo race test-runs for a
// number of steps on the real clock in a headless engine, once as it is and
// once with a brain line that plays a video over the whole screen with
// play_task, and reports for each run the step schedule kept, the pictures
// drawn and the CPU time used. Run both through bench/video_background.sh,
// which makes the video and prints the two side by side.
// Usage: bench_video_background VIDEO|- [STEPS]   ("-" runs without a video)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "brain/brain_runtime.h"
#include "core/video_window.h"
#include "headless_engine.h"

namespace {

bool video_start(const TextValue& file, bool background, const VideoWindow& w) {
  return video_window_start(resolve_path(text_view(file)), background, w.left, w.top, w.width, w.height, w.repeat);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_video_background VIDEO|- [STEPS]\n");
    return 2;
  }
  const std::string video = argv[1];
  const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("glimmer-bench-video-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(GLIMMER_KIT_DIR))
    if (entry.is_directory()) fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
  // The demo with its first brain starting the video in its first tic.
  std::ifstream in(folder / "projects/demo/demo.prj", std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string project = buffer.str();
  if (video != "-") {
    fs::copy_file(video, folder / "background.mp4");
    const size_t at = project.find("@0\r\n");
    if (at == std::string::npos) return 1;
    project.insert(at + 4,
                   "if timer(element) = 0\r\n  play_set(0, 0, 640, 480, 1)\r\n  play_task(\"./background.mp4\")\r\n"
                   "endif\r\n");
  }
  std::ofstream(folder / "projects/demo/bench.prj", std::ios::binary) << project;
  fs::copy_file(folder / "projects/demo/demo.col", folder / "projects/demo/bench.col");
  std::ofstream(folder / "runmode.ini", std::ios::binary) << (folder / "projects/demo/bench.prj").string()
                                                          << "\r\n1\r\n0\r\n0\r\n0\r\n";

  if (!headless_engine_start(folder.string(), steps)) return 1;
  brain_runtime_hooks.video_start = video_start;
  brain_runtime_hooks.video_playing = video_window_playing;
  brain_runtime_hooks.video_stop = video_window_stop;

  const double cpu0 = cpu_seconds(), wall0 = wall_seconds();
  dispatcher();
  const double cpu = cpu_seconds() - cpu0, wall = wall_seconds() - wall0;
  automation_finish();
  fs::remove_all(folder);

  const RunStatistics& st = run_statistics();
  const double run_seconds = double(st.last_step_ns - st.first_step_ns) / 1e9;
  std::printf("%s: steps %u in %.3f s = %.3f steps per second, pictures %u (%.1f per second), cpu %.1f %% of one core\n",
              video == "-" ? "without video" : "with video", st.steps, run_seconds, (st.steps - 1) / run_seconds,
              st.pictures, st.pictures / run_seconds, cpu / wall * 100);
  return 0;
}
