// End-to-end: the scancode viewer (`kit scancodes`) in a window under Xvfb
// with the German keyboard layout (setxkbmap de). The layout swaps the
// characters of the Y and Z keys, not their places: the key that types "y"
// sits where a US keyboard has Z, so the viewer shows 44 (the set-1 code of
// that place) for it and 21 for the key that types "z". The window, grabbed
// with xwd after "y", shows the same picture as the headless viewer's golden
// screen for 44. Skipped with a message when Xvfb, xdotool or setxkbmap
// is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../kit/kit_run.h"
#include "platform/display/png_io.h"
#include "support/golden.h"
#include "support/window_dump.h"

using test_support::read_file;
using test_support::write_file;

TEST(ScancodeLayout, TheKeysPlaceDecidesTheCodeNotItsCharacter) {
  if (!test_support::window_tools_available() || !kit_test::have("setxkbmap"))
    GTEST_SKIP() << "Xvfb, xdotool and setxkbmap are needed (scripts/install-deps.sh)";
  const bool grab = kit_test::have("xwd");
  const std::string kit = kit_test::kit_copy();
  // -noreset: without it the server resets the keyboard map when the last
  // client (setxkbmap) leaves, before the engine connects.
  write_file(kit + "drive.sh",
             "set -u\n"
             "export SDL_VIDEODRIVER=x11\n"
             "cd " + kit + "\n"
             "setxkbmap de || { echo no layout; exit 5; }\n"
             "setxkbmap -query | grep layout\n"
             "./kit scancodes --window --scale 1 --keys taken.txt --messages messages.txt > kit.txt 2>&1 & pid=$!\n"
             "win=\n"
             "for i in $(seq 400); do win=$(xdotool search --onlyvisible --name Glimmer 2>/dev/null | head -1); "
             "[ -n \"$win\" ] && break; sleep 0.05; done\n"
             "[ -n \"$win\" ] || { echo no window; cat kit.txt; kill $pid; exit 4; }\n"
             "sleep 0.5\n"
             "typed() { for i in $(seq 200); do grep -q \"scancode $1\" taken.txt 2>/dev/null && return 0; sleep 0.05; "
             "done; return 1; }\n"
             "xdotool key --window $win y; typed 0x2C || echo no y\n"
             "sleep 0.5\n" +
                 std::string(grab ? "xwd -silent -id $win -out window.xwd || echo no grab\n" : "") +
                 "xdotool key --window $win z; typed 0x15 || echo no z\n"
                 "xdotool key --window $win alt+x; xdotool key --window $win w; typed 0x11 || echo no w\n"
                 "xdotool key --window $win Escape\n"
                 "wait $pid; echo kit-exit=$?\n"
                 "cat kit.txt\n");
  const kit_test::Result r = test_support::run_in_virtual_display(kit + "drive.sh", "1024x768x24", 120, "-noreset");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("layout:     de"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("kit-exit=0"), std::string::npos) << r.output;
  const std::string taken = read_file(kit + "taken.txt");
  EXPECT_NE(taken.find("character 121 scancode 0x2C"), std::string::npos) << "y on the Z key's place\n" << taken;
  EXPECT_NE(taken.find("character 122 scancode 0x15"), std::string::npos) << "z on the Y key's place\n" << taken;
  EXPECT_NE(taken.find("character 27 scancode 0x01"), std::string::npos) << taken;
  // A key pressed with Alt is the system's: neither its code nor the
  // character it types reaches the engine, and the next key is its own.
  EXPECT_EQ(taken.find("character 120"), std::string::npos) << taken;
  EXPECT_EQ(taken.find("scancode 0x2D"), std::string::npos) << taken;
  EXPECT_NE(taken.find("character 119 scancode 0x11"), std::string::npos) << taken;

  // The golden screen is the headless viewer's: never rewritten from here.
  if (grab && !kit_test::updating_golden()) {
    RgbImage window;
    ASSERT_TRUE(test_support::read_xwd(kit + "window.xwd", window)) << r.output;
    const std::string golden =
        (std::filesystem::path(__FILE__).parent_path().parent_path() / "tools/golden/scancode_viewer_44.png").string();
    const test_support::GoldenResult g = test_support::golden_compare(window, golden, 12, 0);
    EXPECT_TRUE(g.ok) << g.message;
  }
}
