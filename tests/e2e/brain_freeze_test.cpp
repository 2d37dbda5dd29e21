// Brains that never return: the real engine, headless, test-runs projects
// whose brain loops for ever with goto, whose two brains execute each other
// without end, and whose brain reads a device as its globals file. The tic
// limit (or Ctrl+C) still ends each run, with a message naming the brain and
// its line; the device is refused like a missing file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/run_command.h"
#include "support/test_support.h"

using namespace test_support;

namespace {

// A camera and a lamp with the given brains.
std::string project_of(const std::string& camera_brain, const std::string& lamp_brain) {
  const std::string common = "|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|"
                             "0.000|0|0|0|0|0|1|0|1|0|1/1/2/1020|";
  return ";freeze\r\n2\r\n"
         "Camera|./cameras/default_.03d" + common + "0|160/120/479/359/0/20&40/7|0/1|4096/2/50/0|14815378\r\n"
         "Lamp|-" + common + "10|1/1/1/0|0/1|4096/2/50/0|14815378\r\n||\r\n@0\r\n" +
         camera_brain + "@1\r\n" + lamp_brain;
}

// The runs end as Escape ends them: kit reports a completed test run.
CommandResult run_headless(const std::string& kit, const std::string& options) {
  return run_command(kit + "kit run projects/freeze.prj --headless " + options + " --messages " + kit + "log.txt", 60);
}

}  // namespace

TEST(BrainFreeze, TheTicLimitEndsABrainThatNeverReturns) {
  const struct {
    const char* name;
    std::string camera, lamp;
    const char* message;
  } cases[] = {
      {.name = "goto loop",
       .camera = "var n = 0\r\nagain:\r\nn = n + 1\r\ngoto again\r\n",
       .lamp = "",
       .message = "message: 'Camera' brain STOPPED!|It ran for more than two seconds without ending, at line 4."
                  "|The test run ends here."},
      {.name = "execute each other twice",
       .camera = "execute(element#1)\r\nexecute(element#1)\r\n",
       .lamp = "execute(element\\1)\r\nexecute(element\\1)\r\n",
       .message = "brain STOPPED!|It ran for more than two seconds without ending, at line "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kit = kit_copy();
    write_file(kit + "projects/freeze.prj", project_of(c.camera, c.lamp));
    // Without the stop the run never ends and the command is killed.
    const CommandResult r = run_headless(kit, "--max-tics 30");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string log = read_file(kit + "log.txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(read_file(kit + "temp/wasok.dat"), "wasok\r\n");
  }
}

TEST(BrainFreeze, CtrlCEndsABrainThatNeverReturns) {
  const std::string kit = kit_copy();
  write_file(kit + "projects/freeze.prj", project_of("again:\r\ngoto again\r\n", ""));
  // No tic limit: only the interrupt, one second in, can end this run.
  const CommandResult r = run_command("cd " + kit + " && (./kit run projects/freeze.prj --headless --messages " + kit +
                                          "log.txt & pid=$!; sleep 1; kill -INT $pid; wait $pid; echo kit-exit=$?)",
                                      60);
  EXPECT_NE(r.output.find("kit-exit="), std::string::npos) << r.output;
  const std::string log = read_file(kit + "log.txt");
  EXPECT_NE(log.find("'Camera' brain STOPPED!|It ran for more than two seconds without ending, at line 2."),
            std::string::npos)
      << log << r.output;
}

TEST(BrainFreeze, ADeviceAsGlobalsFileIsRefusedAndTheRunGoesOn) {
  const std::string kit = kit_copy();
  write_file(kit + "projects/freeze.prj",
             project_of("if timer(element) = 2\r\n  globals_load(\"/dev/zero\")\r\n  global_set(1, 5)\r\n"
                        "  globals_io_set(0, 1)\r\n  globals_save(\"./after.txt\")\r\nendif\r\n",
                        ""));
  const CommandResult r = run_headless(kit, "--max-tics 20");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "after.txt"), "0\r\n5\r\n");
  EXPECT_EQ(read_file(kit + "log.txt").find("STOPPED"), std::string::npos);
}

TEST(BrainFreeze, EscapeInTheWindowEndsABrainThatNeverReturns) {
  if (!test_support::window_tools_available())
    GTEST_SKIP() << "Xvfb and xdotool are needed for the window tests (scripts/install-deps.sh)";
  const std::string kit = kit_copy();
  write_file(kit + "projects/freeze.prj", project_of("again:\r\ngoto again\r\n", ""));
  write_file(kit + "runmode.ini", "projects\\freeze.prj\r\n1\r\n0\r\n0\r\n0\r\n");
  write_file(kit + "host.ini", "[display]\nmode = window\nscale = 1\n[automation]\nmessages = messages.txt\n");
  // The brain freezes the first pass; after three seconds Escape is pressed.
  write_file(kit + "drive.sh",
             "set -u\n"
             "export SDL_VIDEODRIVER=x11\n"
             "cd " + kit + "\n"
             "./glimmer & pid=$!\n"
             "for i in $(seq 200); do win=$(xdotool search --name \"^Glimmer Demo 1.0$\" 2>/dev/null | head -1); "
             "[ -n \"$win\" ] && break; sleep 0.05; done\n"
             "[ -n \"$win\" ] || { echo no window; kill $pid; exit 4; }\n"
             "sleep 3\n"
             "xdotool key --window $win Escape\n"
             "for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done\n"
             "kill -0 $pid 2>/dev/null && { echo still-running; kill -9 $pid; exit 5; }\n"
             "wait $pid; echo engine-exit=$?\n");
  const CommandResult r = test_support::run_in_virtual_display(kit + "drive.sh", "1024x768x24", 60);
  EXPECT_NE(r.output.find("engine-exit=0"), std::string::npos) << r.output;
  const std::string log = read_file(kit + "messages.txt");
  EXPECT_NE(log.find("'Camera' brain STOPPED!|It ran for more than two seconds without ending, at line 2."),
            std::string::npos)
      << log;
}
