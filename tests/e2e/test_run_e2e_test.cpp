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
#include "support/run_command.h"
#include "support/test_support.h"

using test_support::file_present;
using test_support::read_file;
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

uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

int shift_of(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// An xwd window dump of 24 or 32 bits per pixel in ZPixmap form as an RGB
// picture; false for anything else.
bool read_xwd(const std::string& path, RgbImage& out) {
  const std::string b = read_file(path);
  if (b.size() < 100) return false;
  const uint32_t header = be32(b, 0), format = be32(b, 8), width = be32(b, 16), height = be32(b, 20);
  const uint32_t byte_order = be32(b, 28), bits = be32(b, 44), line = be32(b, 48);
  const uint32_t red = be32(b, 56), green = be32(b, 60), blue = be32(b, 64), colours = be32(b, 76);
  if (format != 2 || (bits != 32 && bits != 24) || width == 0 || height == 0 || width > 4096 || height > 4096)
    return false;
  const size_t data = size_t(header) + size_t(colours) * 12;
  if (b.size() < data + size_t(line) * height) return false;
  out.width = int(width);
  out.height = int(height);
  out.rgb.assign(size_t(width) * height * 3, 0);
  const int bytes = int(bits / 8);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = data + size_t(y) * line + size_t(x) * bytes;
      uint32_t p = 0;
      for (int k = 0; k < bytes; ++k) {
        const uint32_t byte = uint8_t(b[at + k]);
        p |= byte_order == 0 ? byte << (8 * k) : byte << (8 * (bytes - 1 - k));
      }
      uint8_t* rgb = &out.rgb[(size_t(y) * width + x) * 3];
      rgb[0] = uint8_t((p & red) >> shift_of(red));
      rgb[1] = uint8_t((p & green) >> shift_of(green));
      rgb[2] = uint8_t((p & blue) >> shift_of(blue));
    }
  }
  return true;
}

}  // namespace

TEST(WindowTestRun, FlatShapesShowTheGoldenFrameAndEscapeEndsTheRun) {
  if (!have("xvfb-run") || !have("xdotool"))
    GTEST_SKIP() << "xvfb-run and xdotool are needed for the window tests (scripts/install-deps.sh)";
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
  const std::string first = std::to_string(100 + ::getpid() % 5000);
  Result r;
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = run("xvfb-run -a -n " + first + " -s \"-screen 0 1024x768x24\" bash " + kit + "drive.sh", 120);
    if (r.output.find("Xvfb failed to start") == std::string::npos &&
        r.output.find("Server is already active") == std::string::npos)
      break;
  }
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
