// Stand-alone games end to end: projects built with kit build (or the
// builder screen's X key) into a folder that is packed, unpacked elsewhere
// under another name and played there headless; control passed by exit
// codes, a global carried through globvars.dat, a position saved and
// resumed, a project whose brains fail left out, a list with one entry
// switched on, a damaged level file named, and the demo played in a window
// under Xvfb from its folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kit_run.h"
#include "platform/display/png_io.h"
#include "scene/scene.h"
#include "support/golden.h"
#include "support/window_dump.h"

using kit_test::lines_of;
using kit_test::Result;
using test_support::file_present;
using test_support::read_file;
using test_support::write_file;

namespace fs = std::filesystem;

namespace {

// A kit folder of the test's own with the fixture projects in projects/sa/.
std::string kit_with_fixtures() {
  const std::string kit = kit_test::kit_copy();
  fs::create_directories(kit + "projects/sa");
  for (const auto& f : fs::directory_iterator(test_support::fixtures_folder() + "/stand_alone"))
    fs::copy_file(f.path(), kit + "projects/sa/" + f.path().filename().string());
  return kit;
}

// Headless, every box logged and answered, and a tic limit in case a
// project never exits.
void headless_host_ini(const std::string& dir) {
  write_file(dir + "host.ini",
             "[display]\r\nmode = headless\r\n[automation]\r\nmax_tics = 3000\r\nmessages = messages.txt\r\n");
}

// A path with blanks on a command line (commands run inside single quotes).
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// A packed file read back as the player reads it.
std::string unpacked(const std::string& path) {
  std::string bytes = read_file(path);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + i, 4);
    w = unscramble_word(w);
    std::memcpy(bytes.data() + i, &w, 4);
  }
  return bytes;
}

int32_t word_at(const std::string& bytes, size_t offset) {
  int32_t w = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

}  // namespace

TEST(StandAloneGame, ProjectsPassControlAndAGlobalInAFolderMovedElsewhere) {
  const std::string kit = kit_with_fixtures();
  const std::string out = test_support::temp_folder();
  Result r = kit_test::run("cd / && " + kit + "kit build projects/sa/one.prj projects/sa/bad.prj " +
                               "projects/sa/three.prj --tar " + out + "game.tar.gz",
                           120);
  EXPECT_EQ(r.status, 1) << "one project was left out\n" << r.output;
  EXPECT_NE(r.output.find("projects/sa/bad.prj (sub-project 002):\nprojects/sa/bad.prj:6: 'Camera' brain line 1: "),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("kit: projects/sa/bad.prj is left out of the game"), std::string::npos) << r.output;
  ASSERT_TRUE(file_present(out + "game.tar.gz")) << r.output;

  // A friend unpacks the game somewhere else and renames its folder.
  const std::string friend_home = test_support::temp_folder();
  const std::string dir = friend_home + "my game/";
  r = kit_test::run("tar xzf " + out + "game.tar.gz -C " + friend_home + " && mv " + friend_home + "kelpoexe " +
                        quoted(dir),
                    60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(file_present(dir + "level001.prj"));
  EXPECT_FALSE(file_present(dir + "level002.prj")) << "the project whose brain failed is left out";
  EXPECT_TRUE(file_present(dir + "level003.prj"));
  EXPECT_EQ(read_file(dir + "level001.col").size(), 65536u);
  EXPECT_NE(read_file(dir + "level001.prj").substr(0, 1), ";") << "level files are packed";
  EXPECT_EQ(unpacked(dir + "level001.prj").substr(0, 14), ";Sets global 7");
  const std::vector<std::string> list = lines_of(read_file(dir + "multilev.ini"));
  ASSERT_EQ(list.size(), 500u);
  for (int i : {0, 1, 2}) EXPECT_EQ(list[size_t(i)], "wait_.pcx|anykey_.pcx|") << "line " << i + 1;
  EXPECT_EQ(list[3], "||");
  EXPECT_EQ(list[499], "||");
  EXPECT_EQ(::access((dir + "kelpoexe").c_str(), X_OK), 0) << "the player keeps its run bit";

  // Started from another folder, the player finds its data beside itself.
  // Escape typed all the while ends no project: only the brains' exits do.
  headless_host_ini(dir);
  std::string escapes;
  for (int tic = 1; tic <= 80; ++tic) escapes += std::to_string(tic) + " key esc\n";
  write_file(dir + "keys.txt", escapes);
  write_file(dir + "host.ini", read_file(dir + "host.ini") + "input = keys.txt\r\n");
  r = kit_test::run("cd / && " + quoted(dir + "kelpoexe"), 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(dir + "result.txt"), "4242\r\n") << "sub-project 3 read the global sub-project 1 set";
  EXPECT_EQ(kit_test::boxes_in(read_file(dir + "messages.txt")), "");
  const std::string globals = read_file(dir + "globvars.dat");
  EXPECT_EQ(globals.size(), 8192u);
  EXPECT_EQ(word_at(globals, 7 * 4), 4242);

  // A level file damaged on the way is named; the player still ends.
  write_file(dir + "level001.prj", std::string(64, '\0'));
  std::remove((dir + "messages.txt").c_str());
  r = kit_test::run(kit + "kit play " + quoted(dir), 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(dir + "messages.txt").find("message: The file " + dir +
                                                 "level001.prj of this game is damaged, error!"),
            std::string::npos)
      << read_file(dir + "messages.txt");
}

TEST(StandAloneGame, APositionIsSavedAndResumed) {
  const std::string kit = kit_with_fixtures();
  const std::string dir = test_support::temp_folder() + "game/";
  Result r = kit_test::run(kit + "kit build projects/sa/start.prj projects/sa/saver.prj --out " + dir, 120);
  ASSERT_EQ(r.status, 0) << r.output;
  headless_host_ini(dir);
  r = kit_test::run(kit + "kit play " + dir, 60);
  EXPECT_EQ(r.status, 0) << r.output;
  // The saved position: sub-project 2, the listener, the records, the globals.
  const std::string saved = read_file(dir + "curr2.dat");
  ASSERT_EQ(saved.size(), 8u + 262144u + 8192u);
  EXPECT_EQ(word_at(saved, 0), 2);
  EXPECT_EQ(word_at(saved, 4), 0);
  EXPECT_EQ(word_at(saved, 8 + 262144 + 9 * 4), 11);
  EXPECT_EQ(read_file(dir + "resumed.txt"), "11\r\n") << "the global as it was saved, not as changed after";
  EXPECT_EQ(kit_test::boxes_in(read_file(dir + "messages.txt")),
            "message: Sub-project 005 not found, error!\nbuttons:  OK \nanswer: 1\n");
}

TEST(StandAloneGame, OnlyTheSwitchedOnEntryIsBuilt) {
  const std::string kit = kit_with_fixtures();
  std::string list;
  for (int i = 1; i <= 500; ++i)
    list += std::string(i == 3 ? "./images/nothere.pcx" : "./images/wait_.pcx") + "|./images/default_.pcx|./projects/sa/" +
            std::string(i == 3 ? "three" : "one") + ".prj|" + (i == 3 ? "1" : "0") + "|\r\n";
  write_file(kit + "data/multilev.ini", list);
  write_file(kit + "keys.txt", "20 key x\n");
  Result r = kit_test::run(kit + "kit mode 6 projects/sa/three.prj --headless --input " + kit + "keys.txt " +
                               "--messages " + kit + "messages.txt",
                           120);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string dir = kit + "kelpoexe/";
  EXPECT_TRUE(file_present(dir + "level003.prj")) << read_file(kit + "messages.txt");
  EXPECT_FALSE(file_present(dir + "level001.prj"));
  EXPECT_FALSE(file_present(dir + "level002.prj"));
  const std::vector<std::string> lines = lines_of(read_file(dir + "multilev.ini"));
  ASSERT_EQ(lines.size(), 500u);
  for (size_t i = 0; i < lines.size(); ++i)
    ASSERT_EQ(lines[i], i == 2 ? "nothere.pcx|default_.pcx|" : "||") << "line " << i + 1;
  EXPECT_TRUE(file_present(dir + "default_.pcx")) << "the pictures of switched-on entries are packed";
  EXPECT_FALSE(file_present(dir + "nothere.pcx"));

  // The game starts at sub-project 1, which is not there; sub-project 3,
  // whose loading picture is missing, is never reached.
  headless_host_ini(dir);
  r = kit_test::run(kit + "kit play " + dir, 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(kit_test::boxes_in(read_file(dir + "messages.txt")),
            "message: Sub-project 001 not found, error!\nbuttons:  OK \nanswer: 1\n");
  // Made sub-project 1, with a list of its own and no globvars.dat, it
  // plays with the 1 x 1 picture in place of its missing loading picture.
  fs::rename(dir + "level003.prj", dir + "level001.prj");
  fs::rename(dir + "level003.col", dir + "level001.col");
  write_file(dir + "multilev.ini", "nothere.pcx|default_.pcx|\r\n");
  std::remove((dir + "globvars.dat").c_str());
  std::remove((dir + "messages.txt").c_str());
  r = kit_test::run(kit + "kit play " + dir, 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(dir + "result.txt"), "0\r\n") << "a first project starts with the globals cleared";
  EXPECT_EQ(kit_test::boxes_in(read_file(dir + "messages.txt")), "");
}

TEST(StandAloneGame, KitRefusesWhatItCannotBuildOrPlay) {
  const std::string kit = kit_with_fixtures();
  const std::string full = test_support::temp_folder();
  write_file(full + "mine.txt", "keep");
  struct Case {
    std::string command, says;
    int status;
  } cases[] = {
      {"build projects/sa/nothere.prj", "kit: the project projects/sa/nothere.prj does not exist", 1},
      {"build projects/sa/one.prj --out " + full, "is not an empty folder", 1},
      {"build", "build takes at least one PROJECT", 2},
      {"play " + full, "holds no stand-alone game (no kelpoexe)", 1},
      {"play", "play takes one DIR", 2},
  };
  for (const Case& c : cases) {
    const Result r = kit_test::run(kit + "kit " + c.command, 60);
    EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.command << "\n" << r.output;
  }
  EXPECT_EQ(read_file(full + "mine.txt"), "keep");
  EXPECT_FALSE(file_present(kit + "kelpoexe/level001.prj")) << "nothing was built";
}

TEST(StandAloneGame, TheDemoPlaysInAWindowFromItsFolder) {
  if (!test_support::window_tools_available())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";
  const std::string kit = kit_test::kit_copy();
  const std::string dir = test_support::temp_folder() + "kart/";
  Result r = kit_test::run(kit + "kit build projects/demo/demo.prj --name \"Kart Friend\" --out " + dir, 120);
  ASSERT_EQ(r.status, 0) << r.output;
  // The window for a person, ended by the tic limit since Escape does not
  // end a stand-alone game.
  write_file(dir + "host.ini",
             "[display]\r\nmode = window\r\nscale = 1\r\n[automation]\r\ncapture = frames\r\ncapture_tics = 60\r\n"
             "max_tics = 90\r\nmessages = messages.txt\r\n");
  const bool grab = kit_test::have("xwd");
  write_file(dir + "drive.sh",
             "set -u\n"
             "export SDL_VIDEODRIVER=x11\n"
             "cd /\n"
             "'" + dir + "kelpoexe' > '" + dir + "player.txt' 2>&1 & pid=$!\n"
             "for i in $(seq 600); do\n"
             "  win=$(xdotool search --name '^Kart Friend$' 2>/dev/null | head -1); [ -n \"$win\" ] && break\n"
             "  sleep 0.05\n"
             "done\n"
             "[ -n \"$win\" ] || { echo no window named Kart Friend; kill $pid; exit 4; }\n"
             "# The completion picture waits for a key.\n"
             "shot='" + dir + "frames/frame_00060.png'\n"
             "for i in $(seq 1200); do\n"
             "  [ -f \"$shot\" ] && break\n"
             "  [ $((i % 20)) = 1 ] && xdotool key --window $win space\n"
             "  sleep 0.05\n"
             "done\n"
             "[ -f \"$shot\" ] || { echo no capture; kill $pid; exit 3; }\n" +
                 std::string(grab ? "xwd -silent -id $win -out '" + dir + "window.xwd' || echo no grab\n" : "") +
                 "wait $pid; echo player-exit=$?\n");
  r = test_support::run_in_virtual_display(dir + "drive.sh", "1024x768x24", 300);
  ASSERT_EQ(r.status, 0) << r.output << read_file(dir + "player.txt");
  EXPECT_NE(r.output.find("player-exit=0"), std::string::npos) << r.output;
  EXPECT_EQ(kit_test::boxes_in(read_file(dir + "messages.txt")), "");
  RgbImage shown;
  ASSERT_TRUE(png_read(dir + "frames/frame_00060.png", shown));
  const test_support::GoldenResult g =
      test_support::golden_compare(shown, std::string(GLIMMER_BUILD_TESTS_DIR) + "/golden/stand_alone_demo.png", 12, 400);
  EXPECT_TRUE(g.ok) << g.message;
  if (grab) {
    RgbImage window;
    ASSERT_TRUE(test_support::read_xwd(dir + "window.xwd", window)) << r.output;
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
  }
}

TEST(BuilderScreen, ShowsTheListAPageAtATimeAndSwitchesAnEntry) {
  const std::string kit = kit_with_fixtures();
  std::string list = "./images/wait_.pcx|./images/anykey_.pcx|./projects/sa/one.prj|1|\r\n"
                     "./images/jeep001_.pcx|./images/default_.pcx|./projects/sa/three.prj|0|\r\n";
  for (int i = 3; i <= 500; ++i) list += "./images/wait_.pcx|./images/anykey_.pcx|./projects/myprj/default_.prj|0|\r\n";
  write_file(kit + "data/multilev.ini", list);
  // The pointer over the project column of entry 2, then the next page,
  // then a click on the switch of its first row (entry 21).
  write_file(kit + "keys.txt",
             "20 mouse 300 60 0\n"
             "30 key pgdn\n"
             "45 mouse 370 38 1\n"
             "46 mouse 370 38 0\n");
  const Result r = kit_test::run(kit + "kit mode 6 projects/sa/one.prj --headless --input " + kit + "keys.txt " +
                                     "--messages " + kit + "messages.txt --capture " + kit + "frames " +
                                     "--capture-tics 25,40",
                                 60);
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* frame : {"25", "40"}) {
    RgbImage shown;
    ASSERT_TRUE(png_read(kit + "frames/frame_000" + frame + ".png", shown)) << frame;
    const test_support::GoldenResult g = test_support::golden_compare(
        shown, std::string(GLIMMER_BUILD_TESTS_DIR) + "/golden/builder_screen_" + frame + ".png");
    EXPECT_TRUE(g.ok) << frame << ": " << g.message;
  }
  // Leaving the screen saves the working list with entry 21 switched on.
  const std::vector<std::string> lines = lines_of(read_file(kit + "data/multilev.ini"));
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines[20], "./images/wait_.pcx|./images/anykey_.pcx|./projects/myprj/default_.prj|1|");
  EXPECT_EQ(lines[1], "./images/jeep001_.pcx|./images/default_.pcx|./projects/sa/three.prj|0|");
  EXPECT_EQ(kit_test::boxes_in(read_file(kit + "messages.txt")), "");
}
