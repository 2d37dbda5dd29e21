// End-to-end test runs: the real engine in a window under Xvfb test-runs a
// fixture project of a camera and three flat shapes; the picture it shows
// (the engine's own capture, and the window itself grabbed with xwd where
// xwd is installed) matches the golden frame beside this test; Escape sent
// with xdotool ends the run without a message and temp/wasok.dat appears.
// And kit's test run of the kit's sample project, headless, completes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display/png_io.h"
#include "support/golden.h"
#include "support/window_dump.h"
#include "support/run_command.h"
#include "support/test_support.h"

using test_support::file_present;
using test_support::read_file;
using test_support::read_xwd;
using test_support::temp_folder;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }
bool have(const char* tool) { return test_support::tool_available(tool); }

std::string golden(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png")).string();
}

// A kit folder of its own: the programs and every default file.
using test_support::kit_copy;

}  // namespace

TEST(WindowTestRun, FlatShapesShowTheGoldenFrameAndEscapeEndsTheRun) {
  if (!test_support::window_tools_available())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";
  const bool grab = have("xwd");
  const std::string kit = kit_copy();
  write_file(kit + "projects/flat_shapes.prj", read_file(test_support::fixtures_folder() + "runs/flat_shapes.prj"));
  write_file(kit + "runmode.ini", "projects\\flat_shapes.prj\r\n1\r\n0\r\n0\r\n0\r\n");
  write_file(kit + "host.ini",
             "[display]\nmode = window\nscale = 1\n"
             "[automation]\nmessages = messages.txt\ncapture = frames\ncapture_tics = 20\n");
  write_file(kit + "drive.sh",
             "set -u\n"
             "export SDL_VIDEODRIVER=x11\n"
             "cd " + kit + "\n"
             "./glimmer & pid=$!\n"
             // The engine's own capture after step 20: the run is on screen.
             "for i in $(seq 600); do [ -f frames/frame_00020.png ] && break; sleep 0.05; done\n"
             "[ -f frames/frame_00020.png ] || { echo no capture; kill $pid; exit 3; }\n"
             "win=$(xdotool search --name \"^Glimmer Demo 1.0$\" 2>/dev/null | head -1)\n"
             "[ -n \"$win\" ] || { echo no window; kill $pid; exit 4; }\n" +
                 std::string(grab ? "xwd -silent -id $win -out window.xwd || echo no grab\n" : "") +
                 "xdotool key --window $win Escape\n"
                 "wait $pid; echo engine-exit=$?\n");
  // Parallel tests each start their own server, from a number of their own.
  const Result r = test_support::run_in_virtual_display(kit + "drive.sh", "1024x768x24", 120);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("engine-exit=0"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(kit + "temp/wasok.dat"), "wasok\r\n");
  EXPECT_EQ(read_file(kit + "messages.txt").find("message:"), std::string::npos) << "Escape ends the run without a box";

  RgbImage frame;
  ASSERT_TRUE(png_read(kit + "frames/frame_00020.png", frame));
  const test_support::GoldenResult shown = test_support::golden_compare(frame, golden("test_run_flat_shapes"));
  EXPECT_TRUE(shown.ok) << shown.message;
  // The golden frame is the engine's own picture; the window must show it.
  if (grab && !std::getenv("GLIMMER_UPDATE_GOLDEN")) {
    RgbImage window;
    ASSERT_TRUE(read_xwd(kit + "window.xwd", window)) << r.output;
    const test_support::GoldenResult grabbed = test_support::golden_compare(window, golden("test_run_flat_shapes"));
    EXPECT_TRUE(grabbed.ok) << "the window: " << grabbed.message;
  }
}

TEST(HeadlessTestRun, KitRunsTheSampleProjectToItsEnd) {
  const std::string kit = kit_copy();
  write_file(kit + "temp/wasok.dat", "left from an earlier run\r\n");
  const Result r =
      run(kit + "kit run projects/sample/sample.prj --headless --max-tics 60 --messages " + kit + "log.txt", 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the test run completed"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(kit + "temp/wasok.dat"), "wasok\r\n");
  // Every brain of the sample compiles: no box at all.
  EXPECT_EQ(read_file(kit + "log.txt").find("message:"), std::string::npos) << read_file(kit + "log.txt");
}
