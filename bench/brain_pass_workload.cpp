// The brain-pass workload: start values, the checksum gate, the files of
// the peers and the benchmark driver with its median report.
// Depends on core (work areas, files) and Google Benchmark.
#include "brain_pass_workload.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "core/work_areas.h"
#include "median_collector.h"

namespace {

// What one registered benchmark needs outside its own lambda. units is the work done by one
// iteration and turns its time into time per unit. For passes, checksum holds the result of the
// very first iteration, checked says that it is set, and gate turns false for good once a later
// iteration differs.
struct Unit {
  double units;
  bool pass;
  int64_t checksum = 0;
  bool checked = false;
  bool gate = true;
};
// Keyed by benchmark name. Filled on registration, updated while the passes run and read by
// run_benchmarks, which therefore prints in name order.
std::map<std::string, Unit> g_units;

// Resumes the search behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

}  // namespace

// The static keeps the first outcome: later calls neither repeat the setup nor retry one that
// failed.
bool workload_engine_init() {
  static bool ready = work_areas_init();
  return ready;
}

void workload_start_values() {
  // The clearing below covers all kElements records, so the brain entries are saved first. Only
  // those of the workload's elements are put back; the others stay 0.
  uint32_t entries[kElements];
  for (int i = 0; i < kElements; ++i) entries[i] = element_state(i).brain_entry;
  std::memset(element_states(), 0, sizeof(ElementState) * kElements);
  for (int i = 0; i < kWorkElements; ++i) {
    ElementState& s = element_state(i);
    s.brain_entry = entries[i];
    // Starts inside the walls: x runs from -9000 * 512 = -4608000 for element 0 to 8850 * 512 =
    // 4531200 for element 255, against kWall = 5120000.
    s.position[0] = (70 * i - 9000) * 512;
    s.position[1] = ((13 * i) % 500) * 512;
    s.position[2] = (50 * i - 6400) * 512;
    s.velocity[0] = (10 * (i % 7) - 30) * 512;
    s.velocity[1] = 0;
    s.velocity[2] = (8 * (i % 5) - 16) * 512;
    s.flags = kFlagOn | kFlagVisible | kFlagCollisions;
    int32_t* w = record_words(i);
    // The brain's variable holds an element reference, not an index. State and timer need no line
    // here, as the clearing left them 0.
    w[kWordTarget] = int32_t(element_ref(workload_target(i)));
    w[kWordHealth] = 1000;
  }
}

// The factors differ per field and per element, so values that trade places normally change the
// sum. It is formed in 64 bits because a z at the wall in the last element alone gives 5120000 * 5
// * 256 = 6553600000.
int64_t workload_checksum() {
  int64_t sum = 0;
  for (int i = 0; i < kWorkElements; ++i) {
    const ElementState& s = element_state(i);
    const int32_t* w = record_words(i);
    const int64_t v = int64_t(s.position[0]) + 3 * int64_t(s.position[1]) + 5 * int64_t(s.position[2]) +
                      7 * int64_t(s.velocity[0]) + 11 * int64_t(s.velocity[1]) + 13 * int64_t(s.velocity[2]) +
                      17 * int64_t(w[kWordState]) + 19 * int64_t(w[kWordTimer]) + 23 * int64_t(w[kWordHealth]);
    sum += int64_t(i + 1) * v;
  }
  return sum;
}

// A file that cannot be read gives a message and an empty string, and the caller goes on with
// that.
std::string workload_file(const std::string& name) {
  std::ifstream f(std::string(GLIMMER_BENCH_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  if (ss.str().empty()) std::fprintf(stderr, "bench/%s is missing or empty\n", name.c_str());
  return ss.str();
}

// Line ends are first reduced to LF and then widened, so that a CR LF already in the file does not
// become CR CR LF.
std::string workload_brain(int copy) {
  std::string text = workload_file("brain_pass.brn");
  text = replace_all(text, "COPY", std::to_string(copy));
  // Copy 0 gets 104729, copy 1 gets 112648.
  text = replace_all(text, "SALT", std::to_string(copy * 7919 + 104729));
  // Brain files have CR LF line ends.
  return replace_all(replace_all(text, "\r\n", "\n"), "\n", "\r\n");
}

std::string workload_lua_chunk(const std::string& dialect, int copy) {
  std::string text = workload_file("brain_pass_chunk_" + dialect + ".lua");
  text = replace_all(text, "COPY", std::to_string(copy));
  return replace_all(text, "SALT", std::to_string(copy * 7919 + 104729));
}

// The lambda owns copies of its arguments because it runs only later, in run_benchmarks.
void register_pass_benchmark(const std::string& name, std::function<void()> setup, std::function<void()> run) {
  // 256 * 3000 = 768000 units, so a pass is reported in nanoseconds per element and tic.
  g_units[name] = Unit{double(kWorkElements) * kWorkTics, true};
  benchmark::RegisterBenchmark(name.c_str(),
                               [name, setup, run](benchmark::State& st) {
                                 // The library may enter this function several times for one
                                 // benchmark, for trial runs and repetitions. The entry in g_units
                                 // outlives these calls, so all iterations are held against the
                                 // same first checksum.
                                 Unit& u = g_units[name];
                                 setup();
                                 for (auto _ : st) {
                                   st.PauseTiming();
                                   workload_start_values();
                                   st.ResumeTiming();
                                   run();
                                   st.PauseTiming();
                                   const int64_t c = workload_checksum();
                                   if (!u.checked) u.checksum = c, u.checked = true;
                                   else if (c != u.checksum) u.gate = false;
                                   st.ResumeTiming();
                                 }
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// The whole of once() is timed and no checksum is taken.
void register_unit_benchmark(const std::string& name, double units, std::function<void()> once) {
  g_units[name] = Unit{units, false};
  benchmark::RegisterBenchmark(name.c_str(),
                               [once](benchmark::State& st) {
                                 for (auto _ : st) once();
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

int run_benchmarks(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  benchmark_start(args);
  MedianCollector collector(benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&collector);
  int failed = 0;
  for (const auto& [name, u] : g_units) {
    const auto m = collector.median.find(name);
    // A benchmark without a median, such as one that was filtered out, gets no line. For the
    // others, 76.8 ms over 768000 units prints as 100.000.
    if (m == collector.median.end()) continue;
    // GetAdjustedRealTime is in the benchmark's unit (milliseconds).
    std::printf("RESULT %s %.3f\n", name.c_str(), m->second * 1e6 / u.units);
    if (u.pass) {
      std::printf("CHECKSUM %s %lld%s\n", name.c_str(), static_cast<long long>(u.checksum),
                  u.gate ? "" : " (iterations differ)");
      // Only a difference between iterations of the same peer fails the run. Checksums of
      // different peers are printed but not compared here.
      if (!u.gate) failed = 1;
    }
  }
  return failed;
}
