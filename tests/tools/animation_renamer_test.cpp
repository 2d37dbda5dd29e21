// The animation renamer driven by scripted input: a file chosen in the list
// browser, the new name typed; frames renamed together, overwriting only
// after YES, clashes and failed moves stopping with every file kept, picture
// lists turned into animations, and the menu of the two tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "project/project.h"
#include "scene/scene.h"
#include "tools/tool_session.h"
#include "tools/tools.h"

namespace {

namespace fs = std::filesystem;
using tool_test::last_screen;
using tool_test::ToolSession;

// The centre of row r of the list browser's file list.
std::string list_row(int r) {
  // The position is computed from the line height, so the scripts keep hitting the rows when the
  // font size changes. A row is 2v high and its centre lies at an odd multiple of v. With a line
  // height of 16, v is 8 and y is (480 - 368) / 2 = 56, so row 0 is at 56 + 40 + 8 = 104 and row 1
  // at 120.
  ToolSession measuring;
  const int v = line_height() / 2;
  const int y = (480 - v * 46) / 2;
  return "320 " + std::to_string(y + 5 * v + (2 * r + 1) * v);
}

// Presses at tic and releases two tics later: pick(5, 0) uses tics 5 and 7, so input that follows
// it starts at 9 or later.
std::string pick(int tic, int row) {
  const std::string at = list_row(row);
  return std::to_string(tic) + " mouse " + at + " 1\n" + std::to_string(tic + 2) + " mouse " + at + " 0\n";
}

// Backspaces over the input box's text, then the new name and Enter.
std::string type_name(int tic, int erase, const std::string& name) {
  // One backspace per tic, then a free tic before the name and another before Enter. type_name(9,
  // 3, "bus") erases at 9, 10 and 11, types at 13 and presses Enter at 15. erase must cover the
  // length of the old name, or the rest of it stays in front of the new one.
  std::string s;
  for (int i = 0; i < erase; ++i) s += std::to_string(tic + i) + " key backspace\n";
  return s + std::to_string(tic + erase + 1) + " type " + name + "\n" + std::to_string(tic + erase + 3) + " key enter\n";
}

using Files = std::map<std::string, std::string>;  // name -> contents

// Subfolders are left out, and the map sorts by name, so the order in which the directory is read
// does not matter to a comparison.
Files folder_files(const std::string& folder) {
  Files out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = test_support::read_file(e.path().string());
  return out;
}

// before and after hold the whole folder, names and contents, so comparing them shows a lost,
// altered or unexpected file as well as a wrong name.
struct Case {
  const char* what;
  Files before;
  std::string script;
  Files after;
  const char* said;  // part of the last message box, "" for none
};

// Each case gets its own session, picture folder and message log, so no case sees files of
// another. The files and the current animation path must be in place before the tool starts,
// because the tool takes its folder from that path. The folder is compared first; the log is read
// only after automation_finish.
void run_cases(const std::vector<Case>& cases, void (*tool)()) {
  for (const Case& c : cases) {
    const std::string log = test_support::temp_folder() + "messages.txt";
    ToolSession s(c.script, log);
    const std::string folder = s.folder + "pictures/";
    fs::create_directories(folder);
    for (const auto& [name, bytes] : c.before) test_support::write_file(folder + name, bytes);
    text_assign(curpaths_line(kCurpathsAnimation), folder + "default_.pcx");
    tool();
    EXPECT_EQ(folder_files(folder), c.after) << c.what;
    automation_finish();
    const std::string messages = test_support::read_file(log);
    if (*c.said) {
      EXPECT_NE(messages.find(c.said), std::string::npos) << c.what << "\n" << messages;
    } else {
      // An empty said is a check too: the tool must have shown no message box at all.
      EXPECT_EQ(messages.find("message: "), std::string::npos) << c.what << "\n" << messages;
    }
  }
}

TEST(RenameAnimation, FramesMoveTogetherAndNothingIsLost) {
  // Different contents show where each file went: after YES, van.pcx must hold c1 and v1 is gone.
  // Row 0 is expected to be car.pcx although car.002 sorts before it, since the list offers first
  // frames and not the numbered ones. In the scripts "answer 1" is NO and "answer 2" is YES.
  const Files car = {{"car.pcx", "c1"}, {"car.002", "c2"}, {"car.003", "c3"}, {"van.pcx", "v1"}};
  run_cases(
      {
          {"car to bus: three files", car, pick(5, 0) + type_name(9, 3, "bus"),
           {{"bus.pcx", "c1"}, {"bus.002", "c2"}, {"bus.003", "c3"}, {"van.pcx", "v1"}}, "3 files renamed."},
          {"onto van, NO", car, pick(5, 0) + type_name(9, 3, "van") + "answer 1\n", car,
           "WARNING! An animation named 'van.pcx' already exists!|Do you want to overwrite it?"},
          {"onto van, YES", car, pick(5, 0) + type_name(9, 3, "van") + "answer 2\n",
           {{"van.pcx", "c1"}, {"van.002", "c2"}, {"van.003", "c3"}}, "3 files renamed."},
          {"a lone frame of the new name stops before anything moves",
           {{"car.pcx", "c1"}, {"car.002", "c2"}, {"bus.002", "other"}}, pick(5, 0) + type_name(9, 3, "bus"),
           {{"car.pcx", "c1"}, {"car.002", "c2"}, {"bus.002", "other"}}, "bus.002 already exists"},
          {"the same name changes nothing", car, pick(5, 0) + type_name(9, 3, "car"), car, ""},
          {"an empty name changes nothing", car, pick(5, 0) + type_name(9, 3, " "), car, ""},
          {"a name with a folder in it is refused", car, pick(5, 0) + type_name(9, 3, "../car"), car,
           "A name cannot hold"},
          {"a name that differs in case renames in place", {{"car.pcx", "c1"}, {"car.002", "c2"}},
           pick(5, 0) + type_name(9, 3, "Car"), {{"Car.pcx", "c1"}, {"Car.002", "c2"}}, "2 files renamed."},
          {"cancelled in the list", car, "5 key esc\n", car, ""},
      },
      rename_animation);
}

TEST(RenameAnimation, AFailedMoveStopsAndKeepsTheRest) {
  const std::string log = test_support::temp_folder() + "messages.txt";
  // The list shows the folder bus.002 first, then car.pcx.
  ToolSession s(pick(5, 1) + type_name(9, 3, "bus"), log);
  const std::string folder = s.folder + "pictures/";
  // A file cannot be renamed onto a folder, so the first frame moves and the second fails. Being a
  // folder, bus.002 also takes row 0 of the list, which is why the script picks row 1.
  fs::create_directories(folder + "bus.002");  // a folder where frame 2 would go
  // Each file holds its own old name, so the contents tell where a renamed file came from.
  for (const char* f : {"car.pcx", "car.002", "car.003"}) test_support::write_file(folder + f, f);
  text_assign(curpaths_line(kCurpathsAnimation), folder);
  rename_animation();
  // The frame already moved is not moved back, and car.003 is not tried after the failure. The
  // folder bus.002 does not appear because folder_files skips it.
  EXPECT_EQ(folder_files(folder), (Files{{"bus.pcx", "car.pcx"}, {"car.002", "car.002"}, {"car.003", "car.003"}}));
  automation_finish();
  const std::string messages = test_support::read_file(log);
  EXPECT_NE(messages.find("could not be renamed to " + folder + "bus.002.|1 files were renamed; the others are left "
                          "as they were."),
            std::string::npos)
      << messages;
}

TEST(ListToAnimation, NumberedPicturesBecomeFrames) {
  // Rows follow the sorted .pcx names. With run0, run1 and run2, row 1 is run1; numbering starts
  // at 1, so run0 stays and two files move. With walk.pcx present, row 1 is walk01, while in the
  // last case walk.002 is not listed and row 1 is walk02.
  const Files walk = {{"walk01.pcx", "1"}, {"walk02.pcx", "2"}, {"walk03.pcx", "3"}};
  run_cases(
      {
          {"walk01..03", walk, pick(5, 0), {{"walk.pcx", "1"}, {"walk.002", "2"}, {"walk.003", "3"}},
           "3 files renamed."},
          {"the second picture chosen: the list still starts at 01", walk, pick(5, 1),
           {{"walk.pcx", "1"}, {"walk.002", "2"}, {"walk.003", "3"}}, "3 files renamed."},
          {"one digit, up to 9 only", {{"run1.pcx", "1"}, {"run2.pcx", "2"}, {"run0.pcx", "0"}}, pick(5, 1),
           {{"run.pcx", "1"}, {"run.002", "2"}, {"run0.pcx", "0"}}, "2 files renamed."},
          {"no digits", {{"tree.pcx", "t"}}, pick(5, 0), {{"tree.pcx", "t"}},
           "The .pcx list must be in the form|nameXXX.pcx"},
          {"the first frame of an animation", {{"anim001.pcx", "a"}, {"anim001.002", "b"}}, pick(5, 0),
           {{"anim001.pcx", "a"}, {"anim001.002", "b"}},
           "Error, 'anim001.pcx' is the first frame of an animation, |not an image of a list!"},
          {"onto an existing animation, NO", {{"walk01.pcx", "1"}, {"walk.pcx", "old"}}, pick(5, 1) + "answer 1\n",
           {{"walk01.pcx", "1"}, {"walk.pcx", "old"}}, "An animation named 'walk.pcx' already exists!"},
          {"a lone frame in the way", {{"walk01.pcx", "1"}, {"walk02.pcx", "2"}, {"walk.002", "x"}}, pick(5, 1),
           {{"walk01.pcx", "1"}, {"walk02.pcx", "2"}, {"walk.002", "x"}}, "walk.002 already exists"},
      },
      list_to_animation);
}

TEST(AnimationRenamer, TheMenuRunsBothToolsUntilEscape) {
  // F2 turns hop1 and hop2 into hop.pcx and hop.002, and F1 then renames that animation, so the
  // second pick depends on the first tool's result. Four backspaces for the three letters of "hop"
  // do no harm. They run from tic 30 to 33, the name comes at 35 and Enter at 37, well before
  // Escape at 45.
  ToolSession s("5 key f2\n" + pick(12, 0) + "20 key f1\n" + pick(26, 0) + type_name(30, 4, "jump") +
                "45 key esc\n");
  const std::string folder = s.folder + "pictures/";
  fs::create_directories(folder);
  for (const char* f : {"hop1.pcx", "hop2.pcx"}) test_support::write_file(folder + f, f);
  text_assign(curpaths_line(kCurpathsAnimation), folder);
  animation_renamer();
  EXPECT_EQ(folder_files(folder), (Files{{"jump.pcx", "hop1.pcx"}, {"jump.002", "hop2.pcx"}}));
  // The path stays at the animation the first tool made and does not follow the rename to
  // jump.pcx.
  EXPECT_EQ(text_string(curpaths_line(kCurpathsAnimation)), folder + "hop.pcx") << "the animation path remembers";
}

TEST(AnimationRenamer, StartsAtTheCurrentFlatShapesPicture) {
  // The script does not say which folder it means: row 0 is gold.pcx in one and aaa.pcx in the
  // other. The file that ends up as ring.pcx shows where the browser opened.
  ToolSession s("5 key f1\n" + pick(12, 0) + type_name(16, 4, "ring") + "30 key esc\n");
  fs::create_directories(s.folder + "elsewhere");
  test_support::write_file(s.folder + "elsewhere/aaa.pcx", "a");
  test_support::write_file(s.folder + "shape/gold.pcx", "g");
  text_assign(curpaths_line(kCurpathsAnimation), s.folder + "elsewhere/aaa.pcx");
  // The animation path set above points elsewhere on purpose; the picture of the current record
  // has to win over it. The record must exist before current_element selects it by index 0.
  tool_test::set_records({tool_test::make_record({{kFieldType, "2"}, {kFieldAspect, s.folder + "shape/gold.pcx"}})});
  dispatcher_state.current_element = 0;
  animation_renamer();
  EXPECT_EQ(folder_files(s.folder + "shape/"), (Files{{"ring.pcx", "g"}}));
  EXPECT_EQ(folder_files(s.folder + "elsewhere/"), (Files{{"aaa.pcx", "a"}}));
}

TEST(AnimationRenamer, Pictures) {
  {
    // The inner block ends this session before the next one is made, so the two pictures do not
    // share a state.
    ToolSession s("5 key esc\n");
    animation_renamer();
    tool_test::expect_golden(last_screen().data(), "animation_renamer_menu");
  }
  // The report after a rename: the script's last key typed into the name.
  ToolSession s(pick(5, 0) + "10 type x\n");
  const std::string folder = s.folder + "pictures/";
  fs::create_directories(folder);
  test_support::write_file(folder + "car.pcx", "c");
  text_assign(curpaths_line(kCurpathsAnimation), folder);
  rename_animation();
  tool_test::expect_golden(last_screen().data(), "rename_animation_done");
  EXPECT_TRUE(fs::exists(folder + "carx.pcx"));
}

}  // namespace
