// Generated hostile brains: every instruction called with extreme arguments
// (0, -1, the largest and smallest numbers, numbers just past the ends of the
// records, globals and words, references to the element itself, its
// neighbours and the last record), register_set on arbitrary words, execute
// of the element itself and of its neighbours, texts at the length limit,
// and the file statements with absolute paths, ".." and devices (every file
// they can reach lies in the test's own folder, or is a device).
// Whatever the brain does, the engine goes on: no crash, every brain pass
// ends, execute's depth comes back to 0, the text pool is as it was, and the
// areas no instruction may change (the math tables, the routine table, the
// string pool, the compiled code) stay as they were.
// GLIMMER_HOSTILE_BRAINS sets how many brains are generated (default 150);
// scripts/hostile_brains.sh runs a long campaign under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "brain_harness.h"
#include "core/arena.h"
#include "core/text_value.h"
#include "support/test_support.h"

namespace {

// Instructions that wait for a person (pause) or leave the run are left out:
// they would only stop the generated run, not test the routine. execute is
// generated once per brain below, never twice: two executes of itself per
// level would never end (the stop of a pass that runs too long has tests
// of its own).
bool generated(const InstructionRow& row) {
  const std::string name = row.name;
  return name != "pause" && name != "exit" && name != "execute";
}

const char* const kExtremes[] = {
    "0",           "-1",         "1",          "2147483647", "-2147483647", "1020",       "1024",
    "2047",        "2048",       "4095",       "4096",       "99999",       "-99999",     "255",
    "256",         "element",    "element#1",  "element#253", "element#3", "184320",     "-184320",
    "1024000000",  "17067",      "65536",      "-65536",     "1000000000",  "element#2",  "element#128",
};

std::string argument(std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kExtremes) - 1);
  return kExtremes[pick(rng)];
}

// A path for a file statement: absolute, climbing with "..", a folder, a
// device, a missing folder or a name at the length limit. Written files land
// in the test's folder only.
std::string file_path(std::mt19937& rng, const std::string& folder) {
  const std::string last = folder.substr(folder.find_last_of('/', folder.size() - 2) + 1);
  const std::string paths[] = {
      folder + "g.txt",
      folder + "sub/../g.txt",
      folder + "../" + last + "g2.txt",
      folder + "missing/../../" + last + "g3.txt",
      folder + "missing/g.txt",
      folder,
      folder + "..",
      "/dev/zero",
      "/dev/null",
      "/",
      "",
      folder + std::string(900, 'n') + ".txt",
  };
  std::uniform_int_distribution<size_t> pick(0, std::size(paths) - 1);
  return paths[pick(rng)];
}

std::string generated_brain(std::mt19937& rng, const std::string& folder) {
  std::string text = "var a = 0\nvar b = 0\n";
  std::uniform_int_distribution<int> row_of(0, kInstructionCount - 1);
  std::uniform_int_distribution<int> lines(5, 30);
  std::uniform_int_distribution<int> form(0, 9);
  const int n = lines(rng);
  bool executes = false;
  for (int k = 0; k < n; ++k) {
    const int f = form(rng);
    if (f == 0) {
      text += "register_set(" + argument(rng) + ", " + argument(rng) + ", " + argument(rng) + ")\n";
    } else if (f == 1 && !executes) {
      // One execute per brain: a brain whose every level executes twice would
      // never end, which the stop of a pass that runs too long handles (its
      // own tests); here every brain is to end.
      executes = true;
      text += "a = execute(" + argument(rng) + ")\n";
    } else if (f == 2) {
      text += "globals_io_set(" + argument(rng) + ", " + argument(rng) + ")\n";
    } else if (f == 3) {
      // Programs are never started (run, run_task): the rest of the string
      // statements read, write or play whatever the path names.
      // A video must be there when the brain compiles: play_task gets a
      // device or a file that is no video, by a path of each form.
      std::uniform_int_distribution<int> which(0, 2);
      const int w = which(rng);
      if (w == 2) {
        const std::string last = folder.substr(folder.find_last_of('/', folder.size() - 2) + 1);
        const std::string videos[] = {"/dev/zero", "/dev/null", folder + "clip.avi", folder + "../" + last + "clip.avi"};
        std::uniform_int_distribution<size_t> video(0, std::size(videos) - 1);
        text += "play_task(\"" + videos[video(rng)] + "\")\n";
      } else {
        text += std::string(w ? "globals_load" : "globals_save") + "(\"" + file_path(rng, folder) + "\")\n";
      }
    } else {
      const InstructionRow& row = instruction_row(row_of(rng));
      if (!generated(row)) continue;
      std::string call = std::string(row.name) + "(";
      for (int i = 0; i < row.args; ++i) call += (i ? ", " : "") + argument(rng);
      call += ")";
      text += (f % 2 ? "a = " : "b = a + ") + call + "\n";
    }
  }
  // A long line near the limit of a text value.
  text += "a = a";
  for (int i = 0; i < 200; ++i) text += " + 1";
  text += "\n";
  return text;
}

bool unchanged_area(Area a) {
  return a == Area::sinus || a == Area::sinusbig || a == Area::atan || a == Area::random ||
         a == Area::routine_table || a == Area::string_pool || a == Area::code_area;
}

std::vector<std::vector<uint8_t>> snapshot() {
  std::vector<std::vector<uint8_t>> areas(size_t(Area::count));
  for (int i = 0; i < int(Area::count); ++i)
    if (unchanged_area(Area(i))) areas[size_t(i)].assign(area_base(Area(i)), area_base(Area(i)) + area_size(Area(i)));
  return areas;
}

}  // namespace

TEST(HostileGenerator, TheEngineGoesOnWhateverTheBrainsDo) {
  const char* count_text = std::getenv("GLIMMER_HOSTILE_BRAINS");
  const int count = count_text ? std::atoi(count_text) : 150;
  const char* seed_text = std::getenv("GLIMMER_HOSTILE_SEED");
  const uint32_t first_seed = seed_text ? uint32_t(std::strtoul(seed_text, nullptr, 10)) : 1;
  int compiled = 0;
  const std::string folder = test_support::temp_folder();
  test_support::write_file(folder + "clip.avi", "RIFF this is no video");
  for (int b = 0; b < count; ++b) {
    const uint32_t seed = first_seed + uint32_t(b);
    std::mt19937 rng(seed);
    brain_test::Project p;
    // Three elements running generated brains, so that references to the
    // neighbours and execute reach brains too.
    for (int e = 0; e < 3; ++e) {
      const std::string text = generated_brain(rng, folder);
      if (std::getenv("GLIMMER_HOSTILE_SHOW")) std::printf("seed %u, element %d:\n%s", seed, e, text.c_str());
      // One folder for every seed: a long campaign leaves no thousands of folders.
      std::string crlf;
      for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      const std::string path = folder + "e" + std::to_string(e) + ".brn";
      test_support::write_file(path, crlf);
      p.brains.push_back(path);
    }
    p.compile();
    brain_runtime_reset();
    const int pool = text_pool_in_use();
    const std::vector<std::vector<uint8_t>> before = snapshot();
    for (int k = 0; k < 3; ++k) brain_pass();
    EXPECT_EQ(brain_runtime().execute_depth, 0u) << "seed " << seed;
    EXPECT_EQ(text_pool_in_use(), pool) << "seed " << seed;
    const std::vector<std::vector<uint8_t>> after = snapshot();
    for (int i = 0; i < int(Area::count); ++i)
      if (unchanged_area(Area(i))) {
        EXPECT_TRUE(before[size_t(i)] == after[size_t(i)]) << "seed " << seed << " changed " << area_spec(Area(i)).name;
      }
    compiled += p.messages.empty();
    if (!p.messages.empty() && std::getenv("GLIMMER_HOSTILE_SHOW")) std::printf("%s\n", p.messages[0].c_str());
    if (::testing::Test::HasFailure()) break;
  }
  // Most generated brains must compile: a brain that does not runs as an
  // empty one and tests nothing.
  EXPECT_GT(compiled, count / 2);
  std::printf("%d of %d generated projects compiled without an error\n", compiled, count);
}
