// The settings tools driven by scripted keys and clicks: the quality menu's
// labels and steps, the display-area corners snapping to 8-pixel cells, the
// hood lines and sketches, the scene settings' boxes with their refusals and
// the fog colour picked on the display, with the screens as golden images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config_files.h"
#include "core/math_tables.h"
#include "platform/display/display.h"
#include "project/project.h"
#include "scene/scene_settings.h"
#include "support/golden.h"
#include "tools/tool_session.h"
#include "tools/tools.h"

namespace {

using tool_test::kit;
using tool_test::last_screen;
using tool_test::make_record;
using tool_test::ToolSession;

TEST(QualitySettings, MenuLabelsAndSteps) {
  EXPECT_EQ(quality_menu_text(0),
            "SOFTWARE DEVICE (RGB)|TEST MODE DISPLAY|TEXTURE FILTERING: NO|FOG EFFECT: NO|DITHERING: NO|ADVANCED "
            "SPECULARITY: NO|HIGH QUALITY TEXTURES: NO|3D BACKGROUND: NO|SOUND QUALITY: OFF|SOUND MIXING QUALITY: LOW");
  EXPECT_EQ(quality_menu_text(0x1FFE),
            "SOFTWARE DEVICE (RAMP)|NORMAL DISPLAY|TEXTURE FILTERING: YES|FOG EFFECT: YES|DITHERING: YES|ADVANCED "
            "SPECULARITY: YES|HIGH QUALITY TEXTURES: YES|3D BACKGROUND: YES|SOUND QUALITY: ULTRA-HIGH|SOUND MIXING "
            "QUALITY: ULTRA-HIGH");
  // A device value of 3 reads as the hardware device.
  EXPECT_EQ(quality_menu_text(3).substr(0, 16), "HARDWARE DEVICE|");
  struct Case {
    uint32_t word;
    int32_t choice;
    uint32_t expected;
  } cases[] = {
      {3, 1, 1},                   // 3 + 1 wrapped into 0..2
      {2, 1, 0},                   // the device wraps
      {0x1000, 1, 0x1001},         // other fields stay
      {0, 2, 0x4},                 // entries 2..8 invert their bit
      {0x1FF, 8, 0xFF},
      {0x600, 9, 0x000},           // sound ultra-high steps to off
      {0x200, 9, 0x400},
      {0x1800, 10, 0x0000},        // mixing ultra-high steps to low
      {0x0800, 10, 0x1000},
      {0x1234, 0, 0x1234},         // not an entry: unchanged
      {0x1234, 11, 0x1234},
  };
  for (const Case& c : cases) EXPECT_EQ(quality_menu_step(c.word, c.choice), c.expected) << c.word << " " << c.choice;
}

TEST(QualitySettings, ScriptedMenuReachesQualityDat) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "quality_tool";
  std::filesystem::create_directories(dir);
  ToolSession s("5 key f3\n15 key f9\n25 key f9\n35 key f10\n45 key f1\n55 key f3\n65 key f3\n75 key esc\n");
  config_state.quality_word = 3;
  quality_settings_tool();
  EXPECT_EQ(config_state.quality_word, 0x0C09u) << "filtering on, sound HIGH, mixing NORMAL, device 3 stepped to 1";
  tool_test::expect_golden(last_screen().data(), "quality_settings_menu");
  text_assign(file_state.base_folder, dir.string() + "/");
  quality_write();
  std::ifstream in(dir / "quality.dat", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("\x09\x0C\x00\x00", 4));
}

TEST(DisplayArea, CornersSnapToCells) {
  struct Case {
    const char* what;
    int32_t area[4];
    int32_t px, py;
    int32_t expected[4];
  } cases[] = {
      {"lower-right nearer: 320 x 240 cells", {0, 0, 639, 479}, 322, 245, {0, 0, 319, 239}},
      {"upper-left nearer", {0, 0, 639, 479}, 13, 21, {8, 16, 639, 479}},
      {"a tie moves the upper-left corner", {0, 0, 16, 16}, 8, 8, {8, 8, 16, 16}},
      {"upper-left past the lower-right: 8 wide", {0, 0, 100, 300}, 120, 10, {93, 8, 100, 300}},
      {"lower-right past the upper-left: 8 wide", {200, 0, 300, 479}, 150, 470, {200, 0, 207, 463}},
  };
  for (const Case& c : cases) {
    int32_t a[4] = {c.area[0], c.area[1], c.area[2], c.area[3]};
    display_area_drag(a, c.px, c.py);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], c.expected[i]) << c.what << " value " << i;
  }
}

TEST(DisplayArea, DraggedOverTheFramePictures) {
  // The pointer at (321, 244) is nearer the lower-right corner.
  ToolSession s("5 mouse 321 244 1\n7 mouse 321 244 0\n15 key esc\n");
  tool_test::set_records({
      make_record({{kFieldName, "Camera"}}),
      make_record({{kFieldName, "Frame"}, {kFieldType, "6"}, {kFieldAspect, kit() + "frames/default_.pcx"}}),
  });
  int32_t area[4] = {0, 0, 639, 479};
  display_area_setup(area);
  EXPECT_EQ(area[2], 319);
  EXPECT_EQ(area[3], 239);
  EXPECT_EQ(area[0], 0);
  EXPECT_EQ(area[1], 0);
  // The screen shows the frame picture, the rectangle and «0,0/319,239 (320x240)».
  tool_test::expect_golden(last_screen().data(), "display_area_320x240");
}

TEST(HoodEditor, LinesMoveTheNearerOne) {
  struct Case {
    int32_t top, bottom, row, top_after, bottom_after;
  } cases[] = {
      {0, 479, 100, 100, 479},  // nearer the top
      {0, 479, 400, 0, 400},    // nearer the bottom
      {100, 200, 150, 150, 200}, // a tie moves the top line
      {100, 120, 130, 100, 130},
      {100, 200, 90, 90, 200},
  };
  for (const Case& c : cases) {
    int32_t top = c.top, bottom = c.bottom;
    hood_lines_drag(top, bottom, c.row);
    EXPECT_EQ(top, c.top_after) << c.row;
    EXPECT_EQ(bottom, c.bottom_after) << c.row;
  }
  // A line pushed past the other keeps 7 rows from it.
  int32_t top = 300, bottom = 310;
  hood_lines_drag(top, bottom, 305);  // tie: top moves to 305, still above
  EXPECT_EQ(top, 305);
  top = 300, bottom = 301;
  hood_lines_drag(top, bottom, 302);  // bottom nearer: moves down
  EXPECT_EQ(bottom, 302);
}

TEST(HoodEditor, SketchOfEachKind) {
  ToolSession s;
  math_tables_load();  // the circle's points
  for (int kind = 0; kind <= 4; ++kind) {
    draw_hood_sketch(kind);
    tool_test::expect_golden(canvas_pixels(), "hood_sketch_" + std::to_string(kind));
  }
}

TEST(HoodEditor, KeysAndDragSetTheHood) {
  // F2 twice (kind 0 -> 2), F1 once (-> 1), then the top line dragged to row 100.
  ToolSession s("5 key f2\n10 key f2\n15 key f1\n20 mouse 320 99 1\n22 mouse 320 99 0\n30 key esc\n");
  math_tables_load();
  scene_settings = SceneSettings{};
  hood_editor();
  EXPECT_EQ(scene_settings.hood_kind, 1);
  EXPECT_EQ(scene_settings.hood_top_line, 100);
  EXPECT_EQ(scene_settings.hood_bottom_line, 479);
  tool_test::expect_golden(last_screen().data(), "hood_editor_kind1");
}

std::string clear_and_type(int t, const std::string& text) {
  std::string s;
  for (int k = 0; k < 12; ++k) s += std::to_string(t + k) + " key backspace\n";
  return s + std::to_string(t + 13) + " type " + text + "\n" + std::to_string(t + 16) + " key enter\n";
}

TEST(SceneSettings, BoxesRefuseBadValuesUntilGood) {
  // Clipping: 0 is refused, then 1000&50. Fog: 300&100 is refused (start past
  // end), then 100&300. Repetitions (after the picture browser is left): 3
  // and 0 are refused, then 4.
  std::string script = "5 key f1\n" + clear_and_type(10, "0&20") + clear_and_type(40, "1000&50") + "70 key f2\n" +
                       clear_and_type(75, "300&100") + clear_and_type(105, "100&300") + "140 key f4\n150 key esc\n" +
                       clear_and_type(160, "3") + clear_and_type(190, "0") + clear_and_type(220, "4") + "260 key esc\n";
  ToolSession s(script);
  scene_settings = SceneSettings{};
  text_assign(scene_settings.background_image, kit() + "bckgrnds/default_.pcx");
  scene_settings_tool();
  EXPECT_EQ(scene_settings.clip_distance, 1000);
  EXPECT_EQ(scene_settings.closeness_factor, 50);
  EXPECT_EQ(scene_settings.fog_start, 51200);
  EXPECT_EQ(scene_settings.fog_end, 153600);
  EXPECT_EQ(scene_settings.background_repetitions, 4);
  EXPECT_EQ(text_string(scene_settings.background_image), kit() + "bckgrnds/default_.pcx") << "cancelled browser";
  tool_test::expect_golden(last_screen().data(), "scene_settings_menu");
}

TEST(SceneSettings, FogShownAgainInMetres) {
  // The box opens with the stored distances in metres: Enter keeps them.
  ToolSession s("5 key f2\n20 key enter\n40 key esc\n");
  scene_settings = SceneSettings{};
  scene_settings.fog_start = 51200;
  scene_settings.fog_end = 153600 + 511;  // truncated toward zero when shown
  scene_settings_tool();
  EXPECT_EQ(scene_settings.fog_start, 51200);
  EXPECT_EQ(scene_settings.fog_end, 153600);
}

TEST(FogColourPicker, PicksTheDisplayPixel) {
  // Without a background picture the field is a spectrum whose top row is
  // white: a 5-6-5 white comes back as 0xFFF8FCF8. The middle row's left end
  // is pure red.
  struct Case {
    int x, y;
    uint32_t expected;
  } cases[] = {{200, 2, 0xFFF8FCF8u}, {192, 130, 0xFFF80000u}};
  for (const Case& c : cases) {
    const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
    ToolSession s("5 mouse " + at + " 1\n8 mouse " + at + " 0\n12 key esc\n");
    scene_settings = SceneSettings{};
    EXPECT_EQ(fog_colour_picker(0xFF000000u), c.expected) << at;
  }
  ToolSession s("5 mouse 200 2 1\n8 mouse 200 2 0\n12 key esc\n");
  scene_settings = SceneSettings{};
  fog_colour_picker(0xFF000000u);
  const std::string golden =
      (std::filesystem::path(__FILE__).parent_path() / "golden" / "fog_colour_picker.png").string();
  const test_support::GoldenResult r = test_support::golden_compare(display_front_image(), golden, 0, 0);
  EXPECT_TRUE(r.ok) << r.message;
}

TEST(FogColourPicker, PicksFromTheBackgroundPicture) {
  ToolSession s("5 mouse 320 130 1\n8 mouse 320 130 0\n12 key esc\n");
  scene_settings = SceneSettings{};
  text_assign(scene_settings.background_image, kit() + "bckgrnds/bkgr001_.bmp");
  const uint32_t colour = fog_colour_picker(0xFF000000u);
  EXPECT_EQ(colour >> 24, 0xFFu);
  const std::string golden =
      (std::filesystem::path(__FILE__).parent_path() / "golden" / "fog_colour_picker_picture.png").string();
  const test_support::GoldenResult r = test_support::golden_compare(display_front_image(), golden, 0, 0);
  EXPECT_TRUE(r.ok) << r.message;
}

TEST(DisplayConfiguration, MenuStepsModeWindowAndQuality) {
  EXPECT_EQ(display_configuration_next_mode(1, 1 | 4 | 16), 4);
  EXPECT_EQ(display_configuration_next_mode(16, 1 | 4 | 16), 1);
  EXPECT_EQ(display_configuration_next_mode(1, 1 | 16), 16) << "a mode not offered is passed by";
  EXPECT_EQ(display_configuration_next_mode(8, 1 | 4 | 16), 16) << "a 32-bit code steps from its size";
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "display_configuration";
  std::filesystem::create_directories(dir / "temp");
  // F1 twice: 640 x 480 -> 800 x 600 -> 1024 x 768; F2: full screen; F4:
  // the display entry (bit 2).
  ToolSession s("5 key f1\n15 key f1\n25 key f2\n35 key f4\n45 key esc\n");
  text_assign(file_state.base_folder, dir.string() + "/");
  std::filesystem::remove(dir / "dsplmode.dat");
  config_state.display_mode_mask = 1 | 4 | 16;
  config_state.runmode.parameter[0] = 0;
  config_state.quality_word = 0;
  display_configuration_task();
  EXPECT_EQ(config_state.quality_word, 4u);
  auto bytes = [&](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(bytes("dsplmode.dat"), std::string("\x10\0\0\0\x15\0\0\0", 8));
  EXPECT_EQ(bytes("temp/display.txt"), "fullscreen\r\n");
  tool_test::expect_golden(last_screen().data(), "display_configuration_menu");
}

}  // namespace
