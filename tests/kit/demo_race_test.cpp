// The demo race as `kit run` plays it: a minute of game time headless,
// driven by the input script beside this test (arrow keys held and let go,
// tic by tic), without a message box; the player's car completes a lap,
// which its brain saves with globals_save; the pictures at three moments of
// the drive match their golden frames.
//
// GLIMMER_UPDATE_GOLDEN=1 makes the drive again before checking it (and
// writes the golden frames and docs/screenshot.png from it): the
// car's brain gets a driver of its own that steers after a pacemaker
// running the rival's racing line in the player's lane, and that writes
// down, tic by tic, the keys it would have pressed; those become the input
// script. The script is then played through the keyboard like any other.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit_run.h"
#include "platform/display/png_io.h"
#include "support/golden.h"

using kit_test::field;
using kit_test::lines_of;
using kit_test::Result;
using test_support::read_file;
using test_support::write_file;

namespace {

constexpr int kRaceTics = 1800;  // a minute of game time
// The moments compared with golden frames: the start, the player's car
// overtaking the rival under the second checkpoint's gate, and the run to
// the last checkpoint. The overtaking is also the README's screenshot.
constexpr int kGoldenTics[3] = {112, 440, 800};
constexpr int kScreenshotTic = 440;
// The brain passes a run makes before its first step.
constexpr int kPassesBeforeFirstStep = 4;

std::string drive_script() { return kit_test::golden("demo_drive.txt"); }

// The demo's project file, taken apart: its records and each element's brain.
struct ProjectText {
  std::vector<std::string> head;  // the description
  std::vector<std::string> records;
  std::string settings;
  std::vector<std::string> brains;  // by element, with CR LF

  explicit ProjectText(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    size_t i = 0;
    while (i < lines.size() && !lines[i].empty() && lines[i][0] == ';') head.push_back(lines[i++]);
    ++i;  // the element count
    while (i < lines.size() && !field(lines[i], 36).empty()) records.push_back(lines[i++]);
    settings = lines[i++];
    brains.assign(records.size(), "");
    int current = -1;
    for (; i < lines.size(); ++i) {
      if (!lines[i].empty() && lines[i][0] == '@')
        current = std::stoi(lines[i].substr(1));
      else if (current >= 0 && current < int(brains.size()))
        brains[size_t(current)] += lines[i] + "\r\n";
    }
  }
  int index_of(const std::string& name) const {
    for (size_t k = 0; k < records.size(); ++k)
      if (field(records[k], 1) == name) return int(k);
    return -1;
  }
  std::string text() const {
    std::string out;
    for (const std::string& h : head) out += h + "\r\n";
    out += std::to_string(records.size()) + "\r\n";
    for (const std::string& r : records) out += r + "\r\n";
    out += settings + "\r\n";
    for (size_t k = 0; k < brains.size(); ++k) out += "@" + std::to_string(k) + "\r\n" + brains[k];
    return out;
  }
};

std::string with_field(const std::string& record, int n, const std::string& value) {
  std::vector<std::string> f;
  size_t start = 0;
  while (true) {
    const size_t end = record.find('|', start);
    f.push_back(record.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  while (int(f.size()) < n) f.emplace_back();
  f[size_t(n - 1)] = value;
  std::string out = f[0];
  for (size_t k = 1; k < f.size(); ++k) out += "|" + f[k];
  return out;
}

void replace_once(std::string& text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << "the car's brain no longer holds: " << what;
  text.replace(at, what.size(), with);
}

int32_t word(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return int32_t(v);
}

// The rival's racing line moved into the player's lane: every position
// shifted to the left of its heading by the width between the lanes.
std::string pacemaker_line(const std::string& rival, double lanes_apart) {
  const size_t steps = rival.size() / 24;
  std::vector<std::array<int64_t, 6>> absolute(steps);
  for (size_t i = 0; i < steps; ++i)
    for (int k = 0; k < 6; ++k) absolute[i][size_t(k)] = (i ? absolute[i - 1][size_t(k)] : 0) + word(rival, i * 24 + 4 * k);
  std::string out;
  std::array<int64_t, 6> last{};
  for (size_t i = 0; i < steps; ++i) {
    std::array<int64_t, 6> now = absolute[i];
    const double h = double(now[4]) / 512 * 3.14159265358979323846 / 180;
    // The right of a heading h is (cos h, sin h).
    now[0] -= std::llround(lanes_apart * 512000 * std::cos(h));
    now[2] -= std::llround(lanes_apart * 512000 * std::sin(h));
    for (int k = 0; k < 6; ++k) {
      const int32_t v = int32_t(i ? now[size_t(k)] - last[size_t(k)] : now[size_t(k)]);
      out.append(reinterpret_cast<const char*>(&v), 4);
    }
    last = now;
  }
  return out;
}

// Makes the drive: runs the demo with a driver in the car's brain and turns
// the keys it pressed into an input script.
void make_drive(const std::string& kit) {
  const std::string prj = kit + "projects/demo/demo.prj";
  ProjectText p(read_file(prj));
  const int car = p.index_of("Player car"), rival = p.index_of("Rival car");
  ASSERT_GE(car, 0);
  ASSERT_GE(rival, 0);
  const int pacemaker = int(p.records.size());  // its line is the element after it
  // The rival's parameters: its track element, then the step where a lap begins.
  const std::string loop = field(field(p.records[size_t(rival)], 35), 6, '/');
  ASSERT_FALSE(loop.empty());

  std::string& brain = p.brains[size_t(car)];
  replace_once(brain, "  gas = keyboard(72)\r\n",
               "  pacer = element_index(element, " + std::to_string(pacemaker - car) + ")\r\n"
               "  aim = steer_angle_to(element, pacer, 40dg)\r\n"
               "  gas = -1\r\n"
               "  if distance(element, pacer) < 7mt\r\n"
               "    gas = 0\r\n"
               "  endif\r\n"
               "  if abs(aim) > 16dg and speed > 220000\r\n"
               "    gas = 0\r\n"
               "    brake = -1\r\n"
               "  endif\r\n"
               "  if aim > 2dg\r\n"
               "    left = -1\r\n"
               "  endif\r\n"
               "  if aim < -2dg\r\n"
               "    right = -1\r\n"
               "  endif\r\n");
  replace_once(brain, "  brake = keyboard(80)\r\n", "");
  replace_once(brain, "  left = keyboard(75)\r\n", "");
  replace_once(brain, "  right = keyboard(77)\r\n", "");
  brain +=
      "var pacer = 0\r\n"
      "var aim = 0\r\n"
      "var pass = 0\r\n"
      "var keys = 0\r\n"
      "pass = pass + 1\r\n"
      "keys = 0 - gas - left * 2 - right * 4 - brake * 8\r\n"
      "global_set(100 + pass, keys)\r\n"
      "if every_tics(32, 100000) <> 0 or pass > 1795\r\n"
      "  global_set(2000, race_lap(element))\r\n"
      "  globals_io_set(100, 2000)\r\n"
      "  globals_save(\"./temp/drive.txt\")\r\n"
      "endif\r\n";

  // The pacemaker: an unseen element that runs the racing line in the
  // player's lane, never more than 13 m ahead of the car.
  std::string pace = with_field(p.records[size_t(car)], 1, "Pacemaker");
  pace = with_field(pace, 2, "./projects/demo/shadow.v3d");
  pace = with_field(pace, 3, "./sounds/null_.wav");
  pace = with_field(pace, 35, "0");
  pace = with_field(pace, 40, "0");
  p.records.push_back(pace);
  p.brains.push_back(
      "var car = 0\r\nvar line = 0\r\nvar steps = 0\r\nvar entered = 0\r\n"
      "car = element_index(element, -" + std::to_string(pacemaker - car) + ")\r\n"
      "line = element_index(element, 1)\r\n"
      "hide(element)\r\n"
      "if entered = 0\r\n  track_play_reset(line, 1)\r\n  entered = 1\r\nendif\r\n"
      "steps = 0\r\n"
      "if global(10) > 0\r\n"
      "again:\r\n"
      "  if distance(element, car) < 13mt\r\n"
      "    if steps < 3\r\n"
      "      if track_play(element, line) = -1\r\n"
      "        track_play_reset(line, " + loop + ")\r\n"
      "        track_play(element, line)\r\n"
      "      endif\r\n"
      "      velocity_update(element)\r\n"
      "      steps = steps + 1\r\n"
      "      goto again\r\n"
      "    endif\r\n"
      "  endif\r\n"
      "endif\r\n");
  std::string track = with_field(p.records[size_t(p.index_of("Racing line"))], 1, "Pacemaker's line");
  p.records.push_back(with_field(track, 2, "./projects/demo/pacer.i3d"));
  p.brains.push_back("");
  write_file(kit + "projects/demo/pacer.i3d", pacemaker_line(read_file(kit + "projects/demo/rival.i3d"), 5.2));
  write_file(kit + "projects/demo/drive.prj", p.text());
  // The pair file goes with the project's name.
  std::filesystem::copy_file(kit + "projects/demo/demo.col", kit + "projects/demo/drive.col");

  const Result r = kit_test::run(kit + "kit run projects/demo/drive.prj --headless --virtual-clock --max-tics " +
                                     std::to_string(kRaceTics) + " --messages " + kit + "drive_log.txt",
                                 1200);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(kit_test::boxes_in(read_file(kit + "drive_log.txt")), "");
  const std::vector<std::string> keys = lines_of(read_file(kit + "temp/drive.txt"));
  ASSERT_GT(keys.size(), size_t(kRaceTics)) << "the driver's keys were not all written";
  ASSERT_GE(std::stoi(keys.back()), 1) << "the driver did not complete a lap";

  // Global 100 + pass holds the keys of brain pass `pass`; pass p is the
  // step (tic) p - 4.
  std::string script =
      "# The demo race's drive: the arrow keys held, tic by tic (made by\n"
      "# demo_race_test with GLIMMER_UPDATE_GOLDEN=1).\n";
  int held = 0;
  for (int tic = 1; tic < kRaceTics; ++tic) {
    const int pass = tic + kPassesBeforeFirstStep;
    const int now = std::stoi(keys[size_t(pass)]);
    if (now == held) continue;
    script += std::to_string(tic) + " hold";
    if (now & 1) script += " up";
    if (now & 8) script += " down";
    if (now & 2) script += " left";
    if (now & 4) script += " right";
    script += "\n";
    held = now;
  }
  write_file(drive_script(), script);
}

}  // namespace

TEST(DemoRace, AMinuteOfScriptedDrivingCompletesALap) {
  const std::string kit = kit_test::kit_copy();
  if (kit_test::updating_golden()) {
    make_drive(kit_test::kit_copy());
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(test_support::file_present(drive_script())) << "no drive script (GLIMMER_UPDATE_GOLDEN=1 makes it)";
  std::string tics;
  for (int t : kGoldenTics) tics += (tics.empty() ? "" : ",") + std::to_string(t);
  const Result r = kit_test::run(kit + "kit run projects/demo/demo.prj --headless --virtual-clock --input " +
                                     drive_script() + " --max-tics " + std::to_string(kRaceTics) + " --messages " +
                                     kit + "log.txt --capture " + kit + "frames --capture-tics " + tics,
                                 1200);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the test run completed"), std::string::npos) << r.output;
  // Loading, compiling and running gave no message box at all.
  EXPECT_EQ(kit_test::boxes_in(read_file(kit + "log.txt")), "");

  // The car's brain saves its completed laps (global 0) at every lap.
  const std::vector<std::string> laps = lines_of(read_file(kit + "temp/demolaps.txt"));
  ASSERT_EQ(laps.size(), 1u) << "the laps file holds global 0 alone";
  EXPECT_GE(std::stoi(laps[0]), 1) << "the car did not complete a lap in a minute";

  for (int t : kGoldenTics) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", t);
    RgbImage frame;
    ASSERT_TRUE(png_read(kit + "frames/" + name, frame)) << name;
    char golden[32];
    std::snprintf(golden, sizeof golden, "demo_tic%04d.png", t);
    const test_support::GoldenResult g = test_support::golden_compare(frame, kit_test::golden(golden), 12, 400);
    EXPECT_TRUE(g.ok) << golden << ": " << g.message;
    if (t == kScreenshotTic && kit_test::updating_golden()) {
      EXPECT_TRUE(png_write(kit_test::tests_folder() + "../../docs/screenshot.png", frame));
    }
  }
}
