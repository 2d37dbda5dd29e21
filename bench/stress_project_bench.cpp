// The stress project: test runs of projects of 16, 64 and 256 elements (a
// camera and visuals that move, turn round at the walls and when they touch,
// every pair of visuals on collision channel 1) in a headless engine on the
// virtual clock with drawing off, so that steps follow each other as fast as
// the run loop, the collision pass and the brain pass make them. Reports
// steps per second and the cost of a step per size and its growth, and a
// checksum of the elements' final state that must not change with the
// engine's speed. Each size runs in a fresh process.
// Usage: bench_stress_project [STEPS [SIZE...]]
// Depends on the engine's libraries (headless start-up, dispatcher, run loop).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_engine.h"
#include "project/project_file.h"

namespace {

namespace fs = std::filesystem;

std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string read_file(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

bool write_file(const fs::path& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string metres(int thousandths) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d.%03d", thousandths < 0 ? "-" : "", std::abs(thousandths) / 1000,
                std::abs(thousandths) % 1000);
  return buf;
}

// Element 0 is the camera; the visuals stand on a grid in the box of 40
// metres, 0.5 metres in radius, with speeds of 1.5 to 8 metres a second.
std::string project_text(int size, const std::string& brain) {
  std::string text = ";Stress project of " + std::to_string(size) + " elements\n" + std::to_string(size) + "\n";
  text +=
      "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0|10|-30|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|"
      "0|0|0.000|0.000|0.000|0|0|0|0|0|0|0|1|0|0|0|0/0/639/479/0/20&40/7|0/1|4096/2/50/0|14815378\n";
  const int side = 16;
  for (int i = 1; i < size; ++i) {
    const int gx = (i - 1) % side, gz = (i - 1) / side;
    const int x = -19000 + gx * 2500, z = -19000 + gz * 2500;
    const int vx = 1500 + (i * 733) % 6500, vz = 1500 + (i * 1237) % 6500;
    text += "Mover " + std::to_string(i) + "|./visuals/default_.v3d|./sounds/null_.wav|-|" + metres(x) + "|0|" +
            metres(z) + "|0|0|0|0.000|0|0.000|0|0|0|" + metres(i % 2 ? vx : -vx) + "|0.000|" +
            metres(i % 3 ? vz : -vz) + "|0|0|0|0.000|0.000|0.000|0|0|0|0|0|1|0.500|1|0|0|11|" +
            "0/0/639/479/0/20&40/7|0/1|4096/2/50/0|14815378\n";
  }
  text += "||\n@0\n";
  for (int i = 1; i < size; ++i) text += "@" + std::to_string(i) + "\n" + brain;
  return crlf(text);
}

// Every pair of visuals on channel 1; fog, background and clipping as a
// small outdoor scene has them.
std::string collision_file(int size) {
  std::string col(kCollisionFileSize, '\0');
  for (int i = 1; i < size; ++i)
    for (int j = i + 1; j < size; ++j) col[256 * i + j] = 1;
  const int32_t settings[9] = {30, 60, int32_t(0xFF1020C0u), 100, 0, 479, 0, 0, 100};
  std::memcpy(col.data() + kCollisionSettingsOffset, settings, sizeof settings);
  return col;
}

constexpr int kFirstTimedPicture = 10;
int g_pictures = 0;
double g_timed_from = 0, g_last_picture = 0;

struct SizeResult {
  int size = 0;
  double steps_per_second = 0;
  double us_per_step = 0;
  long long checksum = 0;
  long long touches = 0;  // the touches the brains counted
  unsigned steps = 0;
};

// One size in this process: the project written into a copy of the kit
// folder, run by the dispatcher until the tic limit types Escape.
bool run_size(int size, int steps, SizeResult& r) {
  const fs::path folder =
      fs::temp_directory_path() / ("glimmer-bench-stress-" + std::to_string(::getpid()) + "-" + std::to_string(size));
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(GLIMMER_KIT_DIR))
    if (entry.is_directory()) fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
  fs::create_directories(folder / "projects");
  const std::string brain = crlf(read_file(std::string(GLIMMER_BENCH_DIR) + "/stress_brain.brn"));
  if (brain.empty()) {
    std::fprintf(stderr, "bench/stress_brain.brn is missing\n");
    return false;
  }
  if (!write_file(folder / "projects/stress.prj", project_text(size, brain)) ||
      !write_file(folder / "projects/stress.col", collision_file(size)) ||
      !write_file(folder / "runmode.ini", (folder / "projects/stress.prj").string() + "\r\n1\r\n0\r\n0\r\n0\r\n"))
    return false;
  HeadlessOptions options;
  options.virtual_clock = true;
  if (!headless_engine_start(folder.string(), steps, options)) return false;
  // Drawing off: the picture routine only notes the time. The run loop
  // learns at its first wait that the clock is virtual (one sleep), so the
  // steps are timed from the tenth picture on.
  run_picture_routine_set([] {
    if (++g_pictures == kFirstTimedPicture) g_timed_from = wall_seconds();
    g_last_picture = wall_seconds();
  });
  dispatcher();
  automation_finish();
  fs::remove_all(folder);

  const RunStatistics& st = run_statistics();
  if (st.steps < 2 || elements.last != size - 1) {
    std::fprintf(stderr, "the stress project of %d elements did not run (%u steps)\n", size, st.steps);
    return false;
  }
  // One picture per step after its wait.
  const int timed_steps = g_pictures - kFirstTimedPicture;
  if (timed_steps < 1) {
    std::fprintf(stderr, "too few steps to time: give more than %d\n", kFirstTimedPicture);
    return false;
  }
  const double seconds = g_last_picture - g_timed_from;
  r.size = size;
  r.steps = st.steps;
  r.steps_per_second = timed_steps / seconds;
  r.us_per_step = seconds * 1e6 / timed_steps;
  long long sum = 0;
  for (int i = 0; i < size; ++i) {
    const ElementState& s = element_state(i);
    const int32_t* w = reinterpret_cast<const int32_t*>(&s);
    sum += (long long)(i + 1) * (s.position[0] + 3LL * s.position[2] + 5LL * s.velocity[0] + 7LL * s.velocity[2] +
                                 11LL * w[255] + 13LL * s.run_count);
  }
  r.checksum = sum;
  for (int i = 0; i < size; ++i) r.touches += reinterpret_cast<const int32_t*>(&element_state(i))[255];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::atoi(argv[1]) : 3000;
  std::vector<int> sizes;
  for (int k = 2; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {16, 64, 256};
  for (int n : sizes)
    if (n < 2 || n > kElements || steps < 2) {
      std::fprintf(stderr, "usage: bench_stress_project [STEPS of at least 2 [SIZE of 2 to 256...]]\n");
      return 2;
    }
  std::vector<SizeResult> results;
  for (int n : sizes) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      close(fds[0]);
      SizeResult r;
      const bool ok = run_size(n, steps, r);
      const bool sent = ok && write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
      _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    SizeResult r;
    const bool got = read(fds[0], &r, sizeof r) == ssize_t(sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    results.push_back(r);
  }
  std::printf("stress project, %d steps, virtual clock, drawing off\n", steps);
  std::printf("  %8s %12s %12s %14s %10s %10s  %s\n", "elements", "steps/s", "us/step", "us/step/elem", "growth",
              "touches", "checksum");
  for (size_t k = 0; k < results.size(); ++k) {
    const SizeResult& r = results[k];
    char growth[32] = "";
    if (k > 0)
      std::snprintf(growth, sizeof growth, "x%.2f", r.us_per_step / results[k - 1].us_per_step);
    std::printf("  %8d %12.0f %12.1f %14.3f %10s %10lld  %lld\n", r.size, r.steps_per_second, r.us_per_step,
                r.us_per_step / r.size, growth, r.touches, r.checksum);
    std::printf("RESULT stress_%d %.1f\nCHECKSUM stress_%d %lld\n", r.size, r.steps_per_second, r.size, r.checksum);
  }
  return 0;
}
