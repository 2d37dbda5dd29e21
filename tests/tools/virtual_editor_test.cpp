// The virtual editor through the dispatcher's run mode 3, headless, driven by
// input scripts: the record fields saved after moving, turning, scaling and
// setting the velocity of elements in each view, undo and the restored
// scaling, the status texts, the write-back conversions, a project without a
// camera, and the canvas of each view with the menu bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../project/run_loop_fixture.h"
#include "tools/tools.h"
#include "tools/virtual_editor.h"
#include "tool_session.h"

namespace {

using run_test::RunSession;

const std::string kCamera =
    "Camera|./cameras/default_.03d|./sounds/null_.wav|-|0.000|0.000|-4.000|0|0|0|0.000|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|"
    "0|0|0|1|0|1|0|0|0|0/0/639/479/0/20&40/7|0/1|4096/2/50/0|0";
const std::string kVisual =
    "Box|./visuals/default_.v3d|./sounds/null_.wav|-|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|0|0|0|0.000|0.000|0.000|"
    "0|0|0|0.000|0.000|0.000|0|0|0|0|0|7|0.500|1|0|0|11|0|0/1|4096/2/50/0|0||1.000|1.000|1.000";
const std::string kSprite =
    "Sprite|./sprites/default_.pcx|./sounds/null_.wav|-|100|80|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|1|0|1|0|0|5|0|0/1|4096/2/50/0|0";

// brains: the brain sections after the records ("@N" lines and their text).
std::string project(const std::vector<std::string>& records, const std::string& brains = "") {
  std::string p = ";Virtual editor test\r\n" + std::to_string(records.size()) + "\r\n";
  for (const std::string& r : records) p += r + "\r\n";
  return p + "||\r\n" + brains;
}

// The field of a record line of the saved project.
std::string saved_field(const std::string& file, int line, int field) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string l = file.substr(at, end - at);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    at = end + 1;
  }
  if (size_t(line + 2) >= lines.size()) return "<no line>";
  const std::string& r = lines[size_t(line + 2)];
  size_t start = 0;
  for (int f = 1; f < field; ++f) {
    start = r.find('|', start);
    if (start == std::string::npos) return "<no field>";
    ++start;
  }
  return r.substr(start, r.find('|', start) - start);
}

// Runs the editor on projects/edit.prj with the element chosen and the script.
struct EditorRun {
  explicit EditorRun(const std::string& script, const std::vector<std::string>& records, int element = 1,
                     const std::string& brains = "")
      : session(run_test::RunOptions{script, 1, 2000}) {
    tools_tasks_fill(dispatcher_tasks);
    // The editor's settings start from their defaults (sprites unclipped,
    // zoom 512), whatever the kit folder's kelpo.ini holds.
    std::remove((session.folder + "data/kelpo.ini").c_str());
    session.write("projects/edit.prj", project(records, brains));
    session.write("runmode.ini", session.folder + "projects/edit.prj\r\n3\r\n" + std::to_string(element) +
                                     "\r\n0\r\n0\r\n0\r\n");
    dispatcher();
    automation_finish();
    saved = session.read("projects/edit.prj");
  }
  RunSession session;
  std::string saved;
};

// A drag with the left (1) or right (2) button from (x, y) by (dx, dy),
// starting at tic t, in steps of a tic.
std::string drag(int t, int x, int y, int dx, int dy, int buttons = 1) {
  std::string s = std::to_string(t) + " mouse " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  s += std::to_string(t + 1) + " mouse " + std::to_string(x) + " " + std::to_string(y) + " " +
       std::to_string(buttons) + "\n";
  s += std::to_string(t + 3) + " mouse " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " " +
       std::to_string(buttons) + "\n";
  s += std::to_string(t + 5) + " mouse " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " 0\n";
  return s;
}

std::string key(int t, const std::string& name) { return std::to_string(t) + " key " + name + "\n"; }

constexpr int kStart = 150;  // past the loading of the scene

TEST(VirtualEditor, WritesTheConvertedStateOfEveryElementBack) {
  // One visual and one sprite with runtime values that show each conversion.
  RunSession s;
  elements.last = 1;
  text_assign(text_values.element_table[0], kVisual);
  text_assign(text_values.element_table[1], kSprite);
  ElementState& v = element_state(0);
  v = ElementState{};
  v.position[0] = 1024000;
  v.position[1] = -1024000;
  v.rotation[0] = 512;
  v.velocity[0] = 17067;
  v.spin[0] = 1024;
  v.credits = 42;
  v.element_id = 7;
  v.scale_x = 1500;
  v.scale_y = 1000;
  v.scale_z = 250;
  ElementState& p = element_state(1);
  p = ElementState{};
  p.position[0] = 321;
  p.position[1] = -5;
  p.rotation[2] = 512;
  p.scale_x = 1000;
  write_back_elements();
  struct Case {
    int element, field;
    const char* text;
  } cases[] = {
      {0, 5, "2.000"},  {0, 6, "-2.000"}, {0, 11, "1.000"}, {0, 17, "1.000"}, {0, 23, "10.000"},
      {0, 29, "42"},    {0, 31, "7"},     {0, 42, "1.500"}, {0, 43, "1.000"}, {0, 44, "0.250"},
      {1, 5, "321"},    {1, 6, "-5"},     {1, 13, "512"},   {1, 42, "1000"},  {1, 17, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_string(field_get(text_values.element_table[c.element], c.field, '|')), c.text)
        << "element " << c.element << " field " << c.field;
}

TEST(VirtualEditor, StatusTextsOfTheCurrentElement) {
  ElementState s{};
  s.position[0] = 1024000;
  s.position[1] = 512000;
  s.position[2] = -256000;
  s.rotation[1] = 45 * 512;
  s.velocity[0] = 3 * 17067;
  s.velocity[2] = 4 * 17067;
  s.scale_x = 1000;
  s.scale_y = 2000;
  s.scale_z = 500;
  EXPECT_EQ(scale_status_text(s), "Scale: 1.000,2.000,0.500");
  EXPECT_EQ(position_status_text(s), "Position: 2.000,1.000,-0.500, scale: 1.000,2.000");
  EXPECT_EQ(place_status_text(s), "2.000,1.000,-0.500 meters & 0.000\xF8,45.000\xF8,0.000\xF8");
  // The speed is taken from the components shifted right by 10 (50 and 66),
  // so it comes out a little short of 5.
  EXPECT_EQ(motion_status_text(s), " (3.000,0.000,4.000 = 4.919 m/sec)");
  ElementState sprite{};
  sprite.position[0] = 100 << 9;
  sprite.position[1] = 20 << 9;
  EXPECT_EQ(screen_status_text(sprite, true), "(100,20)");
  EXPECT_EQ(screen_status_text(sprite, false), "(51200,10240)");
  EXPECT_EQ(integer_square_root(25), 5);
  EXPECT_EQ(integer_square_root(26), 5);
  EXPECT_EQ(integer_square_root(0), 0);
}

// Each view moves the element on its own plane; the fields saved are the
// converted runtime values.
TEST(VirtualEditor, MovingTurningScalingAndVelocityInEachView) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::pair<int, std::string>> fields;  // of element 1 in the saved project
  } cases[] = {
      {"top view: across is x, up the screen is z", key(kStart, "f6") + drag(kStart + 5, 500, 300, 50, -25),
       {{5, "2.000"}, {6, "0.000"}, {7, "1.000"}}},
      {"back view: across is x, up the screen is y", key(kStart, "f7") + drag(kStart + 5, 500, 300, 50, -25),
       {{5, "2.000"}, {6, "1.000"}, {7, "0.000"}}},
      {"right view: across is z, up the screen is y", key(kStart, "f8") + drag(kStart + 5, 500, 300, 50, -25),
       {{5, "0.000"}, {6, "1.000"}, {7, "2.000"}}},
      {"R turns the element one degree a pixel", key(kStart, "r") + drag(kStart + 5, 500, 300, 30, 0),
       {{5, "0.000"}, {12, "30.000"}, {11, "0.000"}}},
      {"V sets the velocity: 0.1 m/sec a pixel", key(kStart, "f6") + key(kStart + 1, "v") +
                                                       drag(kStart + 5, 500, 300, 10, 0),
       {{5, "0.000"}, {17, "1.000"}}},
      {"a right drag up scales the visual", drag(kStart, 500, 300, 0, -10, 2), {{42, "1.100"}, {44, "1.100"}}},
      {"S restores the original scaling", drag(kStart, 500, 300, 0, -10, 2) + key(kStart + 10, "s"),
       {{42, "1.000"}, {43, "1.000"}}},
      {"U undoes the last two operations, one at a time",
       key(kStart, "f6") + drag(kStart + 2, 500, 300, 50, 0) + drag(kStart + 10, 500, 300, 0, -25) +
           key(kStart + 20, "u"),
       {{5, "2.000"}, {7, "0.000"}}},
      {"U twice goes back to the start",
       key(kStart, "f6") + drag(kStart + 2, 500, 300, 50, 0) + drag(kStart + 10, 500, 300, 0, -25) +
           key(kStart + 20, "u") + key(kStart + 21, "u"),
       {{5, "0.000"}, {7, "0.000"}}},
      {"the reset of the X position", key(kStart, "f6") + drag(kStart + 2, 500, 300, 50, -25) +
                                          drag(kStart + 10, 120 + 40 + 7 * 20 + 5, 10, 0, 0),
       {{5, "0.000"}, {7, "1.000"}}},
  };
  for (const Case& c : cases) {
    EditorRun run(c.script + key(kStart + 40, "escape"), {kCamera, kVisual, kSprite});
    for (const auto& [field, text] : c.fields) EXPECT_EQ(saved_field(run.saved, 1, field), text) << c.what << " field " << field;
    EXPECT_EQ(saved_field(run.saved, 0, 5), "0.000") << c.what << ": the camera stays where it was";
    EXPECT_EQ(saved_field(run.saved, 0, 7), "-4.000") << c.what << ": the camera stays where it was";
  }
}

TEST(VirtualEditor, SpritesArePlacedWithCtrlAndSavedAsPlainIntegers) {
  // PgDn selects the sprite; Ctrl with the button puts it at the pointer.
  const std::string script = key(kStart, "pgdn") + std::to_string(kStart + 2) + " hold lctrl\n" +
                             drag(kStart + 3, 300, 200, 10, 5) + std::to_string(kStart + 12) + " hold\n";
  EditorRun run(script + key(kStart + 40, "escape"), {kCamera, kVisual, kSprite});
  EXPECT_EQ(saved_field(run.saved, 2, 5), "310");
  EXPECT_EQ(saved_field(run.saved, 2, 6), "205");
  EXPECT_EQ(saved_field(run.saved, 1, 5), "0.000") << "the visual stays";
}

TEST(VirtualEditor, TheBrainsEditorLinesRunWhilePlacing) {
  // The box's brain lifts it 2 m in the editor; its drift runs only in a game.
  const std::string box_brain = "@0\r\n@1\r\nposition_y_set(element, 2mt) editor\r\nposition_x_add(element, 1mt)\r\n";
  EditorRun run(key(kStart, "escape"), {kCamera, kVisual}, 1, box_brain);
  EXPECT_EQ(saved_field(run.saved, 1, 6), "2.000") << run.session.messages();
  EXPECT_EQ(saved_field(run.saved, 1, 5), "0.000");
}

TEST(VirtualEditor, TheStandAlonePlayerNeverEdits) {
  RunSession s;
  elements.last = 1;
  text_assign(text_values.element_table[0], kCamera);
  text_assign(text_values.element_table[1], kVisual);
  element_state(1).position[0] = 1024000;
  dispatcher_state.standalone_player = true;
  virtual_editor();
  dispatcher_state.standalone_player = false;
  EXPECT_EQ(text_string(field_get(text_values.element_table[1], 5, '|')), "0.000") << "nothing was written back";
}

TEST(VirtualEditor, AProjectWithoutACameraIsRefused) {
  EditorRun run("", {kVisual});
  EXPECT_NE(run.session.messages().find("To virtual edit the project enable|at least one camera element first!"),
            std::string::npos)
      << run.session.messages();
}

// The canvas of each view over the scene: the menu bar with the command
// under the pointer named, the status lines and the help line.
TEST(VirtualEditor, TheCanvasOfEachView) {
  const struct {
    const char* name;
    std::string keys;
  } views[] = {
      {"virtual_editor_camera_view", ""},
      {"virtual_editor_top_view", key(kStart, "f6")},
      {"virtual_editor_back_view", key(kStart, "f7")},
      {"virtual_editor_right_view", key(kStart, "f8")},
      {"virtual_editor_sprite", key(kStart, "pgdn")},
  };
  for (const auto& v : views) {
    // The pointer rests on the button of the top view.
    const std::string script = v.keys + std::to_string(kStart + 5) + " mouse " + std::to_string(120 + 40 + 4 * 20 + 8) +
                               " 12 0\n" + key(kStart + 30, "escape");
    EditorRun run(script, {kCamera, kVisual, kSprite});
    tool_test::expect_golden(canvas_pixels(), v.name);
  }
}

}  // namespace
