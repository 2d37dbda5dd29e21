// The settings commands on a kit folder of the test's own: the scene
// settings and the quality menu driven by scripts into the saved collision
// file, settings line and quality.dat byte by byte, the display-area tool
// into a record's display rectangle, and kit config's choices reaching a
// test run (the captured frame's size and the sound device's rate).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit_run.h"

using test_support::read_file;
using test_support::write_file;

namespace {

std::string kit_command(const std::string& kit, const std::string& arguments) {
  return "cd " + kit + " && ./kit " + arguments + " 2>&1";
}

uint32_t word_at(const std::string& bytes, size_t at) {
  if (bytes.size() < at + 4) return 0xDEADBEEFu;
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

std::string le(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out += char((w >> (8 * i)) & 0xFF);
  return out;
}

// The settings line: the line before the first brain section ("@0").
std::string settings_line(const std::string& project) {
  const std::vector<std::string> lines = kit_test::lines_of(project);
  for (size_t i = 1; i < lines.size(); ++i)
    if (lines[i] == "@0") return lines[i - 1];
  return lines.empty() ? "" : lines.back();
}

std::string clear_and_type(int t, const std::string& text) {
  std::string s;
  for (int k = 0; k < 12; ++k) s += std::to_string(t + k) + " key backspace\n";
  return s + std::to_string(t + 13) + " type " + text + "\n" + std::to_string(t + 16) + " key enter\n";
}

constexpr size_t kSettings = 65024;

TEST(KitScene, EverySettingReachesTheSavedFiles) {
  const std::string kit = kit_test::kit_copy();
  const std::string before = read_file(kit + "projects/sample/sample.col");
  ASSERT_EQ(before.size(), 65536u);
  // Clipping 1000&50, fog 100&300, the spectrum's white picked (the sample
  // has no background picture), the browser left and 8 repetitions, hood
  // kind 1 with its top line dragged to row 100.
  const std::string script = "20 key f1\n" + clear_and_type(30, "1000&50") + "60 key f2\n" +
                             clear_and_type(70, "100&300") +
                             "100 key f3\n110 mouse 200 2 1\n113 mouse 200 2 0\n120 key esc\n"
                             "140 key f4\n155 key esc\n" +
                             clear_and_type(170, "8") + "200 key f5\n210 key f2\n220 mouse 320 99 1\n223 mouse 320 99 0\n"
                             "235 key esc\n255 key esc\n";
  write_file(kit + "scene.txt", script);
  const kit_test::Result r =
      kit_test::run(kit_command(kit, "scene projects/sample/sample.prj --headless --input scene.txt --messages m.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string after = read_file(kit + "projects/sample/sample.col");
  ASSERT_EQ(after.size(), 65536u);
  EXPECT_EQ(after.substr(0, kSettings), before.substr(0, kSettings)) << "the channel table is kept";
  // fog start, fog end, colour, clip distance, hood top, hood bottom, hood
  // kind, quality word (the sample's own), closeness factor.
  EXPECT_EQ(after.substr(kSettings, 36), le({100, 300, 0xFFF8FCF8u, 1000, 100, 479, 1, 0x0C, 50}));
  EXPECT_EQ(settings_line(read_file(kit + "projects/sample/sample.prj")), "|8|");
  // Every box took its answer and no message box was shown.
  const std::string log = read_file(kit + "m.txt");
  for (const char* answer : {"answer: 1000&50", "answer: 100&300", "answer: 8"})
    EXPECT_NE(log.find(answer), std::string::npos) << log;
  EXPECT_EQ(log.find("message: "), std::string::npos) << log;
  EXPECT_EQ(log.find("system: "), std::string::npos) << log;
}

TEST(KitQuality, TheMenuReachesQualityDatAndTheCollisionFile) {
  const std::string kit = kit_test::kit_copy();
  // The sample's word is 0x0C (normal display, filtering): F3 clears the
  // filtering bit, F9 steps the sound from OFF to NORMAL.
  write_file(kit + "quality.txt", "20 key f3\n35 key f9\n50 key esc\n");
  const kit_test::Result r =
      kit_test::run(kit_command(kit, "quality projects/sample/sample.prj --headless --input quality.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "quality.dat"), le({0x204}));
  EXPECT_EQ(word_at(read_file(kit + "projects/sample/sample.col"), kSettings + 28), 0x204u);
}

TEST(KitArea, TheDraggedRectangleIsWrittenIntoFieldThirtySeven) {
  const std::string kit = kit_test::kit_copy();
  write_file(kit + "area.txt", "20 mouse 321 244 1\n23 mouse 321 244 0\n35 key esc\n");
  const kit_test::Result r =
      kit_test::run(kit_command(kit, "area projects/sample/sample.prj 0 --headless --input area.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> lines = kit_test::lines_of(read_file(kit + "projects/sample/sample.prj"));
  ASSERT_GT(lines.size(), 2u);
  // The camera record (line 3): the four sub-fields changed, the rest kept.
  EXPECT_EQ(kit_test::field(lines[2], 37), "0/0/319/239/0/20&40/7");
  EXPECT_EQ(kit_test::run(kit_command(kit, "area projects/sample/sample.prj"), 20).status, 2);
}

TEST(KitConfig, OptionsWriteTheFilesAndTheRunUsesThem) {
  const std::string kit = kit_test::kit_copy();
  kit_test::Result r = kit_test::run(
      kit_command(kit, "config --mode 800x600 --window --sound ultra-high --mixing high --fog yes"), 20);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "dsplmode.dat"), le({4, 1 | 4 | 16}));
  const uint32_t word = 3u << 9 | 2u << 11 | 1u << 4;
  EXPECT_EQ(read_file(kit + "quality.dat"), le({word}));
  EXPECT_EQ(read_file(kit + "data/quality.dat"), le({word})) << "the copy the stand-alone builder takes";
  EXPECT_EQ(read_file(kit + "data/dsplmode.dat"), le({4, 1 | 4 | 16}));
  EXPECT_NE(read_file(kit + "host.ini").find("mode = window"), std::string::npos);
  r = kit_test::run(kit_command(kit, "config --show"), 20);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("display mode: 800 x 600 x 16 (code 4)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("SOUND QUALITY: ULTRA-HIGH"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("SOUND MIXING QUALITY: HIGH"), std::string::npos) << r.output;
  EXPECT_EQ(kit_test::run(kit_command(kit, "config --sound loud"), 20).status, 2);
  EXPECT_EQ(kit_test::run(kit_command(kit, "config --mode 700x500"), 20).status, 2);

  // A project without a collision file keeps the word; OpenAL Soft's wave
  // writer records what the engine opened the sound device with.
  write_file(kit + "alsoft.conf", "[wave]\nfile = " + kit + "sound.wav\n");
  r = kit_test::run("cd " + kit + " && ALSOFT_DRIVERS=wave ALSOFT_CONF=" + kit +
                        "alsoft.conf ./kit run projects/myprj/default_.prj --headless --max-tics 20 --capture " + kit +
                        "shots --capture-tics 10 2>&1",
                    60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string png = read_file(kit + "shots/frame_00010.png");
  ASSERT_GE(png.size(), 24u) << r.output;
  auto be = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 | uint32_t(uint8_t(png[at + 2])) << 8 |
           uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be(16), 800u);
  EXPECT_EQ(be(20), 600u);
  const std::string wav = read_file(kit + "sound.wav");
  EXPECT_EQ(word_at(wav, 24), 44100u) << "ultra-high sound quality";
}

TEST(KitConfig, TheEnginesMenuWritesTheChoices) {
  const std::string kit = kit_test::kit_copy();
  // F1: 800 x 600; F2: full screen; the SOUND QUALITY entry (the eleventh
  // button) clicked twice: HIGH.
  write_file(kit + "cfg.txt",
             "20 key f1\n35 key f2\n50 mouse 320 347 1\n52 mouse 320 347 0\n65 mouse 320 347 1\n67 mouse 320 347 0\n"
             "80 key esc\n");
  const kit_test::Result r = kit_test::run(kit_command(kit, "config --headless --input cfg.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "dsplmode.dat"), le({4, 1 | 4 | 16}));
  EXPECT_EQ(read_file(kit + "quality.dat"), le({2u << 9}));
  EXPECT_EQ(read_file(kit + "data/dsplmode.dat"), le({4, 1 | 4 | 16}));
  EXPECT_EQ(read_file(kit + "data/quality.dat"), le({2u << 9}));
  EXPECT_NE(read_file(kit + "host.ini").find("mode = fullscreen"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(kit + "temp/display.txt"));
  EXPECT_NE(r.output.find("SOUND QUALITY: HIGH"), std::string::npos) << r.output;
}

TEST(KitConfig, AStandAloneGameGetsItsOwnConfigurationProgram) {
  const std::string kit = kit_test::kit_copy();
  const std::string game = kit + "game/";
  kit_test::Result r = kit_test::run(kit_command(kit, "build projects/sample/sample.prj --out " + game), 120);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string kit_mode = read_file(kit + "dsplmode.dat");
  r = kit_test::run("cd " + game + " && ./config.exe --mode 1024x768 --fullscreen --sound normal 2>&1", 20);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(game + "dsplmode.dat"), le({16, 1 | 4 | 16}));
  EXPECT_EQ(word_at(read_file(game + "quality.dat"), 0) >> 9 & 3, 1u);
  EXPECT_NE(read_file(game + "host.ini").find("mode = fullscreen"), std::string::npos);
  EXPECT_EQ(read_file(kit + "dsplmode.dat"), kit_mode) << "the kit folder's own settings are not touched";
}

}  // namespace

