// Test runs of fixture projects through the dispatcher, headless: how a run
// ends (a brain's exit code, Escape typed, the tic limit), the run-result
// message in the message log, the completion marker, and the globals a run
// starts with from temp/globvars.dat.
#include <gtest/gtest.h>

#include "run_loop_fixture.h"

using run_test::RunOptions;
using run_test::RunSession;

namespace {

// The message log's lines of a run-result box.
std::string result_box(const std::string& text) {
  return "message: " + text + "\r\nbuttons:  OK \r\nanswer: 1\r\n";
}

}  // namespace

TEST(TestRunEnd, ExitCodesAndEscape) {
  // exit_code.prj leaves the run at step 7 with exit(global(0)); global 0
  // comes from temp/globvars.dat. exit(-1) lets the run go on.
  const struct {
    const char* globals;  // temp/globvars.dat, nullptr for none
    const char* script;
    const char* message;  // the run-result text, nullptr for no box
    uint32_t steps;
  } cases[] = {
      {"5\r\n", "", "When compiled, exit to sub-project 5", 7},
      {"-2\r\n", "", "When compiled, exit to end screen", 7},
      {"-3\r\n", "", "When compiled, exit directly to Windows", 7},
      {nullptr, "", "When compiled, exit to sub-project 0", 7},  // globals cleared without the file
      {"-1\r\n", "4 key esc\n", nullptr, 4},                     // Escape before the brain's exit
      {"-1\r\n", "12 key esc\n", nullptr, 12},                   // exit(-1) changes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.globals ? c.globals : "no globals file") + " / " + c.script);
    RunSession s(RunOptions{c.script, 1, 300});
    ASSERT_TRUE(s.started) << s.error;
    s.add_project("exit_code.prj");
    if (c.globals) s.write("temp/globvars.dat", c.globals);
    s.write("temp/wasok.dat", "left from an earlier run\r\n");
    s.run("exit_code.prj");
    EXPECT_EQ(run_statistics().steps, c.steps);
    const std::string log = s.messages();
    EXPECT_NE(log.find("notice: Loading data, please wait...\r\n"
                       "notice: Initializing objects, please wait...\r\n"
                       "notice: Compiling brains, please wait...\r\n"
                       "notice closed\r\n"),
              std::string::npos)
        << log;
    if (c.message) EXPECT_NE(log.find(result_box(c.message)), std::string::npos) << log;
    else EXPECT_EQ(log.find("message:"), std::string::npos) << log;
    EXPECT_EQ(s.read("temp/wasok.dat"), "wasok\r\n");
    EXPECT_FALSE(run_state.run_active);
  }
}

TEST(TestRunEnd, TheTicLimitEndsTheRunAsEscape) {
  RunSession s(RunOptions{"", 1, 3});
  s.add_project("exit_code.prj");
  s.write("temp/globvars.dat", "-1\r\n");
  s.run("exit_code.prj");
  EXPECT_EQ(run_statistics().steps, 3u);
  EXPECT_EQ(s.messages().find("message:"), std::string::npos);
  EXPECT_EQ(s.read("temp/wasok.dat"), "wasok\r\n");
}

// Keys typed faster than the run takes them (a held key repeating, a
// flood from a script) never keep the tic limit from ending the run.
TEST(TestRunEnd, TheTicLimitEndsTheRunWhileTheKeyRingIsFull) {
  std::string flood;
  for (int i = 0; i < 70; ++i) flood += "1 key x\n";
  RunSession s(RunOptions{flood, 1, 3});
  s.add_project("exit_code.prj");
  s.write("temp/globvars.dat", "-1\r\n");
  s.run("exit_code.prj");
  EXPECT_EQ(run_statistics().steps, 3u);
  EXPECT_EQ(s.read("temp/wasok.dat"), "wasok\r\n");
}

TEST(TestRunStart, GlobalsComeFromTheGlobalsFileForEveryIndex) {
  RunSession s(RunOptions{"2 key esc\n"});
  s.add_project("exit_code.prj");
  // Global 0 .. 2047, one line each; a line that is missing reads as 0.
  std::string globals = "-1\r\n";
  for (int n = 1; n < kGlobals - 1; ++n) globals += std::to_string(n * 3) + "\r\n";
  s.write("temp/globvars.dat", globals);
  brain_runtime().globals[2047] = 99;  // cleared by the run's reset before loading
  s.run("exit_code.prj");
  const BrainRuntime& rt = brain_runtime();
  EXPECT_EQ(rt.globals[0], -1);
  EXPECT_EQ(rt.globals[1], 3);
  EXPECT_EQ(rt.globals[2046], 2046 * 3);
  EXPECT_EQ(rt.globals[2047], 0);
  // The brains' own input/output range is left as the reset made it.
  EXPECT_EQ(rt.io_first, 0);
  EXPECT_EQ(rt.io_last, 0);
}
