// The collision-channel editor driven by scripted clicks: channels stepped
// with both buttons and wrapped at 0 and 11, unsupported pairs refused, the
// table kept symmetric into the saved collision file, the cell geometry,
// the trace lines and the picture of the table.
#include <gtest/gtest.h>

#include <string>

#include "project/project.h"
#include "simulation/collisions.h"
#include "project/project_file.h"
#include "tools/tool_session.h"
#include "tools/tools.h"

namespace {

using tool_test::channel;
using tool_test::click;
using tool_test::kit;
using tool_test::last_screen;
using tool_test::make_record;
using tool_test::ToolSession;

// Six elements: camera, visual, flat shape, counter (no collisions), 3D
// shape and a switched-off visual. The grid is 6 x 6 cells of 106 x 80
// pixels, 2 pixels from the left edge.
void six_elements() {
  // The kit's visuals name their models relative to the kit folder.
  text_assign(file_state.base_folder, kit());
  tool_test::set_records({
      make_record({{kFieldName, "Camera"}, {kFieldAspect, kit() + "cameras/default_.03d"}}),
      make_record({{kFieldName, "Car"}, {kFieldType, "11"}, {kFieldAspect, kit() + "visuals/default_.v3d"}}),
      make_record({{kFieldName, "Ring"}, {kFieldType, "2"}, {kFieldAspect, kit() + "projects/sample/gold.pcx"}}),
      make_record({{kFieldName, "Laps"}, {kFieldType, "8"}, {kFieldAspect, kit() + "counters/default_.pcx"}}),
      make_record({{kFieldName, "Rock"}, {kFieldType, "1"}, {kFieldAspect, kit() + "3dshapes/default_.3ds"}}),
      make_record({{kFieldName, "Ghost"}, {kFieldType, "11"}, {kFieldFlags, "0"},
                   {kFieldAspect, kit() + "visuals/default_.v3d"}}),
  });
}

int cell_x(int column) { return 2 + column * 106 + 52; }
int cell_y(int row) { return row * 80 + 39; }

TEST(CollisionEditor, ClicksStepTheChannelBothWaysAndWrap) {
  struct Case {
    const char* what;
    int row, column, start, buttons, clicks, expected;
  } cases[] = {
      {"left on channel 11 wraps to 0", 1, 2, 11, 1, 1, 0},
      {"right on channel 0 wraps to 11", 1, 2, 0, 2, 1, 11},
      {"left three times", 0, 4, 2, 1, 3, 5},
      {"right on channel 5", 2, 5, 5, 2, 1, 4},
      {"a counter's pair is refused", 0, 3, 0, 1, 1, 0},
      {"a counter's pair keeps its channel", 3, 4, 7, 2, 2, 7},
  };
  for (const Case& c : cases) {
    std::string script;
    for (int k = 0; k < c.clicks; ++k) script += click(5 + 6 * k, cell_x(c.column), cell_y(c.row), c.buttons);
    ToolSession s(script);
    six_elements();
    channel(c.row, c.column) = uint8_t(c.start);
    channel(4, 4) = 9;  // a diagonal byte is cleared
    collision_editor();
    EXPECT_EQ(channel(c.row, c.column), c.expected) << c.what;
    EXPECT_EQ(channel(c.column, c.row), c.expected) << c.what << ": the table is symmetric";
    EXPECT_EQ(channel(4, 4), 0) << c.what;
  }
}

TEST(CollisionEditor, APairReadsTheSameBothWaysInTheSavedFile) {
  ToolSession s(click(5, cell_x(4), cell_y(1)) + click(11, cell_x(4), cell_y(1)));
  six_elements();
  channel(4, 1) = 9;  // a stale byte below the diagonal is overwritten
  collision_editor();
  text_assign(file_state.base_folder, s.folder);
  const std::string project = s.folder + "pair.prj";
  ASSERT_EQ(project_save(make_text(project)), 1);
  const std::string col = test_support::read_file(s.folder + "pair.col");
  ASSERT_EQ(col.size(), kCollisionFileSize);
  EXPECT_EQ(col[256 * 1 + 4], 2);
  EXPECT_EQ(col[256 * 4 + 1], 2);
}

TEST(CollisionEditor, TwentyElementsMakeCellsOf32By24WithoutMargins) {
  const CollisionGrid g = collision_grid(20);
  EXPECT_EQ(g.width, 32);
  EXPECT_EQ(g.height, 24);
  EXPECT_EQ(g.left, 0);
  EXPECT_EQ(g.top, 0);
  ToolSession s("5 mouse 639 479 0\n");
  std::vector<std::string> records(20, make_record({{kFieldType, "1"}}));
  tool_test::set_records(records);
  channel(0, 1) = 0;
  channel(2, 3) = 4;
  collision_editor();
  const uint8_t* shown = last_screen().data();
  auto at = [&](int x, int y) { return shown[y * kCanvasWidth + x]; };
  EXPECT_EQ(at(32, 0), kColourGrey);   // cell (0, 1): its first pixel
  EXPECT_EQ(at(62, 22), kColourGrey);  // ... and its last
  EXPECT_EQ(at(63, 0), 0);             // the gap to the next cell
  EXPECT_EQ(at(96, 48), channel_colour_value(4));  // cell (2, 3)
}

TEST(CollisionEditor, SpaceMirrorsTheTraceAcrossTheDiagonal) {
  struct Case {
    int elements, x, y, mirrored_x, mirrored_y;
  } cases[] = {
      {6, 320, 120, 161, 240},  // 6 x 6 cells of 106 x 80, left margin 2
      {20, 320, 0, 0, 240},
      {20, 64, 96, 128, 48},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    collision_trace_mirror(collision_grid(c.elements), x, y);
    EXPECT_EQ(x, c.mirrored_x) << c.elements << " elements, (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(y, c.mirrored_y) << c.elements << " elements, (" << c.x << ", " << c.y << ")";
  }
}

// The table with its icons, a hovered pair's names and channel, and both
// trace lines: set by clicks on a left icon and a bottom icon.
TEST(CollisionEditor, Picture) {
  const std::string hover = std::to_string(cell_x(2)) + " " + std::to_string(cell_y(1)) + " 0\n";
  ToolSession s(click(5, cell_x(0), cell_y(2)) + click(9, cell_x(4), cell_y(5)) + "13 mouse " + hover +
                "16 mouse " + hover);
  six_elements();
  channel(0, 1) = 1;
  channel(1, 2) = 5;
  channel(2, 4) = 11;
  collision_editor();
  tool_test::expect_golden(last_screen().data(), "collision_editor");
}

TEST(CollisionEditor, EscapeEndsWithTheScreenCleared) {
  ToolSession s("5 key esc\n40 key a\n");
  six_elements();
  collision_editor();
  EXPECT_LT(automation_tic(), 40);
  EXPECT_TRUE(std::all_of(canvas_pixels(), canvas_pixels() + kCanvasBytes, [](uint8_t b) { return b == 0; }));
}

}  // namespace
