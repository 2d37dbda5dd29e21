// Videos in test runs: the real engine, headless on the virtual clock,
// plays a colour video from a brain. The captured frames show its pictures
// in order and its repeats; scripted input stops it early; played in the
// background it is drawn over the running game while play_task_status says
// so; a file that is no video plays nothing and the message log says why.
#include <gtest/gtest.h>

#include <string>

#include "platform/display/png_io.h"
#include "support/run_command.h"
#include "support/test_support.h"
#include "support/test_videos.h"

using namespace test_support;

namespace {

// A project of one camera (its picture in the middle of the screen, from
// (160, 120) to (479, 359)) whose brain is the given one.
std::string camera_project(const std::string& brain) {
  return ";video\r\n1\r\n"
         "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
         "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378\r\n"
         "||\r\n@0\r\n" +
         brain;
}

struct VideoRun {
  std::string kit;
  CommandResult result;
};

// Runs the project headless with the colour video as ./colours.mpg.
VideoRun run_with_video(const std::string& brain, int max_tics, const std::string& capture_tics,
                        const std::string& input = "") {
  VideoRun v;
  v.kit = kit_copy();
  EXPECT_EQ(make_colour_video(v.kit + "colours.mpg", "-c:v mpeg1video -q:v 2", "-c:a mp2"), "");
  write_file(v.kit + "projects/video.prj", camera_project(brain));
  std::string options = " --headless --virtual-clock --max-tics " + std::to_string(max_tics) + " --capture " +
                        v.kit + "frames/ --capture-tics " + capture_tics + " --messages " + v.kit + "log.txt";
  if (!input.empty()) {
    write_file(v.kit + "input.txt", input);
    options += " --input " + v.kit + "input.txt";
  }
  v.result = run_command(v.kit + "kit run projects/video.prj" + options, 120);
  return v;
}

// The colour of the video at a pixel of a captured frame, -1 for none.
int colour_at(const std::string& kit, int tic, int x, int y) {
  char name[32];
  std::snprintf(name, sizeof name, "frames/frame_%05d.png", tic);
  RgbImage frame;
  if (!png_read(kit + name, frame)) {
    ADD_FAILURE() << "no capture at tic " << tic;
    return -9;
  }
  const size_t at = (size_t(y) * size_t(frame.width) + size_t(x)) * 3;
  return video_colour_index(frame.rgb[at], frame.rgb[at + 1], frame.rgb[at + 2]);
}

std::string line_of(const std::string& text, int n) {
  size_t start = 0;
  for (int k = 1; k < n && start != std::string::npos; ++k) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start >= text.size()) return "";
  std::string line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

#define REQUIRE_FFMPEG()          \
  if (!tool_available("ffmpeg")) \
  GTEST_SKIP() << "the ffmpeg program makes the test videos (scripts/install-deps.sh)"

TEST(VideoRun, PlayShowsEveryColourInOrderTheSetNumberOfTimes) {
  REQUIRE_FFMPEG();
  // Twice over the whole screen; then the brain notes that play returned.
  const VideoRun v = run_with_video(
      "if timer(element) = 0\r\n  play_set(0, 0, 640, 480, 2)\r\n  play(\"./colours.mpg\")\r\n"
      "  global_set(1, 7)\r\n  globals_io_set(0, 1)\r\n  globals_save(\"./after.txt\")\r\nendif\r\n",
      100, "3,9,15,21,27,33,39,45,51,57,63,69,90");
  ASSERT_EQ(v.result.status, 0) << v.result.output;
  // Each colour lasts 0.2 s, six tics: tic 3 + 6k is in the middle of colour k.
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 6; ++k) {
      const int tic = 3 + 6 * k + 36 * pass;
      EXPECT_EQ(colour_at(v.kit, tic, 320, 240), k) << "pass " << pass << ", tic " << tic;
      EXPECT_EQ(colour_at(v.kit, tic, 5, 470), k) << "the whole screen, pass " << pass;
    }
  // After two passes the game's picture is back.
  EXPECT_EQ(colour_at(v.kit, 90, 5, 470), -1);
  EXPECT_EQ(line_of(read_file(v.kit + "after.txt"), 2), "7");
}

TEST(VideoRun, AKeyHeldStopsTheVideoAndTheRunGoesOn) {
  REQUIRE_FFMPEG();
  // Forty passes would last 48 s; the space key held at tic 10 ends it.
  const VideoRun v = run_with_video(
      "if timer(element) = 0\r\n  play_set(0, 0, 640, 480, 40)\r\n  play(\"./colours.mpg\")\r\n"
      "  global_set(1, 7)\r\n  globals_io_set(0, 1)\r\n  globals_save(\"./after.txt\")\r\nendif\r\n",
      60, "3,40", "10 hold space\n12 hold\n");
  ASSERT_EQ(v.result.status, 0) << v.result.output;
  EXPECT_EQ(colour_at(v.kit, 3, 320, 240), 0);
  EXPECT_EQ(colour_at(v.kit, 40, 320, 240), -1) << "the video was still shown";
  EXPECT_EQ(line_of(read_file(v.kit + "after.txt"), 2), "7");
}

TEST(VideoRun, PlayTaskDrawsOverTheRunningGameInItsWindow) {
  REQUIRE_FFMPEG();
  // In the top left corner, outside the camera's picture; global 1 follows
  // play_task_status and is written at tic 20 and after the video.
  const VideoRun v = run_with_video(
      "if timer(element) = 0\r\n  play_set(0, 0, 160, 120, 1)\r\n  play_task(\"./colours.mpg\")\r\nendif\r\n"
      "global_set(1, play_task_status())\r\nglobals_io_set(0, 1)\r\n"
      "if timer(element) = 20\r\n  globals_save(\"./during.txt\")\r\nendif\r\n"
      "if timer(element) = 80\r\n  globals_save(\"./after.txt\")\r\nendif\r\n",
      100, "9,21,90");
  ASSERT_EQ(v.result.status, 0) << v.result.output;
  EXPECT_EQ(colour_at(v.kit, 9, 80, 60), 1);
  EXPECT_EQ(colour_at(v.kit, 21, 80, 60), 3);
  // The game goes on beside it: the camera's picture is not the video.
  EXPECT_EQ(colour_at(v.kit, 21, 320, 240), -1);
  EXPECT_EQ(colour_at(v.kit, 21, 200, 60), -1);
  EXPECT_EQ(colour_at(v.kit, 90, 80, 60), -1) << "the video has ended";
  EXPECT_EQ(line_of(read_file(v.kit + "during.txt"), 2), "-1");
  EXPECT_EQ(line_of(read_file(v.kit + "after.txt"), 2), "0");
}

TEST(VideoRun, AFileThatIsNoVideoPlaysNothingAndTheLogSaysWhy) {
  const std::string kit = kit_copy();
  write_file(kit + "broken.avi", std::string(3000, 'x'));
  write_file(kit + "projects/video.prj",
             camera_project("if timer(element) = 0\r\n  play(\"./broken.avi\")\r\n  play_task(\"./broken.avi\")\r\n"
                            "endif\r\nglobal_set(1, play_task_status())\r\nglobals_io_set(0, 1)\r\n"
                            "if timer(element) = 5\r\n  globals_save(\"./status.txt\")\r\nendif\r\n"));
  const CommandResult r = run_command(
      kit + "kit run projects/video.prj --headless --virtual-clock --max-tics 20 --messages " + kit + "log.txt", 60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string log = read_file(kit + "log.txt");
  EXPECT_NE(log.find("video: " + kit + "broken.avi: the file cannot be opened as a video; nothing played"),
            std::string::npos)
      << log;
  EXPECT_EQ(line_of(read_file(kit + "status.txt"), 2), "0");
}
