// End-to-end: the demo game in a window, as scripts/play.sh ends by starting
// it (`kit run projects/demo/demo.prj` in the kit folder), under Xvfb. The
// window comes up showing the demo: the engine's own picture during the
// countdown matches its golden frame, and the window itself, grabbed with
// xwd, shows the same picture (the countdown's digit aside, which changes
// every second). Escape typed into the window with xdotool ends the run
// cleanly: kit reports the run completed, the engine leaves its completion
// marker and no message box was shown. Skipped with a message when
// Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../kit/kit_run.h"
#include "platform/display/png_io.h"
#include "support/golden.h"
#include "support/window_dump.h"

using kit_test::Result;
using test_support::read_file;
using test_support::read_xwd;
using test_support::write_file;

namespace {

// The countdown's picture (demo_hud.h): the part of the screen that changes
// while the cars wait on the grid.
constexpr int kCountdownX1 = 220, kCountdownY1 = 150, kCountdownX2 = 420, kCountdownY2 = 278;
constexpr int kShownTic = 40;

// The countdown's digit painted out, in both pictures alike.
void without_countdown(RgbImage& image) {
  for (int y = kCountdownY1; y < kCountdownY2 && y < image.height; ++y)
    for (int x = kCountdownX1; x < kCountdownX2 && x < image.width; ++x)
      for (int c = 0; c < 3; ++c) image.rgb[(size_t(y) * image.width + x) * 3 + c] = 0;
}

}  // namespace

TEST(DemoWindow, PlayShowsTheDemoAndEscapeEndsIt) {
  if (!test_support::window_tools_available())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";
  const bool grab = kit_test::have("xwd");
  const std::string kit = kit_test::kit_copy();
  write_file(kit + "drive.sh",
             "set -u\n"
             "export SDL_VIDEODRIVER=x11\n"
             "cd " + kit + "\n"
             "./kit run projects/demo/demo.prj --window --scale 1 --messages messages.txt --capture frames "
             "--capture-tics " + std::to_string(kShownTic) + " > kit.txt 2>&1 & pid=$!\n"
             "shot=frames/frame_000" + std::to_string(kShownTic) + ".png\n"
             "for i in $(seq 1200); do [ -f $shot ] && break; sleep 0.05; done\n"
             "[ -f $shot ] || { echo no capture; cat kit.txt; kill $pid; exit 3; }\n"
             "win=$(xdotool search --name \"^Glimmer Demo 1.0$\" 2>/dev/null | head -1)\n"
             "[ -n \"$win\" ] || { echo no window; kill $pid; exit 4; }\n" +
                 std::string(grab ? "xwd -silent -id $win -out window.xwd || echo no grab\n" : "") +
                 "xdotool key --window $win Escape\n"
                 "wait $pid; echo kit-exit=$?\n"
                 "cat kit.txt\n");
  const Result r = test_support::run_in_virtual_display(kit + "drive.sh", "1024x768x24", 300);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("kit-exit=0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("the test run completed"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(kit + "temp/wasok.dat"), "wasok\r\n");
  EXPECT_EQ(kit_test::boxes_in(read_file(kit + "messages.txt")), "") << "the run shows no message box";

  RgbImage shown;
  ASSERT_TRUE(png_read(kit + "frames/frame_000" + std::to_string(kShownTic) + ".png", shown));
  const std::string golden = kit_test::golden("demo_window.png");
  const test_support::GoldenResult g = test_support::golden_compare(shown, golden, 12, 400);
  EXPECT_TRUE(g.ok) << g.message;
  if (grab && !kit_test::updating_golden()) {
    RgbImage window;
    ASSERT_TRUE(read_xwd(kit + "window.xwd", window)) << r.output;
    RgbImage want;
    ASSERT_TRUE(png_read(golden, want));
    without_countdown(window);
    without_countdown(want);
    const std::string masked = kit + "golden_masked.png";
    ASSERT_TRUE(png_write(masked, want));
    const test_support::GoldenResult w = test_support::golden_compare(window, masked, 12, 400);
    EXPECT_TRUE(w.ok) << "the window: " << w.message;
  }
}
