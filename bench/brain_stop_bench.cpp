// What the stop checks cost: brains that loop with goto and brains that call
// execute, compiled with their stop checks (a compare and a jump at every
// goto back and after every execute) and without them. The two forms are
// timed in pairs, one right after the other, so that a machine whose load
// changes slows both alike; the median of the pairs' ratios is the cost.
// Both forms must leave the same records.
// Usage: bench_brain_stop [PAIRS]
// Depends on the engine (compiler, brain pass).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "brain_pass_workload.h"
#include "core/element_record.h"
#include "headless_engine.h"

namespace {

constexpr int kLoopElements = 64;
constexpr int kLoopRounds = 200;     // goto rounds per brain run
constexpr int kExecutors = 128;      // elements 0..127 execute 128..255
constexpr int kExecutesPerRun = 8;
constexpr int kPasses = 200;

std::string g_folder;

// A loop of kLoopRounds rounds per run: the smallest body a loop has, so the
// check is the largest share of it that it can be.
const char kLoopBrain[] =
    "; counts to 200 with goto each tic\r\n"
    "var i\r\n"
    "var sum\r\n"
    "i = 0\r\n"
    "again:\r\n"
    "sum = sum + i\r\n"
    "i = i + 1\r\n"
    "if i < 200\r\n"
    "  goto again\r\n"
    "endif\r\n";

const char kExecutorBrain[] =
    "; runs the brain of the element 128 further on eight times\r\n"
    "var calls\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "execute(element#128)\r\n"
    "calls = calls + 8\r\n";

const char kExecutedBrain[] =
    "; is executed, and counts\r\n"
    "var runs\r\n"
    "runs = runs + 1\r\n";

void write_text(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

uint32_t g_code_bytes[2][2];  // [workload][with checks]

// Compiles the elements' brains (file per element) with or without checks
// and sets the flags: the first `running` elements on, the rest off.
bool compile(int workload, bool checks) {
  const int n = workload == 0 ? kLoopElements : 2 * kExecutors;
  for (int i = 0; i < n; ++i) {
    const std::string file = workload == 0 ? "loop.brn" : i < kExecutors ? "executor.brn" : "executed.brn";
    text_assign(text_values.element_table[i], "E" + std::to_string(i) + "|a|s|" + g_folder + file + "|0");
  }
  elements.last = n - 1;
  brain_compile.error_flag = false;
  brain_compile.stop_checks_omitted = !checks;
  compile_all_brains(n);
  brain_compile.stop_checks_omitted = false;
  g_code_bytes[workload][checks] = brain_code_used();
  return !brain_compile.error_flag;
}

void start_values(int workload) {
  const int n = workload == 0 ? kLoopElements : 2 * kExecutors;
  for (int i = 0; i < n; ++i) {
    ElementState& s = element_state(i);
    s.flags = workload == 0 || i < kExecutors ? uint32_t(kFlagOn) : 0u;
    int32_t* w = record_words(i);
    w[255] = w[254] = 0;
  }
}

int64_t words_sum(int workload) {
  const int n = workload == 0 ? kLoopElements : 2 * kExecutors;
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += int64_t(i + 1) * (record_words(i)[255] + 3 * int64_t(record_words(i)[254]));
  return sum;
}

// The runs of one form: kPasses passes from the start values, in ns per
// loop round or execute; sum gets the records' words.
double timed_run(int workload, bool checks, int64_t& sum) {
  if (!compile(workload, checks)) {
    std::fprintf(stderr, "%s\n", text_string(brain_compile.error_text).c_str());
    std::exit(1);
  }
  start_values(workload);
  const double t0 = wall_seconds();
  for (int k = 0; k < kPasses; ++k) brain_pass();
  const double t = wall_seconds() - t0;
  sum = words_sum(workload);
  const double units =
      workload == 0 ? double(kPasses) * kLoopElements * kLoopRounds : double(kPasses) * kExecutors * kExecutesPerRun;
  return t * 1e9 / units;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 41;
  if (pairs < 1) {
    std::fprintf(stderr, "usage: bench_brain_stop [PAIRS of at least 1]\n");
    return 2;
  }
  if (!workload_engine_init()) return 1;
  char tmpl[] = "/tmp/glimmer-brain-stop-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  g_folder = std::string(tmpl) + "/";
  write_text(g_folder + "loop.brn", kLoopBrain);
  write_text(g_folder + "executor.brn", kExecutorBrain);
  write_text(g_folder + "executed.brn", kExecutedBrain);
  bool same = true;
  std::printf("stop checks, %d pairs of runs of %d passes\n", pairs, kPasses);
  for (int w = 0; w < 2; ++w) {
    std::vector<double> with, without, ratio;
    int64_t sum_with = 0, sum_without = 0;
    for (int k = 0; k < pairs; ++k) {
      // Which form runs first alternates.
      const bool first = k % 2 == 0;
      const double a = timed_run(w, first, first ? sum_with : sum_without);
      const double b = timed_run(w, !first, first ? sum_without : sum_with);
      with.push_back(first ? a : b);
      without.push_back(first ? b : a);
      ratio.push_back(with.back() / without.back());
    }
    const bool equal = sum_with == sum_without && sum_with != 0;
    same = same && equal;
    const char* name = w == 0 ? "goto_loop" : "execute";
    std::printf("  %-10s %7.3f ns with the checks, %7.3f without (per %s): %+.2f %% (median of the pairs)\n", name,
                median(with), median(without), w == 0 ? "round" : "execute", (median(ratio) - 1) * 100);
    std::printf("  %-10s code %u bytes with the checks, %u without; records %s\n", "", g_code_bytes[w][1],
                g_code_bytes[w][0], equal ? "the same" : "DIFFER");
    std::printf("RESULT stop_check_%s %.3f\n", name, (median(ratio) - 1) * 100);
  }
  std::filesystem::remove_all(g_folder);
  return same ? 0 : 1;
}
