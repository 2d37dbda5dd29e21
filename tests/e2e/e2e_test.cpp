// End-to-end: the real engine and kit programs. In a window under Xvfb,
// keys sent with xdotool reach the engine's key ring and a second engine on
// the same display exits without a window; headless, a run set up through
// host.ini logs and answers its message boxes and captures frames; kit
// reports usage errors, missing projects and incomplete runs, and its check
// prints the brain compiler's errors of a project.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/png_io.h"
#include "support/run_command.h"
#include "support/window_dump.h"
#include "support/test_support.h"

using test_support::file_present;
using test_support::kit_copy;
using test_support::read_file;
using test_support::read_xwd;
using test_support::temp_folder;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }
bool have(const char* tool) { return test_support::tool_available(tool); }

#define REQUIRE_XVFB()                                                                                  \
  do {                                                                                                 \
    if (!test_support::window_tools_available())                                                       \
      GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";     \
  } while (0)

std::string engine() { return test_support::kit_folder() + "glimmer"; }

// A kit folder of its own for one test: the two programs beside each other.
std::string private_kit() {
  const std::string dir = temp_folder();
  namespace fs = std::filesystem;
  fs::copy_file(test_support::kit_folder() + "glimmer", dir + "glimmer");
  fs::copy_file(test_support::kit_folder() + "kit", dir + "kit");
  return dir;
}

// A shell script run under Xvfb with the engine's window system settings.
Result under_xvfb(const std::string& folder, const std::string& script, const char* screen = "1024x768x24") {
  write_file(folder + "drive.sh",
             "set -u\n"
             "export SDL_VIDEODRIVER=x11\n"
             "wait_for() { for i in $(seq 400); do grep -q \"$2\" \"$1\" 2>/dev/null && return 0; sleep 0.05; done; "
             "echo \"timed out waiting for $2 in $1\"; return 1; }\n"
             "window() { xdotool search --name \"^Glimmer Demo 1.0$\" 2>/dev/null; }\n" +
                 script);
  return test_support::run_in_virtual_display(folder + "drive.sh", screen, 120);
}

// An engine folder whose task is the recorded-track saver, which has no
// recording to save and says so in a message box answered from the keyboard.
std::string window_folder() {
  const std::string dir = temp_folder();
  write_file(dir + "runmode.ini", "projects\\none.prj\r\n17\r\n0\r\n0\r\n0\r\n");
  write_file(dir + "host.ini",
             "[display]\nmode = window\nscale = 1\n"
             "[automation]\nmessages = messages.txt\nanswer = key\nkeys = keys.txt\n");
  return dir;
}

}  // namespace

TEST(WindowRun, KeysSentToTheWindowReachTheKeyRing) {
  REQUIRE_XVFB();
  const std::string dir = window_folder();
  const Result r = under_xvfb(dir,
                              "cd " + dir + "\n" + engine() +
                                  " & pid=$!\n"
                                  "wait_for messages.txt '^buttons:' || { kill $pid; exit 3; }\n"
                                  "win=$(window | head -1)\n"
                                  "[ -n \"$win\" ] || { echo no window; kill $pid; exit 4; }\n"
                                  "xdotool key --window $win F1 a KP_7 Return\n"
                                  "wait $pid; echo engine-exit=$?\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("engine-exit=0"), std::string::npos) << r.output;
  const std::string keys = read_file(dir + "keys.txt");
  for (const char* entry : {"character 0 scancode 0x3B",    // F1: no character
                            "character 97 scancode 0x1E",   // a
                            "character 55 scancode 0x08",   // keypad 7: the main row's 7
                            "character 13 scancode 0x1C"})  // Enter answers the box
    EXPECT_NE(keys.find(entry), std::string::npos) << entry << " missing from\n" << keys;
  EXPECT_EQ(read_file(dir + "messages.txt"),
            "message: There is no recorded track to save.|Record one in a test run first.\r\nbuttons:  OK | OK \r\n"
            "answer: 1\r\n");
}

// On a 1280 x 1024 display without a window manager: `scale = fit` opens the
// picture at twice its size; Alt+Enter covers the display with the whole
// picture, letterboxed (twice its size, 32 rows of bars above and below),
// and a second Alt+Enter gives the window back its place and size.
TEST(WindowRun, FitWindowAndAltEnterKeepTheWholePicture) {
  REQUIRE_XVFB();
  if (!have("xwd")) GTEST_SKIP() << "xwd is needed to grab the window";
  // A test run of still flat shapes: the same picture at every step.
  const std::string dir = kit_copy();
  write_file(dir + "projects/flat_shapes.prj", read_file(test_support::fixtures_folder() + "runs/flat_shapes.prj"));
  write_file(dir + "runmode.ini", "projects\\flat_shapes.prj\r\n1\r\n0\r\n0\r\n0\r\n");
  write_file(dir + "host.ini",
             "[display]\nmode = window\nscale = fit\n"
             "[automation]\nmessages = messages.txt\ncapture = frames\ncapture_tics = 20\n");
  const Result r = under_xvfb(dir,
                              "cd " + dir + "\n./glimmer & pid=$!\n"
                                  "for i in $(seq 600); do [ -f frames/frame_00020.png ] && break; sleep 0.05; done\n"
                                  "[ -f frames/frame_00020.png ] || { echo no capture; kill $pid; exit 3; }\n"
                                  "win=$(window | head -1)\n"
                                  "[ -n \"$win\" ] || { echo no window; kill $pid; exit 4; }\n"
                                  "geometry() { xwininfo -id $win | awk -v n=\"$1\" '/Absolute upper-left X/{x=$4} "
                                  "/Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} "
                                  "END{print \"geometry \" n \" \" w \"x\" h \"+\" x \"+\" y}'; }\n"
                                  "geometry window; xwd -silent -id $win -out window.xwd\n"
                                  "xdotool key --window $win alt+Return; sleep 1\n"
                                  "geometry full; xwd -silent -id $win -out full.xwd\n"
                                  "xdotool key --window $win alt+Return; sleep 1\n"
                                  "geometry back\n"
                                  "xdotool key --window $win Escape\n"
                                  "wait $pid; echo engine-exit=$?\n",
                              "1280x1024x24");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("engine-exit=0"), std::string::npos) << r.output;
  const size_t at = r.output.find("geometry window 1280x960+");
  ASSERT_NE(at, std::string::npos) << r.output;
  const std::string place = r.output.substr(at + 25, r.output.find('\n', at) - at - 25);
  EXPECT_NE(r.output.find("geometry full 1280x1024+0+0"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("geometry back 1280x960+" + place), std::string::npos) << r.output;
  RgbImage window, full;
  ASSERT_TRUE(read_xwd(dir + "window.xwd", window)) << r.output;
  ASSERT_TRUE(read_xwd(dir + "full.xwd", full)) << r.output;
  ASSERT_EQ(window.width, 1280);
  ASSERT_EQ(window.height, 960);
  ASSERT_EQ(full.width, 1280);
  ASSERT_EQ(full.height, 1024);
  size_t lit = 0, bars = 0, differ = 0;
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1280; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = full.rgb[(size_t(y) * 1280 + x) * 3 + c];
        if (y < 32 || y >= 992) {
          bars += v != 0;
        } else {
          lit += v > 16;
          differ += v != window.rgb[(size_t(y - 32) * 1280 + x) * 3 + c];
        }
      }
  EXPECT_EQ(bars, 0u) << "the bars above and below the picture are black";
  EXPECT_GT(lit, 1280u * 960u / 4) << "the picture is shown";
  EXPECT_EQ(differ, 0u) << "full screen shows the window's picture whole";
}

TEST(WindowRun, ASecondEngineExitsWithoutAWindow) {
  REQUIRE_XVFB();
  const std::string first = window_folder();
  const std::string second = window_folder();
  const Result r = under_xvfb(first,
                              "cd " + first + "\n" + engine() +
                                  " & pid=$!\n"
                                  "wait_for messages.txt '^buttons:' || { kill $pid; exit 3; }\n"
                                  "(cd " + second + " && " + engine() +
                                  "); echo second-exit=$?\n"
                                  "echo windows=$(window | wc -l)\n"
                                  "xdotool key --window $(window | head -1) Return\n"
                                  "wait $pid; echo first-exit=$?\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("second-exit=1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Another engine is already running"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("windows=1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("first-exit=0"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(second + "messages.txt"), "");  // no task, no box
}

TEST(HeadlessRun, HostIniSetsUpLogAnswersAndCaptures) {
  const std::string kit = private_kit();
  write_file(kit + "projects/p.prj", "");
  // The brain editor with an external editor that is not there: a message
  // box, then the kit's own editor, which the ended script leaves.
  std::string curpaths;
  for (int line = 1; line <= 23; ++line) curpaths += line == 14 ? "./no_such_editor\r\n" : "\r\n";
  write_file(kit + "data/curpaths.ini", curpaths);
  write_file(kit + "in.txt", "1 key f1\nanswer 1\n");
  const std::string user_settings = "[display]\r\nmode = window\r\n";
  write_file(kit + "host.ini", user_settings);
  const Result r = run(kit + "kit mode 13 projects/p.prj 0 --headless --input " + kit + "in.txt --messages " + kit +
                           "log.txt --keys " + kit + "keys.txt --capture " + kit + "frames --capture-tics 1",
                       60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "log.txt"),
            "notice: Loading data, please wait...\r\nnotice closed\r\n"
            "message: The external brain editor|./no_such_editor|was not found. The brain opens in the "
            "kit's own editor.\r\nbuttons:  OK | OK \r\nanswer: 1\r\n");
  // The key typed at the first tic was taken, and dropped, before the task.
  EXPECT_EQ(read_file(kit + "keys.txt"), "key: tic 1 character 0 scancode 0x3B\r\n");
  RgbImage frame;
  ASSERT_TRUE(png_read(kit + "frames/frame_00001.png", frame));
  EXPECT_EQ(frame.width, 640);  // editors always use 640 x 480
  EXPECT_EQ(frame.height, 480);
  EXPECT_EQ(read_file(kit + "runmode.ini"), "projects/p.prj\r\n13\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(read_file(kit + "host.ini"), user_settings);  // the user's own settings are back
  EXPECT_TRUE(file_present(kit + "quality.dat"));
}

TEST(HeadlessRun, TestRunWithoutCompletionFailsInKit) {
  const std::string kit = private_kit();
  write_file(kit + "projects/p.prj", "");
  // A folder where the completion marker belongs: the run ends, but its
  // marker cannot be written.
  write_file(kit + "temp/wasok.dat/keep", "");
  const Result r = run(kit + "kit run projects/p.prj --headless --max-tics 30 --messages " + kit + "log.txt", 60);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("the test run did not complete"), std::string::npos) << r.output;
  EXPECT_NE(read_file(kit + "log.txt").find("notice: Compiling brains, please wait..."), std::string::npos);
  EXPECT_FALSE(file_present(kit + "host.ini"));
}

TEST(Kit, HelpUsageErrorsAndMissingProjects) {
  const std::string kit = test_support::kit_folder() + "kit";
  const struct {
    std::string args;
    int status;
    const char* says;
  } cases[] = {
      {"--help", 0, "usage: kit COMMAND"},
      {"run --help", 0, "  run PROJECT"},
      {"", 2, "no command given"},
      {"frobnicate", 2, "unknown command frobnicate"},
      {"run", 2, "run takes one PROJECT"},
      {"mode 15 x.prj", 2, "run mode is a number from 0 to 14"},
      {"run x.prj --scale 0", 2, "--scale needs a valid value"},
      {"run x.prj --colour", 2, "unknown option --colour"},
      {"run no/such/project.prj", 1, "the project no/such/project.prj does not exist"},
      {"run x.prj --input /no/such/script.txt", 1, "the input script /no/such/script.txt does not exist"},
      {"check --help", 0, "  check PROJECT"},
      {"check", 2, "check takes one PROJECT"},
      {"check a.prj b.prj", 2, "check takes one PROJECT"},
      {"check x.prj --headless", 2, "check takes no options"},
      {"check no/such/project.prj", 1, "the project no/such/project.prj does not exist"},
  };
  for (const auto& c : cases) {
    const Result r = run(kit + " " + c.args, 30);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

namespace {

// A project file of a camera and lights, one brain each, as the engine
// writes it: the records, the settings line, then "@N" and each brain.
std::string project_of(const std::vector<std::pair<std::string, std::string>>& brains) {
  std::string records, sections;
  for (size_t i = 0; i < brains.size(); ++i) {
    const std::string kind = i == 0 ? "./cameras/default_.03d" : "-";
    const std::string type_and_area = i == 0 ? "0|160/120/479/359/0/20&40/7" : "10|1/1/1/0";
    records += brains[i].first + "|" + kind +
               "|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|"
               "0|0|0|0|0|1|0|1|0|1/1/2/1020|" +
               type_and_area + "|0/1|4096/2/50/0|14815378\r\n";
    sections += "@" + std::to_string(i) + "\r\n" + brains[i].second;
  }
  return ";check\r\n" + std::to_string(brains.size()) + "\r\n" + records + "||\r\n" + sections;
}

// The kit's message logs of checks left in temp/.
int check_logs_left(const std::string& kit) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kit + "temp"))
    n += entry.path().filename().string().rfind("kit-check-", 0) == 0;
  return n;
}

}  // namespace

TEST(KitCheck, AProjectWhoseBrainsCompileSucceedsAndIsLeftAsItWas) {
  const std::string kit = kit_copy();
  // The lamp ends the run in its last warm-up pass: the run's result box
  // ("When compiled, exit to end screen") is no brain error.
  const std::string project = project_of({{"Camera", "var turns = 0\r\nturns = turns + 1\r\n"},
                                          {"Lamp", "if timer(element) = 3\r\n  exit(-2)\r\nendif\r\n"}});
  write_file(kit + "projects/good.prj", project);
  const std::string user_settings = "[display]\r\nmode = window\r\n";
  write_file(kit + "host.ini", user_settings);
  const Result r = run(kit + "kit check projects/good.prj", 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("kit: every brain compiled"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("brain:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("When compiled"), std::string::npos) << r.output;
  EXPECT_EQ(read_file(kit + "runmode.ini"), "projects/good.prj\r\n1\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(read_file(kit + "host.ini"), user_settings);
  EXPECT_EQ(read_file(kit + "projects/good.prj"), project);  // a test run never saves
  EXPECT_EQ(check_logs_left(kit), 0);
}

TEST(KitCheck, EachBrainThatFailsIsPrintedWithItsLine) {
  const std::string kit = kit_copy();
  write_file(kit + "projects/bad.prj",
             project_of({{"Camera", "var a = 1\r\n"},
                         {"Mover", "var x = 0\r\n; moves\r\nx = nowhere + 1\r\n"},
                         {"Adder", "var y = 0\r\ny = 5+\r\n"},
                         {"Nest", "if 1 = 1\r\n"}}));
  const Result r = run(kit + "kit check projects/bad.prj", 60);
  EXPECT_EQ(r.status, 1) << r.output;
  // Each error at its line of the project file: the brains follow the
  // records, the settings line and their "@N" markers.
  for (const char* report : {"projects/bad.prj:13: 'Mover' brain line 3: Unknown symbol 'nowhere'! (x = nowhere + 1)\n",
                             "projects/bad.prj:16: 'Adder' brain line 2: Variable (or value, or function) expected: "
                             "5+ (y = 5+)\n",
                             "projects/bad.prj:17: 'Nest' brain: If...endif nesting error!\n",
                             "kit: 3 brains have errors\n"})
    EXPECT_NE(r.output.find(report), std::string::npos) << report << " missing from\n" << r.output;
  EXPECT_EQ(r.output.find("'Camera'"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("please wait"), std::string::npos) << "notices are not printed\n" << r.output;
  EXPECT_EQ(check_logs_left(kit), 0);
}

// An engine stand-in that writes the message log a check asks for: only the
// boxes shown while the brains compiled are reported, and a check whose
// engine never compiled them fails even though it reported no error.
TEST(KitCheck, OnlyTheCompilersBoxesCountAndACheckWithoutCompilingFails) {
  const struct {
    const char* log;  // what the stand-in appends to the check's message log
    int status;
    std::vector<const char*> says, not_said;
  } cases[] = {
      {"", 1, {"the engine ended before the brains were compiled"}, {"every brain compiled"}},
      {"notice: Compiling brains, please wait...\r\n", 1, {"ended before the brains were compiled"}, {}},
      {"message: 'A' brain ERROR!|before (1)|Unknown symbol 'b'!\r\nbuttons:  OK \r\nanswer: 1\r\n"
       "notice: Compiling brains, please wait...\r\n"
       "message: 'Pipe' brain ERROR!|print \"a|b (2)\" (12)|Unknown symbol 'c'!\r\nbuttons:  OK \r\nanswer: 1\r\n"
       "notice closed\r\n"
       "message: 'C' brain ERROR!|after (1)|Unknown symbol 'd'!\r\nbuttons:  OK \r\nanswer: 1\r\n",
       1,
       {"projects/p.prj: 'Pipe' brain line 12: Unknown symbol 'c'! (print \"a|b (2)\")\n", "kit: 1 brain has errors"},
       {"'A'", "'C'"}},
  };
  for (const auto& c : cases) {
    const std::string kit = private_kit();
    write_file(kit + "projects/p.prj", "");
    std::filesystem::remove(kit + "glimmer");
    write_file(kit + "glimmer",
               "#!/bin/sh\n"
               "log=$(sed -n 's/^messages = \\(.*\\)\\r$/\\1/p' host.ini)\n"
               "cat log.in >> \"$log\"\n");
    write_file(kit + "log.in", c.log);
    std::filesystem::permissions(kit + "glimmer", std::filesystem::perms::owner_all);
    const Result r = run(kit + "kit check projects/p.prj", 30);
    EXPECT_EQ(r.status, c.status) << c.log << "\n" << r.output;
    for (const char* s : c.says) EXPECT_NE(r.output.find(s), std::string::npos) << s << " missing from\n" << r.output;
    for (const char* s : c.not_said) EXPECT_EQ(r.output.find(s), std::string::npos) << s << " in\n" << r.output;
    EXPECT_EQ(check_logs_left(kit), 0);
  }
}
