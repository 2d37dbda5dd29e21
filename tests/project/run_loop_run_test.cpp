// What a test run sees and leaves behind: the four warm-up passes before the
// first picture, frame pictures drawn again on the first two pictures of the
// loop, the debug line at the foot of every picture once a brain called
// debug, and the project's settings given back at the end (collision
// table, fog, background colour, overlay flag) while the run may change them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "run_loop_fixture.h"
#include "platform/display/png_io.h"
#include "support/golden.h"

using run_test::RunOptions;
using run_test::RunSession;

namespace {

// What the pictures of a run saw.
struct Seen {
  int pictures = 0;
  uint32_t run_count_at_first = 0;
  uint32_t steps_at_first = 0;
  uint8_t channel_during = 0;
  int32_t overlay_during = 0;
  int32_t fog_during[2] = {};
  uint32_t background_during = 0;
  bool running = false;
};
Seen g_seen;
std::string g_capture;  // where a picture of the run is saved

uint8_t channel_01() { return area_base(Area::collision_table)[1]; }

// The collision file of channels.prj: cameras 0 and 1 on channel 1, fog
// from 30 m to 60 m in a blue background.
std::string collision_file() {
  std::string col(kCollisionFileSize, '\0');
  col[1] = 1;
  const int32_t settings[9] = {30, 60, int32_t(0xFF1020C0u), 30, 0, 479, 0, 0, 100};
  std::memcpy(col.data() + kCollisionSettingsOffset, settings, sizeof settings);
  return col;
}

}  // namespace

TEST(TestRunPictures, FourWarmUpPassesComeBeforeTheFirstPicture) {
  RunSession s(RunOptions{"5 key esc\n"});
  s.add_project("exit_code.prj");
  s.write("temp/globvars.dat", "-1\r\n");
  g_seen = Seen{};
  run_picture_routine_set([] {
    if (g_seen.pictures++ == 0) {
      g_seen.run_count_at_first = element_state(0).run_count;  // what timer(element) reads
      g_seen.steps_at_first = run_statistics().steps;
      g_seen.running = run_state.run_active;
    }
  });
  s.run("exit_code.prj");
  EXPECT_EQ(g_seen.run_count_at_first, 4u);
  EXPECT_EQ(g_seen.steps_at_first, 0u);
  EXPECT_TRUE(g_seen.running);
}

TEST(TestRunPictures, FramePicturesAreDrawnAgainAndTheDebugLineEndsEachPicture) {
  RunSession s(RunOptions{"6 key esc\n"});
  s.add_project("frame_and_debug.prj");
  g_seen = Seen{};
  g_capture = s.folder + "picture.png";
  run_picture_routine_set([] {
    // The first picture of the loop (the second of the run): the frame
    // element still has both of its redraws to come.
    if (++g_seen.pictures == 2) g_seen.run_count_at_first = uint32_t(element_state(1).dimension[0]);
    run_picture();
    if (g_seen.pictures == 4) display_capture(g_capture);
  });
  s.run("frame_and_debug.prj");
  EXPECT_EQ(g_seen.run_count_at_first, 2u);
  EXPECT_EQ(brain_runtime().debug_value, -5);
  // The foot of the picture: the frame picture above the line, and the line
  // "Debug value: -5 (HEX: 0xFFFFFFFB)" in white on black.
  RgbImage shown;
  ASSERT_TRUE(png_read(g_capture, shown));
  RgbImage foot;
  foot.width = shown.width;
  foot.height = 40;
  foot.rgb.assign(shown.rgb.end() - size_t(foot.width) * foot.height * 3, shown.rgb.end());
  const test_support::GoldenResult r = test_support::golden_compare(
      foot, (std::filesystem::path(__FILE__).parent_path() / "golden" / "debug_line.png").string());
  EXPECT_TRUE(r.ok) << r.message;
}

TEST(TestRunSettings, TheRunGivesBackTheCollisionTableFogAndOverlayFlag) {
  RunSession s(RunOptions{"12 key esc\n"});
  s.add_project("channels.prj");
  s.write("projects/channels.col", collision_file());
  g_seen = Seen{};
  run_picture_routine_set([] {
    // What the last picture saw: the brain has changed them all by then.
    ++g_seen.pictures;
    g_seen.channel_during = channel_01();
    g_seen.overlay_during = settings_files.kelpo_ini.overlay_flag;
    g_seen.fog_during[0] = scene_settings.fog_start;
    g_seen.fog_during[1] = scene_settings.fog_end;
    g_seen.background_during = scene_settings.background_colour;
  });
  s.run("channels.prj");
  EXPECT_EQ(g_seen.channel_during, 3);
  EXPECT_EQ(g_seen.overlay_during, 1);
  EXPECT_EQ(g_seen.fog_during[0], 5 * 512);
  EXPECT_EQ(g_seen.fog_during[1], 8 * 512);
  EXPECT_NE(g_seen.background_during, 0xFF1020C0u);
  EXPECT_EQ(channel_01(), 1);
  EXPECT_EQ(scene_settings.fog_start, 30 << 9);
  EXPECT_EQ(scene_settings.fog_end, 60 << 9);
  EXPECT_EQ(scene_settings.background_colour, 0xFF1020C0u);
  EXPECT_EQ(scene_settings.background_pixel, colour_to_pixel(0xFF1020C0u));
  EXPECT_EQ(settings_files.kelpo_ini.overlay_flag, 0);
  EXPECT_EQ(text_string(settings_files.kelpo_ini.line1), "0");
  EXPECT_FALSE(elements.start_of_run_variation);
}

// What tic 0 of the input script holds is there from the first brain pass
// and stays until the script's own later tic changes it, whatever else the
// script says later.
TEST(TestRunInput, TicZeroHoldsFromTheFirstBrainPassUntilItsOwnChange) {
  const struct {
    const char* script;
    int32_t first, until, then;  // held from run 1 until run `until`, then `then`
  } cases[] = {
      {"0 hold a\n", 1, 30, 0},
      {"0 hold a\n9 hold\n", 1, 12, 0},  // tic 9 is step 9: run 13 after the four warm-up passes
      {"0 mouse 10 10 1\n0 joy 1 1000 0 0\n9 mouse 10 10 0\n9 joy 1 0 0 0\n", 6, 12, 0},
      {"0 hold a\n0 mouse 10 10 1\n20 hold\n", 3, 23, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    RunSession s(RunOptions{c.script, 1, 26});
    ASSERT_TRUE(s.started) << s.error;
    s.add_project("held_input.prj");
    s.run("held_input.prj");
    const BrainRuntime& rt = brain_runtime();
    for (int run = 1; run <= 29; ++run)
      EXPECT_EQ(rt.globals[run], run <= c.until ? c.first : c.then) << "run " << run;
  }
}

// The capture of the launch's last tic (the tic limit's Escape ends the run)
// is the last picture the run drew, as the tic before it shows it, not the
// cleared screen after the run.
TEST(TestRunPictures, TheLastTicIsCapturedBeforeTheRunClearsTheScreen) {
  RunSession s(RunOptions{"", 1, 12});
  ASSERT_TRUE(s.started) << s.error;
  s.capture({11, 12});
  s.add_project("flat_shapes.prj");
  s.run("flat_shapes.prj");
  EXPECT_EQ(run_statistics().steps, 12u);
  RgbImage before, last;
  ASSERT_TRUE(png_read(s.folder + "frames/frame_00011.png", before));
  ASSERT_TRUE(png_read(s.folder + "frames/frame_00012.png", last));
  size_t lit = 0;
  for (size_t i = 0; i < last.rgb.size(); ++i) lit += last.rgb[i] > 16;
  EXPECT_GT(lit, last.rgb.size() / 20) << "the last tic's frame is dark";
  EXPECT_EQ(last.rgb, before.rgb);
}

