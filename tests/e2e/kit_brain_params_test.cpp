// kit brain and kit params on a project, headless from input scripts: a
// brain line changed in the brain editor and a parameter changed in the
// parameter editor are both in the saved project, and a test run of it
// shows the brain's new behaviour (the globals it writes).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/test_support.h"

using test_support::kit_copy;
using test_support::read_file;
using test_support::write_file;

namespace {

using Result = test_support::CommandResult;
Result run(const std::string& command, int seconds) { return test_support::run_command(command, seconds); }

// One camera whose brain writes laps and bonus to temp/out.dat and ends the
// run.
const char* const kProject =
    ";Laps and bonus\r\n"
    "1\r\n"
    "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0|0|0|0|0|0|0.000|0|0.000|0|0|0|0.000|0.000|0.000|0|0|0|"
    "0.000|0.000|0.000|0|0|0|0|0|1|0|1|0|0|0|0/0/639/479/0/20&40/7|0/1|4096/2/50/0|0\r\n"
    "./bckgrnds/sky.bmp|1|\r\n"
    "@0\r\n"
    "; Writes the laps and the bonus\r\n"
    "userint laps = 3\r\n"
    "; number of laps\r\n"
    "var bonus = 0\r\n"
    "bonus = 100\r\n"
    "global_set(0, laps)\r\n"
    "global_set(1, bonus)\r\n"
    "globals_io_set(0, 1)\r\n"
    "globals_save(\"./temp/out.dat\")\r\n"
    "exit(0)\r\n";

TEST(KitBrainAndParams, EditsReachTheSavedProjectAndTheRun) {
  const std::string kit = kit_copy();
  const std::string project = kit + "projects/laps.prj";
  write_file(project, kProject);
  std::filesystem::remove(kit + "data/kelpo.ini");  // the text editor opens at the top

  // The brain editor: "bonus = 100" becomes "bonus = 1000". The brain's
  // declarations are new to the element, so its parameters are made anew.
  write_file(kit + "keys.txt", "3 key down\n4 key down\n5 key down\n6 key down\n7 key end\n8 type 0\n10 key esc\n");
  const std::string messages = kit + "messages.txt";
  Result r = run(kit + "kit brain " + project + " Camera --headless --input " + kit + "keys.txt --messages " + messages,
                 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(read_file(messages).find("A brain's header modification has occurred"), std::string::npos)
      << read_file(messages);
  EXPECT_EQ(read_file(messages).find("ERROR"), std::string::npos) << "the brain compiles";
  std::string saved = read_file(project);
  EXPECT_NE(saved.find("\r\nbonus = 1000\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("|2/2/ 3/1020/7/ 0/1016|"), std::string::npos) << saved;

  // The parameter editor: laps 3 becomes 7.
  write_file(kit + "keys.txt", "10 key backspace\n12 type 7\n15 key esc\n");
  r = run(kit + "kit params " + project + " 0 --headless --input " + kit + "keys.txt", 60);
  ASSERT_EQ(r.status, 0) << r.output;
  saved = read_file(project);
  EXPECT_NE(saved.find("|2/2/ 7/1020/7/ 0/1016|"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\nbonus = 1000\r\n"), std::string::npos) << saved;

  r = run(kit + "kit run " + project + " --headless --max-tics 30", 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "temp/out.dat"), "7\r\n1000\r\n");

  // An element name the project does not have is refused before the engine
  // starts.
  r = run(kit + "kit params " + project + " Nobody --headless", 60);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("the project has no element Nobody"), std::string::npos) << r.output;
}

}  // namespace
