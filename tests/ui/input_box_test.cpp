// The input box driven by scripted input: every editing key, the ways it
// ends (all returning the edited text), caret placement with the mouse, the
// typing limit, and the width grown for long prompt lines.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ui/widget_session.h"

namespace {

using widget_test::last_screen;
using widget_test::WidgetSession;
using widget_test::width_of;

std::string ask(const std::string& script, const std::string& text = "Hello", int32_t width = 400,
                const std::string& prompt = "Please, type the new name") {
  WidgetSession s(script);
  return text_string(input_box(width, text, prompt));
}

TEST(InputBox, EditingKeysAndEveryEndingGiveTheEditedText) {
  struct Case {
    const char* what;
    const char* script;
    const char* answer;
  } cases[] = {
      {"Esc after edits", "6 type  world\n8 key left\n9 key left\n10 key backspace\n12 key esc\n", "Hello wold"},
      {"Enter", "6 type !\n8 key enter\n", "Hello!"},
      {"the right button", "6 type x\n8 mouse 300 100 2\n9 mouse 300 100 0\n", "Hellox"},
      {"no input at all ends as Esc", "", "Hello"},
      {"Home", "6 key home\n7 type >\n9 key enter\n", ">Hello"},
      {"End", "6 key home\n7 key end\n8 type !\n10 key enter\n", "Hello!"},
      {"Delete", "6 key home\n7 key delete\n9 key enter\n", "ello"},
      {"Delete at the end", "6 key delete\n8 key enter\n", "Hello"},
      {"Backspace at the start", "6 key home\n7 key backspace\n9 key enter\n", "Hello"},
      {"Left and Right", "6 key left\n7 key left\n8 key right\n9 type _\n11 key enter\n", "Hell_o"},
      {"Right at the end", "6 key right\n7 type !\n9 key enter\n", "Hello!"},
      {"a bar is typed like any character", "6 type a|b\n9 key enter\n", "Helloa|b"},
      {"the keypad point is typed", "6 key left\n7 key kpperiod\n9 key enter\n", "Hell.o"},
      {"keys without a character", "6 key f1\n7 key up\n8 key enter\n", "Hello"},
      {"Esc in the middle ends it", "6 type ab\n8 key esc\n10 type cd\n12 key enter\n", "Helloab"},
  };
  for (const Case& c : cases) EXPECT_EQ(ask(c.script), c.answer) << c.what;
}

TEST(InputBox, LastScancodeTellsEscFromEnter) {
  struct Case {
    const char* script;
    int32_t scancode;
  } cases[] = {{"6 type ab\n8 key esc\n", 1}, {"6 type ab\n8 key enter\n", 28}};
  for (const Case& c : cases) {
    WidgetSession s(c.script);
    EXPECT_EQ(text_string(input_box(400, "", "Name")), "ab");
    EXPECT_EQ(input_state.key_scancode, c.scancode) << c.script;
  }
  // Widths no screen has are survived.
  for (int32_t width : {INT32_MIN, -5, 0, INT32_MAX}) {
    WidgetSession s("6 type a\n8 key enter\n");
    input_box(width, "x", "Name");
  }
}

TEST(InputBox, MouseMovesTheCaretAndTheCloseBoxEndsIt) {
  // The close box of the 400-pixel box, learnt from one that is left at once.
  int32_t cx = 0, cy = 0;
  {
    WidgetSession s;
    input_box(400, "Hello", "Name");
    EXPECT_TRUE(controls.closable);
    cx = (controls.close_x1 + controls.close_x2) / 2;
    cy = (controls.close_y1 + controls.close_y2) / 2;
  }
  const std::string close = std::to_string(cx) + " " + std::to_string(cy);
  // Window x = (640 - 400) / 2 = 120; text from x + 16.
  const std::string after_hel = std::to_string(136 + width_of("Hel")) + " 250";
  struct Case {
    const char* what;
    std::string script;
    const char* answer;
    int32_t ended_at;
  } cases[] = {
      {"a click before the third letter", "6 mouse " + after_hel + " 1\n7 mouse " + after_hel + " 0\n8 type X\n10 key enter\n",
       "HelXlo", 10},
      {"the close box", "6 type !\n8 mouse " + close + " 1\n10 mouse " + close + " 0\n", "Hello!", 8},
      {"hovering over the close box", "6 mouse " + close + " 0\n9 key enter\n", "Hello", 9},
      {"a click left of the text", "6 mouse 130 250 1\n7 mouse 130 250 0\n8 type X\n10 key enter\n", "HelloX", 10},
  };
  for (const Case& c : cases) {
    WidgetSession s(c.script);
    EXPECT_EQ(text_string(input_box(400, "Hello", "Name")), c.answer) << c.what;
    EXPECT_GE(automation_tic(), c.ended_at) << c.what;
    EXPECT_EQ(input_state.mouse_buttons, 0u) << c.what;
  }
}

TEST(InputBox, TypingAtTheFieldLimitChangesNothing) {
  ASSERT_GT(width_of("W"), 0);
  // Typing is taken while width(left + right) < width - 32 - avg.
  const int32_t limit = 400 - 32 - width_of("Mm0wW") / 5;
  std::string full;
  while (width_of(full) < limit) full += "W";
  EXPECT_EQ(ask("6 type abc\n8 key enter\n", full), full);
  EXPECT_EQ(ask("6 key home\n7 type abc\n9 key enter\n", full), full) << "wherever the caret is";

  // Short of the limit, characters are taken until it is reached. One a
  // tic, as a person types: the box takes one key per pass.
  std::string script;
  for (int tic = 6; tic < 56; ++tic) script += std::to_string(tic) + " type W\n";
  script += "60 key enter\n";
  const std::string typed = ask(script, "");
  EXPECT_GE(width_of(typed), limit);
  EXPECT_LT(width_of(typed.substr(0, typed.size() - 1)), limit);
  // A wider box takes more.
  EXPECT_GT(ask(script, "", 500).size(), typed.size());
}

// The columns the window covers on a row inside it.
void window_span(int32_t& left, int32_t& right) {
  const std::vector<uint8_t>& c = last_screen();
  ASSERT_FALSE(c.empty());
  left = 640;
  right = -1;
  for (int32_t x = 0; x < 640; ++x)
    if (c[240 * 640 + x] != 0) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
}

// A word of "a" and "i" whose width with its trailing blank is exactly w
// (in the font of the running session).
std::string line_of_width(int32_t w) {
  for (int a = 0; a < 80; ++a)
    for (int i = 0; i < 80; ++i) {
      const std::string s = std::string(size_t(a), 'a') + std::string(size_t(i), 'i');
      if (width_of(s + " ") == w) return s;
    }
  ADD_FAILURE() << "no text of width " << w;
  return "";
}

TEST(InputBox, LongPromptLinesWidenTheBox) {
  struct Case {
    const char* what;
    std::string prompt;
    int32_t width;  // asked
    int32_t drawn;  // the window's columns
  };
  std::vector<Case> cases;
  {
    WidgetSession measuring;  // for the many widths line_of_width tries
    cases = {
        {"a short prompt", "Name", 400, 400},
        {"a 500-pixel line", line_of_width(500), 400, 564},
        {"a 500-pixel line in a wider box", line_of_width(500), 520, 520},
        // Lines in order, the last widening wins: 450 gives 514, then 470 is
        // no longer wider.
        {"two long lines", line_of_width(450) + " |" + line_of_width(470), 400, 514},
    };
  }
  for (const Case& c : cases) {
    WidgetSession s;
    input_box(c.width, "", c.prompt);
    int32_t left = 0, right = 0;
    window_span(left, right);
    // The window spans x .. x + width, both rounded down to 4.
    const int32_t x = (640 - c.drawn) / 2;
    EXPECT_EQ(left, x & ~3) << c.what;
    EXPECT_EQ(right, ((x + c.drawn) & ~3) - 1) << c.what;
  }
}

TEST(InputBox, LongPromptPicture) {
  WidgetSession s("6 type 2\n8 key left\n10 key esc\n");
  const std::string answer = text_string(input_box(
      400, "myvisual",
      "Save visual as (blank to exit without saving)|The visual (.v3d) file will be saved to the|"
      "./visuals/myvisual/ folder, where the editor keeps every visual made with the kit's own parts."));
  EXPECT_EQ(answer, "myvisual2");
  widget_test::expect_golden(last_screen().data(), "input_box");
}

}  // namespace
