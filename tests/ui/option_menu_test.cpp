// The option menu driven by scripted input: function keys, Esc, clicks on a
// choice and on the close box, and its picture.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "ui/widget_session.h"

namespace {

using widget_test::last_screen;
using widget_test::WidgetSession;

// The bars separate three choices, and the menu answers with a choice's number counted from 1, so
// F2 or a click on the second line would both give 2.
constexpr const char* kChoices = "ADD NEW PART|DELETE CURRENT PART|CANCEL";

// Runs in two stages because the click scripts need coordinates: a first menu is opened only to
// read its layout, and the table of cases then builds its mouse positions from those numbers.
TEST(OptionMenu, FunctionKeysEscAndClicks) {
  // The layout, learnt from a menu left with Esc.
  ControlRect third{};
  int32_t cx = 0, cy = 0;
  {
    WidgetSession s("6 key esc\n");
    EXPECT_EQ(option_menu(kChoices), 0);
    // Control slots count from 0 and the text list from 1, so the third choice is slot 2 while
    // list entry 2 is the second choice. Three choices fill slots 0 to 2 and leave slot 3 free.
    third = controls.slots[2];
    EXPECT_EQ(controls.slots[3].x1, kFreeSlot);
    EXPECT_EQ(text_string(text_values.list_array[2]), "DELETE CURRENT PART");
    cx = (controls.close_x1 + controls.close_x2) / 2;
    cy = (controls.close_y1 + controls.close_y2) / 2;
  }
  const std::string on_third = std::to_string((third.x1 + third.x2) / 2) + " " + std::to_string(third.y1 + 3);
  const std::string close = std::to_string(cx) + " " + std::to_string(cy);
  // In a mouse script the last number holds the button bits: 1 left, 2 right, 3 both, 0 released.
  // decided_at is the earliest tic at which the answer may come.
  struct Case {
    const char* what;
    std::string script;
    int32_t answer;
    int32_t decided_at;
  } cases[] = {
      {"F2", "6 key f2\n", 2, 6},
      {"Esc", "6 key esc\n", 0, 6},
      {"F5, beyond the choices", "6 key f5\n", 5, 6},
      {"F1", "6 key f1\n", 1, 6},
      {"F10", "6 key f10\n", 10, 6},
      {"F11", "6 key f11\n", 14, 6},
      {"F12", "6 key f12\n", 15, 6},
      {"letters do nothing", "6 type abc\n9 key f3\n", 3, 9},
      {"a click on the third choice", "6 mouse " + on_third + " 1\n8 mouse " + on_third + " 0\n", 3, 6},
      {"the right button does not choose", "6 mouse " + on_third + " 2\n7 mouse " + on_third + " 0\n9 key esc\n", 0, 9},
      {"both buttons do not choose", "6 mouse " + on_third + " 3\n7 mouse " + on_third + " 0\n9 key esc\n", 0, 9},
      {"a click on empty window area", "6 mouse 320 " + std::to_string(third.y2 + 3) + " 1\n7 mouse 320 " +
                                           std::to_string(third.y2 + 3) + " 0\n9 key f1\n", 1, 9},
      {"a click on the close box", "6 mouse " + close + " 1\n8 mouse " + close + " 0\n", INT_MIN, 6},
      {"no input at all ends as Esc", "", 0, 0},
  };
  for (const Case& c : cases) {
    WidgetSession s(c.script);
    EXPECT_EQ(option_menu(kChoices), c.answer) << c.what;
    // Catches a menu that ends too soon: in the right-button case only the Esc at tic 9 may close
    // it, not the press at tic 6.
    EXPECT_GE(automation_tic(), c.decided_at) << c.what;
    // A click is pressed at tic 6 and released at tic 8; the menu has to see the release before it
    // returns, or the button would still be down for whatever runs next.
    EXPECT_EQ(input_state.mouse_buttons, 0u) << c.what;
  }
}

TEST(OptionMenu, Picture) {
  WidgetSession s("6 key f1\n");
  EXPECT_EQ(option_menu("Set clipping distance & closeness factor|Set fog distance (visibility)|Set fog color|"
                        "Set 3D background image|Set 3D Background hood"),
            1);
  widget_test::expect_golden(last_screen().data(), "option_menu");
}

TEST(OptionMenu, MoreChoicesThanControlSlotsStayInsideTheTable) {
  std::string many;
  for (int i = 1; i <= 70; ++i) many += (i > 1 ? "|" : "") + std::string("choice ") + std::to_string(i);
  WidgetSession s("6 key f3\n");
  EXPECT_EQ(option_menu(many), 3);
  // The text list keeps all 70 lines even though the control table has fewer slots, so the two
  // limits are checked apart.
  EXPECT_EQ(text_string(text_values.list_array[70]), "choice 70");
  EXPECT_TRUE(controls.closable) << "the window's buttons are intact";
}

}  // namespace
