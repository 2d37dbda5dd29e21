// kit and the user's files and results: a host.ini of the user's survives
// every way a run can end (a signal passed on to the engine, a kit killed
// outright and the next run after it), a kept copy is never overwritten,
// and kit's exit status tells whether the task completed, with the brain
// compiler's errors printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::file_present;
using test_support::kit_copy;
using test_support::read_file;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }
// A shell script run from a file of its own in the kit folder.
Result run_script(const std::string& kit, const std::string& script, int seconds) {
  write_file(kit + "drive.sh", "set -u\n" + script);
  return run("bash " + kit + "drive.sh", seconds);
}

const char kUserHostIni[] = "; mine\r\n[display]\r\nscale = 2\r\n";

// Starts a headless test run of the sample without a tic limit and waits
// until its brains are compiled and it is stepping; prints the engine's pid.
std::string start_endless_run(const std::string& kit) {
  return "cd " + kit +
         "\n"
         "./kit run projects/sample/sample.prj --headless --messages log.txt > kit.out 2>&1 & pid=$!\n"
         "for i in $(seq 1200); do grep -q \"Compiling brains\" log.txt 2>/dev/null && break; sleep 0.05; done\n"
         "sleep 0.5\n"
         "eng=$(pgrep -P $pid)\n"
         "[ -n \"$eng\" ] || { echo no engine; exit 3; }\n";
}

}  // namespace

TEST(KitHostIni, ASignalEndsARunWithoutATicLimitAndTheUsersFileIsBack) {
  for (const char* sig : {"INT", "TERM", "HUP"}) {
    const std::string kit = kit_copy();
    write_file(kit + "host.ini", kUserHostIni);
    const Result r = run_script(kit, start_endless_run(kit) +
                             "[ -f host.ini.kept ] && echo kept-meanwhile\n"
                             "start=$(date +%s%N)\n"
                             "kill -" + std::string(sig) + " $pid\n"
                             "wait $pid; echo kit-exit=$?\n"
                             "echo ms=$(( ($(date +%s%N) - start) / 1000000 ))\n"
                             "kill -0 $eng 2>/dev/null && echo engine-left\n"
                             "cat kit.out\n",
                         60);
    SCOPED_TRACE(sig);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("kept-meanwhile"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("kit-exit=1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(std::string("kit: ended by SIG") + sig), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("engine-left"), std::string::npos) << r.output;
    std::printf("SIG%s ended the run in %s", sig, r.output.substr(r.output.find("ms=") + 3).c_str());
    // The run ended as Escape ends it: through its own end, marker written.
    EXPECT_EQ(read_file(kit + "temp/wasok.dat"), "wasok\r\n");
    EXPECT_EQ(read_file(kit + "host.ini"), kUserHostIni);
    EXPECT_FALSE(file_present(kit + "host.ini.kept"));
  }
}

TEST(KitHostIni, AKitKilledOutrightEndsItsEngineAndTheNextRunPutsTheFileBack) {
  const std::string kit = kit_copy();
  write_file(kit + "host.ini", kUserHostIni);
  const Result killed = run_script(kit, start_endless_run(kit) +
                                "kill -KILL $pid; wait $pid 2>/dev/null\n"
                                "for i in $(seq 200); do kill -0 $eng 2>/dev/null || break; sleep 0.05; done\n"
                                "kill -0 $eng 2>/dev/null && { echo engine-left; kill -KILL $eng; }\n"
                                "ls host.ini*\n",
                            60);
  ASSERT_EQ(killed.status, 0) << killed.output;
  EXPECT_EQ(killed.output.find("engine-left"), std::string::npos) << killed.output;
  // The killed kit left its own host.ini with the user's kept beside it.
  EXPECT_NE(killed.output.find("host.ini.kept"), std::string::npos) << killed.output;
  EXPECT_EQ(read_file(kit + "host.ini.kept"), kUserHostIni);

  const Result next = run(kit + "kit run projects/sample/sample.prj --headless --max-tics 5", 60);
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_NE(next.output.find("kit: put your host.ini back from host.ini.kept"), std::string::npos) << next.output;
  EXPECT_EQ(read_file(kit + "host.ini"), kUserHostIni);
  EXPECT_FALSE(file_present(kit + "host.ini.kept"));
}

TEST(KitHostIni, AKeptCopyIsNeverOverwritten) {
  const struct {
    const char* host_ini;  // nullptr: none
    const char* kept;
    int status;
    const char* says;
    const char* host_ini_after;
    bool kept_after;
  } cases[] = {
      // Two files of the user's: kit cannot tell which to keep and touches neither.
      {"[display]\r\nscale = 3\r\n", kUserHostIni, 1, "neither was written by kit", "[display]\r\nscale = 3\r\n",
       true},
      // Only the kept copy: it goes back before the run, is kept during it, and is back after.
      {nullptr, kUserHostIni, 0, "put your host.ini back", kUserHostIni, false},
  };
  for (const auto& c : cases) {
    const std::string kit = kit_copy();
    if (c.host_ini) write_file(kit + "host.ini", c.host_ini);
    write_file(kit + "host.ini.kept", c.kept);
    const Result r = run(kit + "kit run projects/sample/sample.prj --headless --max-tics 1", 60);
    SCOPED_TRACE(c.says);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(read_file(kit + "host.ini"), c.host_ini_after);
    EXPECT_EQ(file_present(kit + "host.ini.kept"), c.kept_after);
    if (c.kept_after) {
      EXPECT_EQ(read_file(kit + "host.ini.kept"), c.kept);
    }
  }
}

TEST(KitRun, TheExitStatusSaysWhetherTheTaskCompletedAndBrainErrorsArePrinted) {
  const std::string kit = kit_copy();
  std::string project = read_file(kit + "projects/sample/sample.prj");
  const std::string good = "spin_y_set(element, 10rm)";
  ASSERT_NE(project.find(good), std::string::npos);
  project.replace(project.find(good), good.size(), "spin_y_set(element, nowhere)");
  write_file(kit + "projects/sample/broken.prj", project);
  const struct {
    std::string args;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"run projects/sample/sample.prj --headless --max-tics 5", 0, {"kit: the test run completed"}},
      // The errors come from the engine's own output, or from the message log when one is asked for;
      // each is printed at its line of the project as kit check prints it, one line an error.
      {"run projects/sample/broken.prj --headless --max-tics 5",
       1,
       {"\nprojects/sample/broken.prj:16: 'Visual' brain line 2: Unknown parameter 'nowhere'! "
        "(spin_y_set(element, nowhere))\nkit: 1 brain has errors\n"}},
      {"run projects/sample/broken.prj --headless --max-tics 5 --messages " + kit + "log.txt",
       1,
       {"projects/sample/broken.prj:16: 'Visual' brain line 2: Unknown parameter 'nowhere'!",
        "kit: 1 brain has errors"}},
      // The virtual editor ends with the input (as Esc ends it) and saves.
      {"mode 3 projects/sample/sample.prj --headless", 0, {}},
  };
  for (const auto& c : cases) {
    const Result r = run(kit + "kit " + c.args, 60);
    SCOPED_TRACE(c.args);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const std::string& s : c.says) EXPECT_NE(r.output.find(s), std::string::npos) << s << "\n" << r.output;
    if (c.status != 0) {
      EXPECT_EQ(r.output.find("completed\n"), std::string::npos) << r.output;
    }
  }
}

TEST(KitRun, VersionNamesTheProjectVersionAndTheCommit) {
  const Result r = run(test_support::kit_folder() + "kit --version", 10);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::regex_match(r.output, std::regex("kit [0-9]+\\.[0-9]+\\.[0-9]+( \\(commit [0-9a-f]{12}[^)]*\\))?\n")))
      << r.output;
}
