// The message box driven by scripted input: questions answered with Enter,
// Delete and clicks, their layout, notices that stay on screen with the
// pointer hidden, the closing call, and the engine's message hooks in a
// window and in a headless run with a message log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/user_messages.h"
#include "ui/widget_session.h"

namespace {

using widget_test::last_screen;
using widget_test::WidgetSession;
using widget_test::width_of;

// Looks only at the 8-bit canvas, where index 0 is blank. What the display shows is checked
// separately by front_blank, as the two can differ until the canvas is presented.
bool canvas_blank() {
  const uint8_t* c = canvas_pixels();
  return std::all_of(c, c + kCanvasBytes, [](uint8_t b) { return b == 0; });
}

// Scans the 640 x 480 front buffer and stops at the first pixel that is not 0. The loops end
// through their conditions instead of a return, so the unlock below is reached whatever is found.
bool front_blank() {
  int32_t pitch = 0;
  const uint16_t* p = display_lock(DisplayBuffer::front, pitch);
  bool blank = true;
  // The pitch counts 16-bit pixels here, not bytes, since it steps a uint16_t pointer.
  for (int y = 0; y < 480 && blank; ++y)
    for (int x = 0; x < 640 && blank; ++x) blank = p[y * pitch + x] == 0;
  display_unlock(DisplayBuffer::front);
  return blank;
}

// Copies the pixel out before the unlock, as the pointer belongs to the lock. The position is not
// checked, so x and y must lie on the screen.
uint16_t front_at(int x, int y) {
  int32_t pitch = 0;
  const uint16_t* p = display_lock(DisplayBuffer::front, pitch);
  const uint16_t v = p[y * pitch + x];
  display_unlock(DisplayBuffer::front);
  return v;
}

// Gives "x y" as the mouse lines of a script expect it, so a test can put it between the tic and
// the button number.
std::string centre_of(const ControlRect& r) {
  return std::to_string((r.x1 + r.x2) / 2) + " " + std::to_string((r.y1 + r.y2) / 2);
}

// The window is sized from its text, so button places learnt with this question hold only for
// boxes that ask it again with the same captions.
constexpr const char* kQuestion = "Save the current project?";

// The two buttons of the question, learnt from a box answered with Enter.
void question_buttons(ControlRect& first, ControlRect& second) {
  // The slots are read after the box has returned: closing it leaves the rectangles in controls.
  WidgetSession s("6 key enter\n");
  EXPECT_EQ(message_box(kQuestion, "YES", "NO"), 1);
  first = controls.slots[0];
  second = controls.slots[1];
}

TEST(Question, KeysAnswerEnterOneDeleteTwoAndEscNothing) {
  struct Case {
    const char* what;
    const char* script;
    int32_t answer;
    // The clock must have reached this tic when the box returns. In the Esc case Delete comes at
    // 9, so a box that ended at Esc on tic 6 would fail. With no input, 0 makes the check pass at
    // any time.
    int32_t decided_at;  // the tic of the deciding key
  } cases[] = {
      {"Enter", "6 key enter\n", 1, 6},
      {"keypad Enter", "6 key kpenter\n", 1, 6},
      {"Delete", "6 key delete\n", 2, 6},
      {"Esc does nothing", "6 key esc\n9 key delete\n", 2, 9},
      {"letters do nothing", "6 type yn\n9 key enter\n", 1, 9},
      {"no input at all: the first button", "", 1, 0},
  };
  for (const Case& c : cases) {
    WidgetSession s(c.script);
    EXPECT_EQ(message_box(kQuestion, "YES", "NO"), c.answer) << c.what;
    EXPECT_GE(automation_tic(), c.decided_at) << c.what;
    EXPECT_TRUE(canvas_blank()) << c.what;
    EXPECT_TRUE(front_blank()) << c.what;
    // Without this, the two blank checks above would also pass for a box that never drew anything.
    EXPECT_FALSE(last_screen().empty()) << c.what << ": the box was shown";
  }
}

// The places come from a first session, and each case then runs in a session of its own with the
// same question. Where a click must be ignored, a later key gives the answer, and its tic shows
// that the click did not end the box.
TEST(Question, ClicksOnAButtonAnswerAndElsewhereDoNot) {
  ControlRect yes{}, no{};
  question_buttons(yes, no);
  const std::string on_yes = centre_of(yes), on_no = centre_of(no);
  // Empty window area: between the buttons, and on the text.
  const std::string between = std::to_string((yes.x2 + no.x1) / 2) + " " + std::to_string(yes.y1 + 5);
  // 320 is the middle column of the 640-pixel screen, and 30 pixels above the buttons lies in the
  // text area.
  const std::string on_text = "320 " + std::to_string(yes.y1 - 30);
  struct Case {
    const char* what;
    std::string script;
    int32_t answer;
    int32_t decided_at;
  } cases[] = {
      {"the second button", "6 mouse " + on_no + " 1\n8 mouse " + on_no + " 0\n", 2, 6},
      {"the first button", "6 mouse " + on_yes + " 1\n8 mouse " + on_yes + " 0\n", 1, 6},
      {"the right button on the second", "6 mouse " + on_no + " 2\n8 mouse " + on_no + " 0\n", 2, 6},
      {"between the buttons", "6 mouse " + between + " 1\n7 mouse " + between + " 0\n10 key delete\n", 2, 10},
      {"on the text", "6 mouse " + on_text + " 1\n7 mouse " + on_text + " 0\n10 key enter\n", 1, 10},
      {"over a button without pressing", "6 mouse " + on_no + " 0\n10 key enter\n", 1, 10},
      {"a press held from before the box", "0 mouse " + on_no + " 1\n5 mouse " + on_no + " 0\n9 key enter\n", 1, 9},
  };
  for (const Case& c : cases) {
    WidgetSession s(c.script);
    EXPECT_EQ(message_box(kQuestion, "YES", "NO"), c.answer) << c.what;
    EXPECT_GE(automation_tic(), c.decided_at) << c.what;
    EXPECT_EQ(input_state.mouse_buttons, 0u) << c.what << ": the box waits for the release before it returns";
  }
}

TEST(Question, ButtonsAndWindowAreSizedFromTheTextAndCaptions) {
  WidgetSession s("6 key enter\n");
  const char* text = "Using the name 'car' you will overwrite an existing brain";
  ASSERT_EQ(message_box(text, " CONTINUE ", " ABORT "), 1);
  // Rounds up to the next multiple of 4, and always by at least 1: a width of 50 gives 52, and 48
  // gives 52 as well.
  const int32_t bw1 = (width_of(" CONTINUE ") & ~3) + 4, bw2 = (width_of(" ABORT ") & ~3) + 4;
  const int32_t m = line_height() + 6;
  int32_t inner = (width_of(std::string(text) + " ") & ~3) + 4;
  // The body runs at least once, so even a long text gains 4 pixels. A short one grows until it
  // passes the limit: with bw1 + bw2 + 64 = 224, an inner width of 224 still becomes 228.
  do inner += 4;
  while (inner <= bw1 + bw2 + 64);
  const int32_t w = inner + 32, h = m * 5;
  // Centres the window on even coordinates: a height of 110 leaves 370, and 370 / 4 * 2 is 184
  // where plain halving gives 185.
  const int32_t x = ((640 - w) / 4) * 2, y = ((480 - h) / 4) * 2;
  const int32_t r = y + m * 3;
  const ControlRect& a = controls.slots[0];
  const ControlRect& b = controls.slots[1];
  EXPECT_EQ(a.x1, x + 12);
  EXPECT_EQ(a.x2, x + bw1 + 24);
  EXPECT_EQ(b.x1, x + w - bw2 - 28);
  EXPECT_EQ(b.x2, x + w - 16);
  EXPECT_EQ(a.y1, r);
  EXPECT_EQ(a.y2, r + m);
  EXPECT_EQ(b.y1, r);
  // A free third slot shows that the box registered its two buttons and nothing more.
  EXPECT_EQ(controls.slots[2].x1, kFreeSlot);
  // The window: draw_window(x, y - 16, x + w, y + h), not closable.
  EXPECT_EQ(controls.close_x1, ((x + w) & ~3) - 4 - 18);
  EXPECT_EQ(controls.close_y1, ((y - 16) & ~3) + 6);
  // The close box has coordinates even on a window that cannot be closed, so this flag has to be
  // checked apart from them.
  EXPECT_FALSE(controls.closable);

  // A short text still leaves 64 pixels beside the two buttons.
  WidgetSession t("6 key enter\n");
  ASSERT_EQ(message_box("?", "YES", "NO"), 1);
  // With so short a text w is bw1 + bw2 + 100, so by the formulas above the gap is (bw1 + 72) -
  // (bw1 + 24) = 48 pixels.
  EXPECT_GT(controls.slots[1].x1 - controls.slots[0].x2, 20);
}

TEST(Question, TwoLinePicture) {
  WidgetSession s("6 key delete\n");
  EXPECT_EQ(message_box("WARNING! An animation named 'walk.pcx' already exists!|Do you want to overwrite it?", " NO ",
                        " YES "),
            2);
  ASSERT_FALSE(last_screen().empty());
  // The picture comes from the last screen presented, because the canvas is already cleared when a
  // question returns.
  widget_test::expect_golden(last_screen().data(), "question");
}

// Brain compiler errors: the element's name, the brain line with its number
// and the message, each after a "|" inside a word. The words after such a
// word count from an empty line, so a long symbol name right after the "|"
// and a long brain line keep the lines the texts give.
TEST(ErrorBox, CompilerErrorPictures) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"error_long_symbol",
       "'Player car' brain ERROR!|steering_wheel_angle_in_degrees_for_the_front_axle = joy1_x(-450, 450) "
       "+ steering_trim (14)|Unknown symbol 'steering_wheel_angle_in_degrees_for_the_front_axle'!"},
      {"error_long_line",
       "'Race director' brain ERROR!|if global(10) = 1 and distance(element, element#3) < 12mt and "
       "speed(element#3) > 1000 and race_lap(element#3) >= laps then (27)|Unknown function/instruction "
       "'then'!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetSession s("6 key enter\n");
    EXPECT_EQ(message_box(c.text, " OK ", " OK "), 1);  // as the compiler's one-button box
    ASSERT_FALSE(last_screen().empty());
    widget_test::expect_golden(last_screen().data(), c.name);
  }
}

TEST(Notice, ReturnsAtOnceAndHidesThePointerUntilClosed) {
  // Enter comes only at tic 30, so a notice that waited for a key would break the limit of two
  // tics below.
  WidgetSession s("30 key enter\n");
  const int32_t tic = automation_tic();
  // Two empty captions make the box a notice: it returns 0 and leaves its window up.
  EXPECT_EQ(message_box("Compilation in progress...", "", ""), 0);
  EXPECT_LE(automation_tic(), tic + 2) << "no waiting for input";
  EXPECT_TRUE(ui_state.pointer_hidden);
  EXPECT_FALSE(canvas_blank()) << "the notice stays on the canvas";
  EXPECT_TRUE(key_ring_empty());

  // Work going on presents the canvas: the pointer stays away.
  input_state.mouse_x = 320;
  input_state.mouse_y = 240;
  // One pixel right of and below the pointer position, where a visible pointer would cover the
  // canvas. The front must show this index translated by the pixel table, so nothing was drawn
  // over it.
  const uint8_t under = canvas_pixels()[241 * 640 + 321];
  canvas_present();
  EXPECT_EQ(front_at(321, 241), global_pixel_table()[under]);

  // The closing call: the flag, the canvas and the screen are cleared.
  EXPECT_EQ(message_box("", "", ""), 0);
  EXPECT_FALSE(ui_state.pointer_hidden);
  EXPECT_TRUE(canvas_blank());
  EXPECT_TRUE(front_blank());
  canvas_present();
  // The canvas is blank by now, so a pixel other than 0 here can only come from the pointer.
  EXPECT_NE(front_at(321, 241), 0) << "the pointer is drawn again";
}

TEST(Notice, PicturesWithAndWithoutBars) {
  {
    WidgetSession s;
    message_box("Loading data, please wait...", "", "");
    // A notice stays on the canvas after the call, so the picture is taken from there and before
    // the closing call wipes it.
    widget_test::expect_golden(canvas_pixels(), "notice_one_line");
    message_box("", "", "");
  }
  {
    WidgetSession s;
    message_box("Press any key to show the scancode||", "", "");
    widget_test::expect_golden(canvas_pixels(), "notice_bars");
    message_box("", "", "");
  }
  {
    // Lines wider than the screen are drawn partly off the window, never
    // outside the canvas.
    WidgetSession s;
    message_box(std::string(120, 'W') + "|" + std::string(200, 'M'), "", "");
    EXPECT_TRUE(ui_state.pointer_hidden);
    // Opened over the notice before it without a closing call between them; the single call below
    // closes up.
    message_box(std::string(300, 'W'), "", "");
    message_box("", "", "");
  }
}

// --- the engine's message hooks ----------------------------------------------

TEST(MessageHooks, EngineBoxesBecomeWidgetQuestionsAndNotices) {
  WidgetSession s("6 key enter\n40 key delete\n");
  set_message_box_hook(widget_message_hook);
  set_status_notice_hook(widget_notice_hook);
  // A single caption stands on both buttons.
  EXPECT_EQ(user_message("'car' brain ERROR!|Unknown word: spedd", " OK "), 1);
  // Each button is its caption's rounded width plus 12, so equal widths mean that the one caption
  // was used twice.
  EXPECT_EQ(controls.slots[0].x2 - controls.slots[0].x1, controls.slots[1].x2 - controls.slots[1].x1);
  // The bar separates the captions, and Delete at tic 40 picks the second.
  EXPECT_EQ(user_message("Continue?", "CONTINUE|ABORT"), 2);

  status_notice("Loading data, please wait...");
  EXPECT_TRUE(ui_state.pointer_hidden);
  EXPECT_FALSE(canvas_blank());
  status_notice_close();
  EXPECT_FALSE(ui_state.pointer_hidden);
  EXPECT_TRUE(canvas_blank());
}

TEST(MessageHooks, HeadlessBoxesAreLoggedAndAnsweredByTheScript) {
  HostIni ini;
  ini.messages = test_support::temp_folder() + "messages.txt";
  // The answer line serves the first question. Enter is put at tic 200 so that the limit of 20
  // below shows that no key was waited for.
  WidgetSession s("answer 2\n200 key enter\n", ini);
  widgets_install_hooks();
  EXPECT_EQ(message_box("Overwrite?", " CONTINUE ", " ABORT "), 2);
  EXPECT_LT(automation_tic(), 20) << "answered without waiting for keys";
  EXPECT_FALSE(last_screen().empty()) << "the question was drawn";
  EXPECT_EQ(message_box("Done", " OK ", " OK "), 1) << "the script has no more answers: the first button";
  EXPECT_EQ(user_message("'car' brain ERROR!|x", " OK "), 1);
  message_box("Compilation in progress...", "", "");
  EXPECT_TRUE(ui_state.pointer_hidden);
  message_box("", "", "");
  status_notice("Loading data, please wait...");
  status_notice_close();
  // The log is read only after the run has been finished.
  automation_finish();
  // The whole log is compared, so the order of entries and the CRLF line ends count too. A single
  // caption is logged alone, two are joined by a bar, and a notice leaves the same lines whether
  // it came from message_box or status_notice.
  EXPECT_EQ(test_support::read_file(ini.messages),
            "message: Overwrite?\r\nbuttons:  CONTINUE | ABORT \r\nanswer: 2\r\n"
            "message: Done\r\nbuttons:  OK | OK \r\nanswer: 1\r\n"
            "message: 'car' brain ERROR!|x\r\nbuttons:  OK \r\nanswer: 1\r\n"
            "notice: Compilation in progress...\r\nnotice closed\r\n"
            "notice: Loading data, please wait...\r\nnotice closed\r\n");
}

// Puts the widget hooks in by hand on top of the installed ones. If a widget box passed its
// message back to the hook that opened it, the two would call each other without end. With an
// empty script the question ends with the first button.
TEST(MessageHooks, WidgetHooksUnderAnAutomatedRunDoNotCallThemselves) {
  WidgetSession s;
  widgets_install_hooks();
  set_message_box_hook(widget_message_hook);
  set_status_notice_hook(widget_notice_hook);
  EXPECT_EQ(user_message("Continue?", "CONTINUE|ABORT"), 1);
  status_notice("Loading data, please wait...");
  EXPECT_TRUE(ui_state.pointer_hidden);
  status_notice_close();
  EXPECT_FALSE(ui_state.pointer_hidden);
}

TEST(MessageHooks, InputBoxAndMenuAreLoggedToo) {
  HostIni ini;
  ini.messages = test_support::temp_folder() + "messages.txt";
  // One script serves both widgets in turn: the text and Enter end the input box by tic 8, and F3
  // at tic 20 is left for the menu.
  WidgetSession s("6 type car2\n8 key enter\n20 key f3\n", ini);
  widgets_install_hooks();
  EXPECT_EQ(text_string(input_box(400, "", "Save recorded track as")), "car2");
  EXPECT_EQ(option_menu("Rename Animation|Rename .PCX List To Animation"), 3);
  automation_finish();
  EXPECT_EQ(test_support::read_file(ini.messages),
            "input: Save recorded track as\r\nanswer: car2\r\n"
            "menu: Rename Animation|Rename .PCX List To Animation\r\nanswer: 3\r\n");
}

}  // namespace
