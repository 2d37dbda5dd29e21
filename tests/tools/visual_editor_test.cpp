// The visual editor driven by input scripts: its screens against golden
// pictures, a round trip that sets the part's fields from the panel and with
// the mouse and reads the saved visual back field by field, the chosen file
// left as it was, and a visual with missing files opened on the defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/automation.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "platform/rm/image_file.h"
#include "project/settings_files.h"
#include "scene/scene.h"
#include "scene/visual.h"
#include "tools/tool_session.h"
#include "tools/tools.h"
#include "ui/file_browser.h"
#include "ui/fonts.h"

namespace {

using test_support::read_file;
using test_support::write_file;
using tool_test::click;

std::map<int, std::vector<uint8_t>>* g_taken = nullptr;
std::vector<int>* g_tics = nullptr;

// The canvas noted at the first presentation from each wanted tic on.
bool snapshot_lock(SurfaceKind which, Surface& s) {
  if (which == SurfaceKind::front && g_taken)
    for (int t : *g_tics)
      if (!g_taken->count(t) && automation_tic() >= t) {
        const uint8_t* c = canvas_pixels();
        (*g_taken)[t].assign(c, c + kCanvasBytes);
      }
  return widget_test::test_lock(which, s);
}

// A session with its own data folder (the edit copy goes there) and a base
// folder holding the kit's default visual with its model and texture.
struct EditorSession : tool_test::ToolSession {
  EditorSession(const std::string& script, std::vector<int> wanted, const std::string& messages = "")
      : ToolSession(script, messages), tics(std::move(wanted)) {
    font_select(true);
    font_select(false);
    math_tables_load();
    pixel_format_set(11, 5, 0);
    std::filesystem::create_directories(folder + "data");
    std::filesystem::create_directories(folder + "visuals");
    std::filesystem::create_directories(folder + "images");
    std::filesystem::create_directories(folder + "3dsfiles");
    text_assign(file_state.data_folder, folder + "data/");
    ui_state.picture_browser_page = 0;
    for (const char* f : {"visuals/default_.v3d", "visuals/default_.3ds", "images/default_.bmp", "data/error.bmp",
                          "3dsfiles/default_.3ds"})
      std::filesystem::copy_file(tool_test::kit() + f, folder + f);
    text_assign(curpaths_line(kCurpathsVisual), folder + "visuals/default_.v3d");
    g_taken = &taken;
    g_tics = &tics;
    UiDisplay d = widget_test::test_display();
    d.lock = snapshot_lock;
    ui_display_set(d);
  }
  ~EditorSession() {
    g_taken = nullptr;
    g_tics = nullptr;
    text_assign(file_state.data_folder, tool_test::kit() + "data/");
  }
  const uint8_t* at(int tic) {
    auto it = taken.find(tic);
    if (it == taken.end()) {
      ADD_FAILURE() << "nothing was shown from tic " << tic;
      static std::vector<uint8_t> blank(kCanvasBytes, 0);
      return blank.data();
    }
    return it->second.data();
  }
  std::vector<int> tics;
  std::map<int, std::vector<uint8_t>> taken;
};

// The centre of panel row r.
int row_y(int r) { return 292 + 11 * r + 5; }

std::string at(int t, int x, int y, int buttons) {
  return std::to_string(t) + " mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons) +
         "\n";
}

// A drag with the buttons from (x1, y1) to (x2, y2), starting at tic t with
// the pointer resting at the start first (the marker is grabbed there).
std::string drag(int t, int x1, int y1, int x2, int y2, int buttons) {
  return at(t, x1, y1, 0) + at(t + 4, x1, y1, buttons) + at(t + 8, x2, y2, buttons) + at(t + 12, x2, y2, 0);
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    f.push_back(line.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return f;
}

TEST(VisualEditor, Screens) {
  // The chooser's first cell is the visual; the main screen in SIX VIEWS
  // mode, then with the pointer on the RIGHT marker moved, then in
  // COLOR ONLY mode (the mode row clicked with the right button).
  const std::string script = click(5, 120, 140) + at(20, 300, 200, 0) + drag(40, 320, 130, 380, 90, 1) +
                             at(60, 200, 240, 0) + click(80, 150, row_y(9), 2) + at(90, 200, 240, 0) +
                             "110 key esc\n";
  // The save box starts with "default": cleared, nothing is saved.
  std::string blank;
  for (int i = 0; i < 7; ++i) blank += std::to_string(120 + i) + " key backspace\n";
  EditorSession s(script + blank + "130 key enter\n", {35, 75, 105});
  visual_editor();
  tool_test::expect_golden(s.at(35), "visual_editor_six_views");
  tool_test::expect_golden(s.at(75), "visual_editor_marker_moved");
  tool_test::expect_golden(s.at(105), "visual_editor_color_only");
  // Leaving without a name saves nothing and the chosen file stays.
  EXPECT_FALSE(std::filesystem::exists(s.folder + "visuals/myvisual"));
  EXPECT_EQ(read_file(s.folder + "visuals/default_.v3d"), read_file(tool_test::kit() + "visuals/default_.v3d"));
}

TEST(VisualEditor, RoundTripOfEveryFieldThePanelSets) {
  std::string script = click(5, 120, 140);
  int t = 20;
  // SIX VIEWS: the six markers start at the centre; each drag takes the
  // first one still there (BACK, RIGHT, ...) to its own place.
  for (int k = 0; k < 6; ++k, t += 20) script += drag(t, 320, 130, 330 + 10 * k, 120 + 5 * k, 1);
  // A right-drag of 100 pixels: the scale rises by 10 per cent.
  script += drag(t, 100, 200, 200, 200, 2);
  t += 20;
  // The choosers of the model, the target and the texture: their first
  // cells hold aaa.3ds and aaa.bmp.
  for (int r : {4, 5, 8}) {
    script += click(t, 150, row_y(r)) + click(t + 15, 120, 140);
    t += 30;
  }
  // The morphing percentage and the colour typed into their boxes.
  script += click(t, 150, row_y(6)) + std::to_string(t + 8) + " key backspace\n" + std::to_string(t + 10) +
            " type 35\n" + std::to_string(t + 12) + " key enter\n";
  t += 25;
  script += click(t, 150, row_y(16));
  for (int i = 0; i < 12; ++i) script += std::to_string(t + 6 + i) + " key backspace\n";
  script += std::to_string(t + 20) + " type 10-20-30\n" + std::to_string(t + 22) + " key enter\n";
  t += 35;
  // The value rows, each clicked once with the left button; the mode row
  // last (SIX VIEWS becomes FLAT PROJECTION).
  for (int r : {10, 11, 12, 13, 14, 15, 9}) {
    script += click(t, 150, row_y(r));
    t += 10;
  }
  script += std::to_string(t + 5) + " key esc\n" + std::to_string(t + 15) + " key enter\n";
  EditorSession s(script, {t});
  write_file(s.folder + "visuals/aaa.3ds", read_file(tool_test::kit() + "3dsfiles/default_.3ds"));
  write_file(s.folder + "images/aaa.bmp", read_file(tool_test::kit() + "images/default_.bmp"));
  const std::string original = read_file(s.folder + "visuals/default_.v3d");
  visual_editor();
  tool_test::expect_golden(s.at(t), "visual_editor_flat_projection");

  EXPECT_EQ(read_file(s.folder + "visuals/default_.v3d"), original) << "the chosen file is never written";
  const std::string saved = read_file(s.folder + "visuals/myvisual/default.v3d");
  ASSERT_FALSE(saved.empty());
  const std::vector<std::string> f = fields_of(saved.substr(0, saved.find("\r\n")));
  ASSERT_EQ(f.size(), 31u) << saved;
  const std::vector<std::string> was = fields_of(original.substr(0, original.find("\r\n")));
  const std::map<int, std::string> expected = {
      {2, "./images/aaa.bmp"}, {3, "./visuals/aaa.3ds"}, {4, "2"}, {5, "0"}, {6, "1"}, {7, "1"},
      {10, "1"}, {11, "1"}, {12, "27500"},
      {13, "10"}, {14, "-10"}, {15, "20"}, {16, "-5"}, {17, "30"}, {18, "0"},
      {19, "40"}, {20, "5"}, {21, "50"}, {22, "10"}, {23, "60"}, {24, "15"},
      {25, "10"}, {26, "20"}, {27, "30"}, {29, "2"}, {30, "./visuals/aaa.3ds"}, {31, "35"},
  };
  for (int n = 1; n <= 31; ++n) {
    const auto it = expected.find(n);
    EXPECT_EQ(f[n - 1], it == expected.end() ? was[n - 1] : it->second) << "field " << n;
  }
}

TEST(VisualEditor, MissingFilesOpenOnTheDefaultsAndAreNamed) {
  const std::string log = test_support::temp_folder() + "messages.txt";
  EditorSession s(click(5, 120, 140) + "answer 1\n" + at(20, 300, 200, 0) + "40 key esc\n", {30}, log);
  std::string v = read_file(s.folder + "visuals/default_.v3d");
  v.replace(v.find("./images/default_.bmp"), 21, "./images/gone.bmp");
  v.replace(v.find("./visuals/default_.3ds"), 22, "./visuals/lost.3ds");
  write_file(s.folder + "visuals/default_.v3d", v);
  visual_editor();
  const std::string messages = read_file(log);
  EXPECT_NE(messages.find(s.folder + "visuals/lost.3ds"), std::string::npos) << messages;
  EXPECT_NE(messages.find(s.folder + "images/gone.bmp"), std::string::npos) << messages;
  tool_test::expect_golden(s.at(30), "visual_editor_missing_files");
}

// The typed key and the click of one cycle, then Escape and the default name.
std::string finish(int t) { return std::to_string(t) + " key esc\n" + std::to_string(t + 10) + " key enter\n"; }

TEST(VisualEditor, StepsDragsAndTheClipboard) {
  struct Case {
    const char* what;
    std::string script;
    std::map<int, std::string> fields;  // of part 1, frame 1
  } cases[] = {
      {"Space with a click steps by 3: SIX VIEWS (1) becomes COLOR ONLY (0)",
       "20 key space\n" + at(20, 150, row_y(9), 1) + at(23, 150, row_y(9), 0), {{4, "0"}}},
      {"the right button steps back: GOURAUD (3) becomes FLAT (2)", click(20, 150, row_y(13), 2), {{5, "2"}}},
      {"a right-drag of 9 pixels keeps the scale", drag(20, 100, 200, 109, 200, 2), {{12, "25000"}}},
      {"a right-drag scales in COLOR ONLY mode too, where no marker is shown",
       click(15, 150, row_y(9), 2) + drag(30, 100, 200, 200, 200, 2), {{4, "0"}, {12, "27500"}}},
      {"a right-drag of 100 pixels to the left lowers it by 10 per cent", drag(20, 300, 200, 200, 200, 2),
       {{12, "22500"}}},
      {"V over the texture view puts back the scale and offsets only",
       "15 key c\n" + drag(20, 100, 200, 200, 200, 2) + drag(40, 320, 130, 350, 100, 1) + click(60, 150, row_y(13)) +
           at(70, 320, 200, 0) + "75 key v\n",
       {{12, "25000"}, {13, "0"}, {14, "0"}, {5, "0"}}},
      {"V over row 16 copies the colour fields only",
       "15 key c\n" + click(20, 150, row_y(16)) + "28 key backspace\n29 key backspace\n30 type 1\n32 key enter\n" +
           click(45, 150, row_y(13)) + at(55, 150, row_y(16), 0) + "60 key v\n",
       {{25, "255"}, {26, "255"}, {27, "255"}, {5, "0"}}},
  };
  for (const Case& c : cases) {
    EditorSession s(click(5, 120, 140) + c.script + finish(100), {});
    visual_editor();
    const std::string saved = read_file(s.folder + "visuals/myvisual/default.v3d");
    const std::vector<std::string> f = fields_of(saved.substr(0, saved.find("\r\n")));
    ASSERT_EQ(f.size(), 31u) << c.what << ": " << saved;
    for (const auto& [n, value] : c.fields) EXPECT_EQ(f[n - 1], value) << c.what << ", field " << n;
  }
}

TEST(VisualEditor, FramesWrapAroundBothWays) {
  // Two frames: the right button on frame 1 goes to frame 2, whose part
  // gets the next mode; the left button on the last frame goes back to 1.
  EditorSession s(click(5, 120, 140) + click(20, 150, row_y(2), 2) + click(35, 150, row_y(9)) +
                      click(50, 150, row_y(2)) + click(65, 150, row_y(13)) + finish(90),
                  {});
  const std::string first = read_file(s.folder + "visuals/default_.v3d");
  write_file(s.folder + "visuals/default_.v3d", first + "2" + first.substr(1));
  visual_editor();
  const std::string saved = read_file(s.folder + "visuals/myvisual/default.v3d");
  const size_t cut = saved.find("\r\n");
  const std::vector<std::string> one = fields_of(saved.substr(0, cut));
  const std::vector<std::string> two = fields_of(saved.substr(cut + 2, saved.find("\r\n", cut + 2) - cut - 2));
  ASSERT_EQ(one.size(), 31u);
  ASSERT_EQ(two.size(), 31u);
  EXPECT_EQ(two[0], "2");
  EXPECT_EQ(two[3], "2") << "frame 2's mode stepped";
  EXPECT_EQ(two[4], "3") << "frame 2's quality kept";
  EXPECT_EQ(one[3], "1") << "frame 1's mode kept";
  EXPECT_EQ(one[4], "0") << "frame 1's quality stepped";
}

TEST(VisualEditor, RenameAsksForTheNameAgain) {
  std::string clear;
  for (int i = 0; i < 7; ++i) clear += std::to_string(40 + i) + " key backspace\n";
  EditorSession s(click(5, 120, 140) + finish(20) + "answer 2\n" + clear + "50 type new\n55 key enter\n", {});
  write_file(s.folder + "visuals/myvisual/default.v3d", "old");
  visual_editor();
  EXPECT_EQ(read_file(s.folder + "visuals/myvisual/default.v3d"), "old");
  EXPECT_EQ(read_file(s.folder + "visuals/myvisual/new.v3d"), read_file(s.folder + "visuals/default_.v3d"));
}

// The save folder's name taken by a file: the save fails, the user is told
// and nothing on disk changes.
TEST(VisualEditor, AFailedSaveIsToldAndChangesNothing) {
  const std::string log = test_support::temp_folder() + "messages.txt";
  EditorSession s(click(5, 120, 140) + click(20, 150, row_y(13)) + finish(40), {}, log);
  std::filesystem::create_directories(s.folder + "visuals");
  write_file(s.folder + "visuals/myvisual", "a file");
  const std::string chosen = read_file(s.folder + "visuals/default_.v3d");
  visual_editor();
  const std::string messages = read_file(log);
  EXPECT_NE(messages.find("The visual could not be saved:|" + s.folder +
                          "visuals/myvisual/default.v3d|The file on disk was left as it was."),
            std::string::npos)
      << messages;
  EXPECT_EQ(read_file(s.folder + "visuals/myvisual"), "a file");
  EXPECT_EQ(read_file(s.folder + "visuals/default_.v3d"), chosen);
}

TEST(VisualEditor, ColorOnlyPicksTheColourShownUnderThePointer) {
  // COLOR ONLY (the mode row clicked with the right button), then a click
  // at the texture's centre: the colour is the texel's as a 16-bit pixel
  // shows it.
  EditorSession s(click(5, 120, 140) + click(20, 150, row_y(9), 2) + click(35, 320, 130) + finish(60), {});
  visual_editor();
  ImageFile texture;
  ASSERT_TRUE(image_file_read(s.folder + "images/default_.bmp", texture));
  const uint32_t argb = image_pixel_argb(texture.image, texture.image.width / 2, texture.image.height / 2);
  const uint16_t pixel = rgb_to_pixel(argb & 0xFFFFFF);
  const std::string saved = read_file(s.folder + "visuals/myvisual/default.v3d");
  const std::vector<std::string> f = fields_of(saved.substr(0, saved.find("\r\n")));
  ASSERT_EQ(f.size(), 31u) << saved;
  EXPECT_EQ(f[24], std::to_string(pixel_red(pixel)));
  EXPECT_EQ(f[25], std::to_string(pixel_green(pixel)));
  EXPECT_EQ(f[26], std::to_string(pixel_blue(pixel)));
  EXPECT_NE(f[24] + f[25] + f[26], "255255255") << "the default texture's centre is not white";
}

TEST(VisualEditor, ClipLineKeepsInsideCutsCrossingAndDropsOutside) {
  visual_editor_clip_window(0, 0, 639, 269);
  struct Case {
    int x1, y1, x2, y2;
    bool visible;
    int cx1, cy1, cx2, cy2;
  } cases[] = {
      {10, 10, 100, 200, true, 10, 10, 100, 200},
      {-100, 100, 100, 100, true, 0, 100, 100, 100},
      {320, -50, 320, 400, true, 320, 0, 320, 269},
      {-10, -10, -5, 300, false, 0, 0, 0, 0},
      {700, 0, 800, 100, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    EXPECT_EQ(clip_line(x1, y1, x2, y2), c.visible) << c.x1 << "," << c.y1;
    if (c.visible) {
      EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{c.cx1, c.cy1, c.cx2, c.cy2}));
    }
  }
}

}  // namespace
