// Windows, panels and controls: frame alignment and tiles, the close box and
// the minimize button, the control table and its hit test, captions and
// field text, in-place field editing, and word wrapping.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "ui/widget_session.h"

namespace {

using widget_test::WidgetSession;
using widget_test::width_of;

// True when the 4 x 4 canvas block at (x, y) is the panel tile at column px.
bool tile_at(int32_t px, int32_t x, int32_t y) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (read_pixel(x + c, y + r) != panel_colour(px + c, r)) return false;
  return true;
}

TEST(Windows, FrameIsAlignedToFourAndEndsOneTileInside) {
  WidgetSession s;
  // The frame alone (a panel), then the window with its title bar over the
  // top corners.
  canvas_clear();
  draw_panel(10, 10, 101, 101);
  EXPECT_TRUE(tile_at(0, 8, 8)) << "top-left corner at (8, 8)";
  EXPECT_TRUE(tile_at(8, 96, 8)) << "top-right corner at (96, 8)";
  EXPECT_TRUE(tile_at(4, 52, 8)) << "top edge";
  canvas_clear();
  draw_window(10, 10, 101, 101, 0);
  EXPECT_TRUE(tile_at(24, 8, 96)) << "bottom-left corner at (8, 96)";
  EXPECT_TRUE(tile_at(32, 96, 96)) << "bottom-right corner at (96, 96)";
  EXPECT_TRUE(tile_at(28, 52, 96)) << "bottom edge";
  EXPECT_TRUE(tile_at(12, 8, 60)) << "left edge";
  for (int y = 0; y < 110; ++y) {
    EXPECT_EQ(read_pixel(7, y), 0) << y;
    EXPECT_EQ(read_pixel(100, y), 0) << y;
  }
  EXPECT_EQ(read_pixel(50, 50), panel_colour(0, 0)) << "window background";
  EXPECT_EQ(read_pixel(50, 20), panel_colour(28, 3)) << "title bar";
  // Close box of the last window: (x2 - 18, y1 + 6) to (x2 - 3, y1 + 21).
  EXPECT_EQ(controls.close_x1, 78);
  EXPECT_EQ(controls.close_y1, 14);
  EXPECT_EQ(controls.close_x2, 93);
  EXPECT_EQ(controls.close_y2, 29);
  EXPECT_FALSE(controls.closable);

  // The buttons graphic: minimize only, or minimize and close.
  for (int closable = 0; closable < 2; ++closable) {
    canvas_clear();
    draw_window(100, 100, 300, 200, closable);
    const int32_t gx = 296 - 36, gy = 106;
    bool same = true;
    for (int r = 0; r < 14; ++r)
      for (int c = 0; c < 34; ++c)
        same = same && read_pixel(gx + c, gy + r) == panel_colour((closable ? 0 : 34) + c, 26 + r);
    EXPECT_TRUE(same) << "closable " << closable;
    EXPECT_EQ(controls.closable, closable == 1);
  }
}

TEST(Windows, PanelHasNoTitleBarAndKeepsTheLastWindowsButtons) {
  WidgetSession s;
  canvas_clear();
  draw_window(320, 40, 600, 200, 1);
  const ControlTable before = controls;
  draw_panel(20, 220, 300, 400);
  EXPECT_TRUE(tile_at(0, 20, 220));
  EXPECT_TRUE(tile_at(32, 296, 396));
  EXPECT_EQ(read_pixel(100, 235), panel_colour(0, 0)) << "no title bar";
  EXPECT_EQ(controls.close_x1, before.close_x1);
  EXPECT_TRUE(controls.closable);
  widget_test::expect_golden(canvas_pixels(), "window_and_panel");
}

TEST(Windows, WindowsPartlyOffTheCanvasAreClipped) {
  WidgetSession s;
  canvas_clear();
  draw_window(-200, -50, 900, 700, 1);
  EXPECT_EQ(read_pixel(0, 200), panel_colour(0, 0)) << "background left of the frame is still filled";
  EXPECT_EQ(read_pixel(639, 479), panel_colour(0, 0));
  canvas_clear();
  add_control(-30, 470, 700, 520, kStyleField);
  EXPECT_EQ(read_pixel(5, 475), panel_colour(88, 0));
  // Coordinates at the ends of the 32-bit range draw what shows and no more.
  controls_clear();
  draw_window(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1);
  EXPECT_EQ(read_pixel(320, 240), panel_colour(0, 0));
  draw_panel(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  EXPECT_EQ(add_control(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kStyleButton), 0);
  draw_control_frame(INT32_MAX, 0, INT32_MIN, 0, kStyleField);
}

TEST(Controls, HitTestIncludesEdgesAndReadsXWithoutTheFieldBit) {
  WidgetSession s;
  canvas_clear();
  draw_panel(0, 0, 640, 480);
  controls_clear();
  EXPECT_EQ(controls.count, -1);
  EXPECT_EQ(add_control(42, 40, 120, 64, kStyleButton), 0);
  EXPECT_EQ(add_control(200, 40, 300, 64, kStyleField), 1);
  EXPECT_EQ(add_control(60, 50, 250, 90, kStyleButton), 2) << "overlaps both";
  EXPECT_EQ(controls.count, 2);
  EXPECT_EQ(uint16_t(controls.slots[1].x1), 0x8000 | 200);
  EXPECT_EQ(controls.slots[0].x1, 42);

  struct Case {
    int32_t x, y, want;
  } cases[] = {
      {42, 40, 0}, {120, 64, 0}, {121, 64, 2}, {121, 40, -1}, {41, 40, -1},  {200, 40, 1},
      {300, 64, 1}, {301, 64, -1}, {100, 60, 0}, {220, 60, 1}, {240, 80, 2}, {240, 91, -1},
  };
  for (const Case& c : cases) {
    input_state.mouse_x = c.x;
    input_state.mouse_y = c.y;
    EXPECT_EQ(control_at_pointer(), c.want) << c.x << "," << c.y;
  }

  // A freed table fills from slot 0 again.
  controls_clear();
  input_state.mouse_x = 42;
  input_state.mouse_y = 40;
  EXPECT_EQ(control_at_pointer(), -1);
  EXPECT_EQ(add_control(300, 300, 400, 330, kStyleButton), 0);

  // Without ready surfaces the hit test answers -1 at once.
  input_state.mouse_x = 350;
  input_state.mouse_y = 310;
  EXPECT_EQ(control_at_pointer(), 0);
  ui_display_set(UiDisplay{});
  EXPECT_EQ(control_at_pointer(), -1);
}

TEST(Controls, CloseCodeOnlyForAClosableWindowAndWithoutAButton) {
  WidgetSession s;
  for (int closable = 0; closable < 2; ++closable) {
    canvas_clear();
    draw_window(100, 100, 400, 300, closable);
    controls_clear();
    const int32_t cx = controls.close_x1, cy = controls.close_y1;
    add_control(cx + 4, cy + 4, cx + 40, cy + 30, kStyleButton);  // a control under part of the box
    input_state.mouse_buttons = 0;
    struct Case {
      int32_t x, y, open, shut;  // answers for a closable and a fixed window
    } cases[] = {
        {cx, cy, kCloseCode, -1},
        {controls.close_x2, controls.close_y2, kCloseCode, 0},
        {cx + 5, cy + 5, kCloseCode, 0},
        {cx - 1, cy, -1, -1},
    };
    for (const Case& c : cases) {
      input_state.mouse_x = c.x;
      input_state.mouse_y = c.y;
      EXPECT_EQ(control_at_pointer(), closable ? c.open : c.shut) << closable << " " << c.x << "," << c.y;
    }
  }
}

TEST(Controls, FullTableRegistersNoMoreAndKeepsTheWindowButtons) {
  WidgetSession s;
  canvas_clear();
  draw_window(0, 0, 640, 480, 1);
  const ControlTable before = controls;
  controls_clear();
  for (int i = 0; i < kControlSlots; ++i) ASSERT_EQ(add_control(8 + (i % 10) * 60, 40 + (i / 10) * 40, 60 + (i % 10) * 60, 70 + (i / 10) * 40, 0), i);
  EXPECT_EQ(add_control(10, 300, 60, 330, kStyleField), -1);
  EXPECT_EQ(controls.close_x1, before.close_x1);
  EXPECT_EQ(controls.close_y2, before.close_y2);
  EXPECT_TRUE(controls.closable);
  // Captions and field text on a slot that is not a control draw nothing.
  const std::vector<uint8_t> snapshot(canvas_pixels(), canvas_pixels() + kCanvasBytes);
  draw_caption(make_text("X"), -1);
  draw_caption(make_text("X"), kControlSlots);
  show_field_text(make_text("X"), 99);
  EXPECT_EQ(std::memcmp(snapshot.data(), canvas_pixels(), kCanvasBytes), 0);
}

TEST(Controls, MinimizeButtonWaitsForTheWindowToComeBack) {
  // The press on the minimize button (the close box 18 pixels left), the
  // release, the window minimized by the user and restored at tic 9.
  WidgetSession s("3 mouse 505 110 1\n4 mouse 505 110 0\n4 minimise\n9 restore\n");
  canvas_clear();
  draw_window(100, 100, 540, 300, 0);
  controls_clear();
  ASSERT_EQ(controls.close_x1 - 18, 500);
  while (input_state.mouse_buttons != 1 && automation_tic() < 3) pump_messages();
  ASSERT_EQ(input_state.mouse_buttons, 1u);
  EXPECT_EQ(control_at_pointer(), -1);
  EXPECT_GE(automation_tic(), 9);
  EXPECT_FALSE(display_lost());
  EXPECT_EQ(input_state.mouse_buttons, 0u);
  // With the right button nothing is minimized.
  input_state.mouse_buttons = 2;
  const int32_t tic = automation_tic();
  EXPECT_EQ(control_at_pointer(), -1);
  EXPECT_EQ(automation_tic(), tic);
}

// Buttons and fields with captions and text, a field being edited.
TEST(Controls, ButtonsAndFieldsPicture) {
  WidgetSession s;
  canvas_clear();
  draw_window(40, 40, 600, 360, 1);
  controls_clear();
  text_colour_set(panel_colour(37, 0));
  const int32_t ok = add_control(80, 100, 200, 124, kStyleButton);
  const int32_t cancel = add_control(240, 100, 400, 124, kStyleButton);
  const int32_t tiny = add_control(440, 100, 446, 106, kStyleButton);  // one tile of each edge
  const int32_t name = add_control(80, 160, 560, 184, kStyleField);
  const int32_t edit = add_control(80, 220, 560, 244, kStyleField);
  draw_caption(make_text(" OK "), ok);
  draw_caption(make_text("CANCEL"), cancel);
  draw_caption(make_text("ignored"), name);  // nothing for a field
  draw_caption(make_text(""), tiny);
  show_field_text(make_text("Field text"), name);
  show_field_text(make_text("Pressed"), cancel);
  draw_control_frame(80, 280, 300, 320, kStyleButton);
  draw_control_frame(340, 280, 560, 320, kStyleField);
  input_state.key_scancode = 0;
  edit_field_step(make_text("Caret |here"), make_text(""), edit);
  widget_test::expect_golden(canvas_pixels(), "controls");

  // The caption is centred: left edge at x1 + (x2 - x1 - width) / 2 + (spacing + 1) / 2.
  canvas_clear();
  text_colour_set(255);
  const int32_t b = add_control(100, 300, 300, 330, kStyleButton);
  fill_rect(100, 300, 300, 330, 0);
  draw_caption(make_text("I"), b);
  int32_t first = 640;
  for (int x = 100; x <= 300; ++x)
    for (int y = 300; y <= 330; ++y)
      if (read_pixel(x, y) == 255) first = std::min(first, x);
  const int32_t w = width_of("I");
  EXPECT_GE(first, 100 + (200 - w) / 2 + (letter_spacing() + 1) / 2);
  EXPECT_LT(first, 100 + (200 - w) / 2 + (letter_spacing() + 1) / 2 + w);
}

// --- edit_field_step --------------------------------------------------------

class FieldEditing : public ::testing::Test {
 protected:
  WidgetSession session;
  int32_t field = -1;
  int32_t button = -1;
  void SetUp() override {
    canvas_clear();
    draw_panel(0, 0, 640, 480);
    controls_clear();
    button = add_control(20, 20, 100, 44, kStyleButton);
    field = add_control(100, 100, 300, 124, kStyleField);
    input_state.mouse_x = input_state.mouse_y = 0;
    input_state.mouse_buttons = 0;
  }
  std::string step(const std::string& state, const std::string& key, int32_t scancode, int32_t index = -2) {
    input_state.key_scancode = scancode;
    return text_string(edit_field_step(make_text(state), make_text(key), index == -2 ? field : index));
  }
};

TEST_F(FieldEditing, EditingKeysAndTyping) {
  struct Case {
    const char* state;
    const char* key;
    int32_t scancode;
    const char* want;
  } cases[] = {
      {"abc|def", "", 14, "ab|def"},      // Backspace
      {"|def", "", 14, "|def"},           //   at the start
      {"abc|def", "", 83, "abc|ef"},      // Delete
      {"abc|", "", 83, "abc|"},           //   at the end
      {"abc|def", "", 71, "|abcdef"},     // Home
      {"abc|def", "", 79, "abcdef|"},     // End
      {"abc|def", "", 75, "ab|cdef"},     // Left
      {"|def", "", 75, "|def"},           //
      {"abc|def", "", 77, "abcd|ef"},     // Right
      {"abc|", "", 77, "abc|"},           //
      {"abc|def", "x", 0x2D, "abcx|def"}, // a typed character goes in at the caret
      {"abc|def", " ", 0x39, "abc |def"},
      {"abc|def", "", 0x3B, "abc|def"},   // F1: no character, no change
      {"abc|def", "\x1b", 1, "abc|def"},  // Esc is not typed
      {"abc|def", "\r", 28, "abc|def"},   // nor Enter
      {"abc|def", "8", 0x48, "abc|def"},  // keypad 8 as Up
      {"abc|def", "|", 0x2B, "abc|def"},  // "|" is never typed
      {"abc|def", "|", 14, "abc|def"},    // and a "|" key does nothing at all
      {"abc|def", "x", 0, "abc|def"},     // no scancode: no key arrived
      {"abc|def", ".", 83, "abc.|def"},   // the keypad point is typed, nothing deleted
      {"abc|def", ".", 0x34, "abc.|def"}, // the main-row point
      {"abcdef", "", 79, "abcdef|"},      // a state without "|" is all left of the caret
  };
  for (const Case& c : cases) EXPECT_EQ(step(c.state, c.key, c.scancode), c.want) << c.state << " " << c.scancode;
}

TEST_F(FieldEditing, TypingStopsAtTheUsableWidth) {
  // Usable width: (x2 - 4) - (x1 + 4) + 1 = 193 for the field 100..300.
  ASSERT_GT(width_of("W"), 0);
  std::string left;
  while (width_of(left + "W") <= 193) left += "W";
  const std::string full = left + "|";
  EXPECT_EQ(step(full, "W", 0x11), full);
  EXPECT_EQ(step(full, "i", 0x17), width_of(left + "i") <= 193 ? left + "i|" : full);
  // Deleting makes room again.
  const std::string shorter = step(full, "", 14);
  EXPECT_EQ(step(shorter, "W", 0x11), full);
}

TEST_F(FieldEditing, MouseClickPlacesTheCaret) {
  // The click is inside the text area (u, b1)-(a2 - 2, b2) = (104, 102)-(296, 122), exclusive.
  const int32_t u = 104;
  input_state.mouse_buttons = 1;
  input_state.mouse_y = 110;
  struct Case {
    int32_t x;
    const char* want;
  } cases[] = {
      {u + 1, "|abcdef"},
      {u + width_of("abc"), "abc|def"},
      {u + width_of("abc") - 1, "ab|cdef"},
      {290, "abcdef|"},  // beyond the text
  };
  for (const Case& c : cases) {
    input_state.mouse_x = c.x;
    EXPECT_EQ(step("a|bcdef", "", 0), c.want) << c.x;
  }
  // Clicks on the edge of the area or with the right button leave the caret.
  for (int32_t x : {u, 296}) {
    input_state.mouse_x = x;
    EXPECT_EQ(step("a|bcdef", "", 0), "a|bcdef") << x;
  }
  input_state.mouse_x = 150;
  input_state.mouse_y = 102;
  EXPECT_EQ(step("a|bcdef", "", 0), "a|bcdef");
  input_state.mouse_y = 110;
  input_state.mouse_buttons = 2;
  EXPECT_EQ(step("a|bcdef", "", 0), "a|bcdef");
  // A click and a key in one step: the caret moves, then the key acts there.
  input_state.mouse_buttons = 1;
  input_state.mouse_x = u + width_of("abc");
  EXPECT_EQ(step("a|bcdef", "", 14), "ab|def");
}

TEST_F(FieldEditing, RedrawsTheTextAndCaret) {
  const std::vector<uint8_t> before(canvas_pixels(), canvas_pixels() + kCanvasBytes);
  EXPECT_EQ(step("ab|cd", "", 0), "ab|cd");
  EXPECT_NE(std::memcmp(before.data(), canvas_pixels(), kCanvasBytes), 0) << "redrawn even without a key";
  // The caret: a vertical line at u + width(left) - 1 in the caption colour.
  const int32_t cx = 104 + width_of("ab") - 1;
  const int32_t t = 102 + (122 - 102 - line_height()) / 2 + 1;
  EXPECT_EQ(read_pixel(cx, t), panel_colour(37, 0));
  EXPECT_EQ(read_pixel(cx, t + line_height()), panel_colour(37, 0));
  // A button is not a field: nothing changes, nothing is drawn.
  const std::vector<uint8_t> drawn(canvas_pixels(), canvas_pixels() + kCanvasBytes);
  EXPECT_EQ(step("ab|cd", "", 14, button), "ab|cd");
  EXPECT_EQ(step("ab|cd", "", 14, 17), "ab|cd");
  EXPECT_EQ(step("ab|cd", "", 14, -1), "ab|cd");
  EXPECT_EQ(std::memcmp(drawn.data(), canvas_pixels(), kCanvasBytes), 0);
}

TEST(FieldEditingModifiers, CtrlOrAltHeldDoesNothingNotEvenARedraw) {
  for (const char* script : {"0 hold lctrl\n", "0 hold ralt\n", "0 hold lshift lctrl\n"}) {
    WidgetSession s(script);
    canvas_clear();
    controls_clear();
    const int32_t f = add_control(100, 100, 300, 124, kStyleField);
    const std::vector<uint8_t> before(canvas_pixels(), canvas_pixels() + kCanvasBytes);
    input_state.key_scancode = 0x2D;
    EXPECT_EQ(text_string(edit_field_step(make_text("ab|cd"), make_text("x"), f)), "ab|cd") << script;
    EXPECT_EQ(std::memcmp(before.data(), canvas_pixels(), kCanvasBytes), 0) << script;
  }
  WidgetSession shift("0 hold lshift\n");
  controls_clear();
  const int32_t f = add_control(100, 100, 300, 124, kStyleField);
  input_state.key_scancode = 0x2D;
  EXPECT_EQ(text_string(edit_field_step(make_text("ab|cd"), make_text("X"), f)), "abX|cd") << "Shift types";
}

// --- wrap_text --------------------------------------------------------------

std::string wrap(const std::string& s) { return text_string(wrap_text(make_text(s))); }

// Wrapping measures with the UI font.
class WrapText : public ::testing::Test {
 protected:
  WidgetSession session;
};

// The lines of a wrapped text, each with its trailing blank.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '|') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

TEST_F(WrapText, EveryWordIsFollowedByOneBlank) {
  EXPECT_EQ(wrap("a b"), "a b ");
  EXPECT_EQ(wrap("Loading data, please wait..."), "Loading data, please wait... ");
  EXPECT_EQ(wrap("a  b"), "a  b ") << "an empty word between two blanks keeps its blank";
  EXPECT_EQ(wrap("one|two"), "one|two ");
}

TEST_F(WrapText, LongTextsBreakBeforeTheFirstWordThatDoesNotFit) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += (i ? " " : "") + std::string("word") + std::to_string(i);
  const std::string wrapped = wrap(text);
  const std::vector<std::string> lines = lines_of(wrapped);
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(width_of(lines[i]), kWrapWidth) << lines[i];
    // The first word of the next line would not have fitted.
    if (i + 1 < lines.size()) {
      const std::string next_word = lines[i + 1].substr(0, lines[i + 1].find(' '));
      EXPECT_GT(width_of(lines[i] + next_word + " "), kWrapWidth) << lines[i];
    }
    joined += lines[i];
  }
  EXPECT_EQ(joined, text + " ");
}

TEST_F(WrapText, LongWordsStandAloneAndBarsOfTheCallerStay) {
  const std::string long_word(90, 'W');  // far wider than 560 pixels
  ASSERT_GT(width_of(long_word), kWrapWidth);
  EXPECT_EQ(wrap(long_word), "|" + long_word + " ") << "even the first word breaks";
  EXPECT_EQ(wrap("short " + long_word + " x"), "short |" + long_word + " |x ");

  // A "|" of the caller ends the line: the words after it count from an
  // empty line, so a line that was nearly full does not push them down.
  ASSERT_GT(width_of("aaaa "), 0);
  std::string first;
  while (width_of(first + "aaaa ") <= 540) first += "aaaa ";
  ASSERT_GT(width_of(first + "end|start "), kWrapWidth);
  const std::string text = first + "end|start " + std::string(20, 'b');
  const std::string wrapped = wrap(text);
  EXPECT_EQ(wrapped.find("||"), std::string::npos);
  EXPECT_EQ(lines_of(wrapped).size(), 2u) << wrapped;
  EXPECT_EQ(wrapped, text + " ");
  // Without the bar the same words do break.
  EXPECT_GE(lines_of(wrap(first + "end start " + std::string(20, 'b'))).size(), 2u);

  // A word holding a "|" restarts the running line empty: the piece after
  // its "|" is not measured, so words that fit 560 pixels by themselves stay
  // on that line (a long symbol after "|" used to push them down), and a
  // first piece that overflows the line before it breaks nothing.
  const std::string symbol = "Error|" + std::string(24, 'L');
  std::string fill;
  while (width_of(fill + "aaaa x ") <= kWrapWidth) fill += "aaaa ";
  ASSERT_GT(width_of(std::string(24, 'L') + " " + fill + "x "), kWrapWidth);
  EXPECT_EQ(wrap(symbol + " " + fill + "x"), symbol + " " + fill + "x ");
  ASSERT_GT(width_of(fill + "WWWWWWWW "), kWrapWidth);
  EXPECT_EQ(wrap(symbol + " " + fill + "WWWWWWWW x"), symbol + " " + fill + "|WWWWWWWW x ");
  EXPECT_EQ(wrap(first + "overflowing|next"), first + "overflowing|next ");
}

TEST_F(WrapText, ResultIsCutAtTheTextCapacity) {
  std::string text;
  while (text.size() < 1010) text += "ab ";
  text.resize(1019);
  const TextValue& r = wrap_text(make_text(text));
  EXPECT_LE(r.len, kTextCapacity);
  EXPECT_GE(r.len, 1019);
}

}  // namespace
