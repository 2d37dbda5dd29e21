// kit run --record: a run's input written as an input script and replayed
// by a headless engine gives the same globals and the same captured frames,
// for a headless run driven by a script and for a window under Xvfb played
// with xdotool (whose message pumps before the first brain pass are not a
// headless engine's: the random numbers show it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::kit_copy;
using test_support::read_file;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;

// The sample with a visual whose brain sums random numbers, counts the tics
// the left arrow is held (and turns faster meanwhile), and keeps the mouse's
// x and joystick 1's x; every tic it saves those globals.
void replay_project_write(const std::string& kit) {
  std::string project = read_file(kit + "projects/sample/sample.prj");
  const std::string old_brain = "spin_y_set(element, 10rm)\r\nspin_update(element)";
  const size_t at = project.find(old_brain);
  ASSERT_NE(at, std::string::npos);
  project.replace(at, old_brain.size(),
                  "global_add(0, random(0, 1000))\r\n"
                  "global_add(1, 1)\r\n"
                  "if keyboard(75)\r\n"
                  "  global_add(2, 1)\r\n"
                  "  spin_y_set(element, 60rm)\r\n"
                  "else\r\n"
                  "  spin_y_set(element, 10rm)\r\n"
                  "endif\r\n"
                  "global_set(3, mouse_x())\r\n"
                  "global_set(4, joy1_x(0, 1000))\r\n"
                  "spin_update(element)\r\n"
                  "globals_io_set(0, 4)\r\n"
                  "globals_save(\"./temp/replay.txt\")");
  write_file(kit + "projects/sample/replay.prj", project);
}

// The replay of a recording: headless, on the virtual clock, the same tics
// captured into their own folder.
std::string replay_command(const std::string& recording, const std::string& tics) {
  return "./kit run projects/sample/replay.prj --headless --virtual-clock --input " + recording +
         " --capture replayed --capture-tics " + tics + " && cp temp/replay.txt replayed.txt\n";
}

void expect_same_run(const std::string& kit, const std::vector<std::string>& tics, const std::string& output) {
  const std::string played = read_file(kit + "played.txt");
  ASSERT_FALSE(played.empty()) << output;
  EXPECT_EQ(read_file(kit + "replayed.txt"), played) << "globals of the run and of its replay\n" << output;
  for (const std::string& t : tics) {
    const std::string name = "/frame_000" + t + ".png";
    const std::string frame = read_file(kit + "played" + name);
    ASSERT_FALSE(frame.empty()) << name << "\n" << output;
    EXPECT_EQ(read_file(kit + "replayed" + name), frame) << "tic " << t << "\n" << output;
  }
}

// Global n of a globals file (one value a line from global 0).
long global_line(const std::string& globals, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) at = globals.find('\n', at) + 1;
  return at == std::string::npos ? 0 : std::atol(globals.c_str() + at);
}

}  // namespace

TEST(KitRecord, AHeadlessRunsRecordingReplaysToTheSameGlobalsAndFrames) {
  const std::string kit = kit_copy();
  replay_project_write(kit);
  // Held keys, the mouse and a joystick change; Escape ends the run.
  write_file(kit + "input.txt",
             "5 hold left\n"
             "15 hold\n"
             "20 mouse 100 200 1\n"
             "25 mouse 300 100 0\n"
             "30 joy 1 500 -300 0\n"
             "30 buttons 1 0x3\n"
             "70 key esc\n");
  const Result r = test_support::run_command(
      "cd " + kit +
          "\n./kit run projects/sample/replay.prj --headless --virtual-clock --input input.txt"
          " --capture played --capture-tics 20,40,70 --record recorded.txt && cp temp/replay.txt played.txt\n" +
          replay_command("recorded.txt", "20,40,70"),
      90);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("kit: the run's input is in " + kit + "recorded.txt; replay it with: kit run "
                          "projects/sample/replay.prj --headless --virtual-clock --input " + kit + "recorded.txt\n"),
            std::string::npos)
      << r.output;
  expect_same_run(kit, {"20", "40", "70"}, r.output);
  const std::string played = read_file(kit + "played.txt");
  EXPECT_EQ(global_line(played, 2), 10) << "the arrow was held for ten tics\n" << played;
  EXPECT_EQ(global_line(played, 3), 300) << played;
  EXPECT_EQ(global_line(played, 4), 250) << "joystick 1 at half right\n" << played;
}

TEST(KitRecord, AWindowRunPlayedWithKeysAndMouseReplaysHeadlessToTheSameGlobalsAndFrames) {
  if (!test_support::window_tools_available())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";
  const std::string kit = kit_copy();
  replay_project_write(kit);
  write_file(kit + "drive.sh",
             "set -u\n"
             "cd " + kit +
                 "\n"
                 "export SDL_VIDEODRIVER=x11\n"
                 "./kit run projects/sample/replay.prj --window --scale 1 --record recorded.txt"
                 " --capture played --capture-tics 30,60,90 > window.out 2>&1 & pid=$!\n"
                 "wait_frame() { for i in $(seq 1200); do [ -f played/frame_000$1.png ] && return 0; sleep 0.02; "
                 "done; echo no frame $1; cat window.out; kill -INT $pid; exit 3; }\n"
                 "wait_frame 30\n"
                 "win=$(xdotool search --name \"^Glimmer Demo 1.0$\" 2>/dev/null | head -1)\n"
                 "[ -n \"$win\" ] || { echo no window; kill -INT $pid; exit 4; }\n"
                 "xdotool keydown --window $win Left; sleep 0.3; xdotool keyup --window $win Left\n"
                 "xdotool mousemove --window $win 200 150\n"
                 "wait_frame 90\n"
                 "xdotool key --window $win Escape\n"
                 "wait $pid; echo kit-exit=$?\n"
                 "cp temp/replay.txt played.txt\n" +
                 replay_command("recorded.txt", "30,60,90") + "cat recorded.txt\n");
  const Result r = test_support::run_in_virtual_display(kit + "drive.sh", "1024x768x24", 120);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("kit-exit=0"), std::string::npos) << r.output;
  expect_same_run(kit, {"30", "60", "90"}, r.output);
  const std::string played = read_file(kit + "played.txt");
  EXPECT_GT(global_line(played, 2), 0) << "the arrow held in the window counted\n" << played;
  EXPECT_EQ(global_line(played, 3), 200) << "the mouse moved in the window\n" << played;
}
