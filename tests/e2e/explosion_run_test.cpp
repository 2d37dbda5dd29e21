// An explosion from kit to screen: kit explode turns the default visual into
// an exploding animation, headless from an input script, and test runs of a
// project showing that visual at frames 1, 12 and 24 capture the cube and
// then its pieces spreading ever wider.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/display/png_io.h"
#include "support/run_command.h"
#include "support/test_support.h"

using test_support::kit_copy;
using test_support::read_file;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }

constexpr char kCamera[] =
    "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0.000|0.000|-12.000|0|0|0|0.000|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"
    "0|0|0|0|1|0|1|0|0|0|0/0/639/479/0/20&40/7|0/1|4096/2/50/0|0";
constexpr char kVisual[] =
    "Visual|./visuals/boom/boom.v3d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
    "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|0|11|0/0/0/0/0|0/1|4096/2/50/0|0";

// The columns and rows holding anything but the background colour.
struct Extent {
  int left = 640, right = -1, top = 480, bottom = -1;
  int width() const { return right - left; }
};

Extent extent_of(const RgbImage& image) {
  Extent e;
  const uint8_t* corner = &image.rgb[0];
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
      if (std::equal(p, p + 3, corner)) continue;
      e.left = std::min(e.left, x), e.right = std::max(e.right, x);
      e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    }
  return e;
}

TEST(ExplosionRun, TheExplodedVisualFliesApartInATestRun) {
  const std::string kit = kit_copy();
  const std::string boom = kit + "visuals/boom/";
  std::filesystem::create_directories(boom);
  std::filesystem::copy_file(kit + "visuals/default_.3ds", boom + "boom.3ds");
  std::string v = read_file(kit + "visuals/default_.v3d");
  v.replace(v.find("./visuals/default_.3ds"), 22, "./visuals/boom/boom.3ds");
  write_file(boom + "boom.v3d", v);
  // The chooser opens in the visual's folder (the remembered visual path).
  std::string curpaths;
  for (int line = 1; line <= 23; ++line) curpaths += (line == 11 ? boom + "boom.v3d" : std::string("")) + "\r\n";
  write_file(kit + "data/curpaths.ini", curpaths);
  write_file(kit + "data/current.exp",
             "velocity=60/140\r\nair density=200/200\r\nspin=3000/9000\r\ngravity=-6/-6\r\n"
             "x angle=-50/50\r\nz angle=-50/50\r\nframes=1/24\r\n");
  // The first cell of the chooser, Escape in the script editor, CONTINUE to
  // the warning and OK to the last message.
  write_file(kit + "projects/boom.prj", std::string(";An exploding visual\r\n2\r\n") + kCamera + "\r\n" + kVisual +
                                            "\r\n||\r\n@0\r\n@1\r\n");
  write_file(kit + "explode.txt", "5 mouse 120 140 1\n7 mouse 120 140 0\n20 key esc\nanswer 2\nanswer 1\n");
  const Result made = run(kit + "kit explode projects/boom.prj 1 --headless --input " + kit + "explode.txt --messages " +
                              kit + "explode.log",
                          60);
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_NE(read_file(kit + "explode.log").find("Exploding visual successfully generated!"), std::string::npos)
      << read_file(kit + "explode.log");
  for (const char* f : {"boom001.3ds", "boom012.3ds", "boom024.3ds"})
    EXPECT_TRUE(std::filesystem::exists(boom + f)) << f;

  // Test runs of a project showing the visual at frame 1, 12 and 24.
  Extent extent[3];
  int k = 0;
  for (int frame_number : {1, 12, 24}) {
    write_file(kit + "projects/boom.prj", std::string(";An exploding visual\r\n2\r\n") + kCamera + "\r\n" + kVisual +
                                              "\r\n||\r\n@0\r\n@1\r\nanimation_frame_set(element, " +
                                              std::to_string(frame_number) + ")\r\n");
    std::filesystem::remove_all(kit + "frames");
    const Result shown = run(kit + "kit run projects/boom.prj --headless --max-tics 6 --capture " + kit +
                                 "frames --capture-tics 5 --messages " + kit + "run.log",
                             60);
    EXPECT_EQ(shown.status, 0) << shown.output;
    RgbImage frame;
    ASSERT_TRUE(png_read(kit + "frames/frame_00005.png", frame)) << frame_number;
    extent[k++] = extent_of(frame);
  }
  // The cube at first, then the pieces spread ever wider.
  EXPECT_GT(extent[0].width(), 10);
  EXPECT_GT(extent[1].width(), extent[0].width() * 3 / 2);
  EXPECT_GT(extent[2].width(), extent[1].width());
}

}  // namespace
