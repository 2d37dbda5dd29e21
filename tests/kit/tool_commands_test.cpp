// The kit's tool commands on a kit folder of the test's own: a new project
// made and test-run from a fresh kit, a copy of the demo that brings its
// files along, a project chosen in the project browser, the collision editor's clicks reaching the saved collision
// file both ways round, the track saver and the scancode viewer headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "kit_run.h"

using test_support::read_file;
using test_support::write_file;

namespace {

std::string kit_command(const std::string& kit, const std::string& arguments) {
  return "cd " + kit + " && ./kit " + arguments + " 2>&1";
}

TEST(KitNew, ANewProjectRunsFromAFreshKit) {
  const std::string kit = kit_test::kit_copy();
  std::filesystem::remove(kit + "data/kelpo.ini");
  std::filesystem::remove(kit + "data/curpaths.ini");
  kit_test::Result r = kit_test::run(kit_command(kit, "new mygame"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("kit: made projects/mygame/mygame.prj"), std::string::npos) << r.output;
  const std::string project = read_file(kit + "projects/mygame/mygame.prj");
  EXPECT_EQ(kit_test::lines_of(project).at(0), ";mygame");
  EXPECT_EQ(read_file(kit + "projects/mygame/mygame.col").size(), 65536u);
  EXPECT_EQ(kit_test::lines_of(read_file(kit + "projects/mygame/descrptn.txt")).at(0),
            "The resources of the project mygame");
  // The project browser opens at the new kit: demo, mygame, myprj, sample.
  EXPECT_EQ(kit_test::lines_of(read_file(kit + "data/kelpo.ini")).at(15), "1");

  r = kit_test::run(kit_command(kit, "run projects/mygame/mygame.prj --headless --max-tics 30"), 60);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("the test run completed"), std::string::npos) << r.output;

  struct Refusal {
    const char* arguments;
    int status;
    const char* says;
  } refusals[] = {
      {"new mygame", 1, "already exists; nothing was changed"},
      {"new my_game", 2, "1 to 8 letters and digits"},
      {"new toolongname", 2, "1 to 8 letters and digits"},
      {"new other --from projects/nothere.prj", 1, "does not exist"},
      {"new", 2, "new takes one NAME"},
  };
  for (const Refusal& c : refusals) {
    r = kit_test::run(kit_command(kit, c.arguments), 60);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
  }
  EXPECT_EQ(read_file(kit + "projects/mygame/mygame.prj"), project) << "a refused new leaves the project";
  EXPECT_FALSE(std::filesystem::exists(kit + "projects/other"));
}

TEST(KitNew, ACopyBringsTheFilesOfItsFolder) {
  const std::string kit = kit_test::kit_copy();
  kit_test::Result r = kit_test::run(kit_command(kit, "new race --from projects/demo/demo.prj"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string copy = read_file(kit + "projects/race/race.prj");
  EXPECT_EQ(copy.find("projects/demo/"), std::string::npos) << "every record names the copies";
  EXPECT_NE(copy.find("./projects/race/car.v3d"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(kit + "projects/race/car.v3d"));
  EXPECT_FALSE(std::filesystem::exists(kit + "projects/race/demo.prj")) << "the source project is not copied";
  EXPECT_EQ(read_file(kit + "projects/race/race.col"), read_file(kit + "projects/demo/demo.col"));
  r = kit_test::run(kit_command(kit, "check projects/race/race.prj"), 120);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("every brain compiled"), std::string::npos) << r.output;
}

// The sample: camera, two lights, a visual (3) and three flat rings (4-6);
// seven elements make cells of 91 x 68 with margins of 1 and 2.
TEST(KitCollisions, ClicksReachTheSavedFileBothWays) {
  const std::string kit = kit_test::kit_copy();
  const std::string before = read_file(kit + "projects/sample/sample.col");
  ASSERT_EQ(before.size(), 65536u);
  const int x = 1 + 4 * 91 + 45, y = 2 + 3 * 68 + 34;  // the pair (3, 4)
  const std::string at = std::to_string(x) + " " + std::to_string(y);
  write_file(kit + "clicks.txt", "5 mouse " + at + " 1\n7 mouse " + at + " 0\n10 mouse " + at + " 1\n12 mouse " + at +
                                     " 0\n15 mouse " + at + " 2\n17 mouse " + at + " 0\n20 key esc\n");
  const kit_test::Result r = kit_test::run(
      kit_command(kit, "collisions projects/sample/sample.prj --headless --input clicks.txt --messages m.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string after = read_file(kit + "projects/sample/sample.col");
  ASSERT_EQ(after.size(), 65536u);
  const int expected = (uint8_t(before[256 * 3 + 4]) + 1) % 12;
  EXPECT_EQ(after[256 * 3 + 4], expected);
  EXPECT_EQ(after[256 * 4 + 3], expected);
  EXPECT_EQ(kit_test::boxes_in(read_file(kit + "m.txt")), "");
}

TEST(KitTrack, SavesTheRecordingUnderTheTypedName) {
  const std::string kit = kit_test::kit_copy();
  const std::string recording(720 * 2, 'r');
  write_file(kit + "data/currtrck.i3d", recording);
  std::string keys;
  for (int t = 5; t < 13; ++t) keys += std::to_string(t) + " key backspace\n";
  write_file(kit + "name.txt", keys + "14 type lap9\n16 key enter\n");
  const kit_test::Result r =
      kit_test::run(kit_command(kit, "track projects/sample/sample.prj --headless --input name.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(read_file(kit + "tracks/lap9.i3d"), recording);
}

TEST(KitScancodes, ShowsTheKeysTaken) {
  const std::string kit = kit_test::kit_copy();
  write_file(kit + "keys.txt", "5 key z\n8 key esc\n");
  const kit_test::Result r =
      kit_test::run(kit_command(kit, "scancodes --headless --input keys.txt --keys taken.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string taken = read_file(kit + "taken.txt");
  EXPECT_NE(taken.find("character 122 scancode 0x2C"), std::string::npos) << taken;
  EXPECT_NE(taken.find("scancode 0x01"), std::string::npos) << taken;
}

// The kit folder's kits: demo, myprj (default.prj and default_.prj, both
// "Default project") and sample. Down moves from demo to myprj; a click on
// the first row chooses default.prj.
TEST(KitProjects, PrintsTheProjectChosen) {
  const std::string kit = kit_test::kit_copy();
  std::filesystem::remove(kit + "data/kelpo.ini");
  write_file(kit + "choose.txt", "5 key down\n10 mouse 300 39 1\n12 mouse 300 39 0\n");
  kit_test::Result r = kit_test::run(kit_command(kit, "projects --headless --input choose.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(kit_test::lines_of(r.output).back(), kit + "projects/myprj/default.prj") << r.output;
  EXPECT_EQ(kit_test::lines_of(read_file(kit + "data/kelpo.ini")).at(15), "1") << "the kit shown last is kept";
  write_file(kit + "leave.txt", "5 key esc\n");
  r = kit_test::run(kit_command(kit, "projects --headless --input leave.txt"), 60);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(kit_test::lines_of(r.output).back(), "") << r.output;
}

// Every kit command the user pages name (in code: `kit new NAME`, a line
// "$ build/kit/kit run ...") is one kit has: an option it does not know is
// a usage error of that command, not "unknown command".
TEST(KitDocs, EveryCommandThePagesNameIsOneKitHas) {
  const std::string docs = std::string(GLIMMER_DOCS_DIR) + "/";
  const std::regex inline_code("`(?:build/kit/|\\./)?kit ([a-z][a-z-]*)");
  const std::regex code_line("^\\s*(?:\\$ )?(?:build/kit/|\\./)?kit ([a-z][a-z-]*)");
  std::set<std::string> named;
  for (const char* page : {"kit.md", "first-game.md", "../README.md"}) {
    const std::string text = read_file(docs + page);
    ASSERT_FALSE(text.empty()) << page;
    bool fenced = false;
    for (const std::string& line : kit_test::lines_of(text)) {
      if (line.rfind("```", 0) == 0) fenced = !fenced;
      // Code is a fenced block or a line indented by four blanks.
      const bool code = fenced || line.rfind("    ", 0) == 0;
      for (const std::regex* re : {&inline_code, &code_line}) {
        if (re == &code_line && !code) continue;
        for (std::sregex_iterator m(line.begin(), line.end(), *re), end; m != end; ++m) named.insert((*m)[1]);
      }
    }
  }
  named.erase("help");
  EXPECT_GT(named.size(), 20u) << "the pages name the commands in code";
  const std::string kit = test_support::kit_folder();
  for (const std::string& command : named) {
    const kit_test::Result r = kit_test::run(kit_command(kit, command + " --not-an-option"), 20);
    EXPECT_EQ(r.status, 2) << command << "\n" << r.output;
    EXPECT_EQ(r.output.find("unknown command"), std::string::npos) << command << "\n" << r.output;
  }
  EXPECT_NE(kit_test::run(kit_command(kit, "nothing-of-that-name"), 20).output.find("unknown command"),
            std::string::npos);
}

}  // namespace
