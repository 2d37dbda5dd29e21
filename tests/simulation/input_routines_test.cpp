// The keyboard, mouse and joystick instructions in brains, with input from
// the headless host's script: every pump is one tic of the script.
#include <gtest/gtest.h>

#include <string>

#include "core/headless_session.h"
#include "element_fixture.h"

namespace {

using element_test::Brain;

// One tic of input as the run loop reads it, then the brain.
void step(Brain& b) {
  // The pump must come first, because it brings in the tic's script lines. The polls then read
  // both joysticks, so the brain sees this tic's input and not the last one's.
  pump_messages();
  joystick_poll(1);
  joystick_poll(2);
  b.run();
}

class InputRoutines : public ::testing::Test {
 protected:
  void SetUp() override { element_test::clean_world(0); }
};

TEST_F(InputRoutines, JoystickAxesMapToTheRangeHatsGiveAnglesAndButtonsAreRotated) {
  // The first number of a line is its tic, and a state lasts until another line changes it. The
  // buttons of tic 1 are therefore still down in tics 2 and 3, and the hats of tic 2 last into tic
  // 3.
  HeadlessSession s(
      "1 joy 1 1000 1000 0 5 6 7\n"
      "1 hat 1 -1 -1 -1 -1\n"
      "1 buttons 1 0x80000003\n"
      "2 joy 1 -1000 -1000 -1000 5 6 7\n"
      "2 hat 1 9000 18000 0 27000\n"
      "3 joy 1 0 0 0 5 6 7\n");
  ASSERT_TRUE(s.started) << s.error;
  // Raw 1000 gives the first bound and raw -1000 the second, so joy1_x(-100, 100) yields -100 at
  // raw 1000. Swapping the bounds reverses the axis.
  Brain b(
      "var x\nvar y_reversed\nvar z\nvar d1\nvar d2\nvar d3\nvar d4\nvar xr\nvar zr\nvar buttons\nvar button0\n"
      "var absent_x\nvar absent_hat\nvar absent_b\n"
      "x = joy1_x(-100, 100)\n"
      "y_reversed = joy1_y(100, -100)\n"
      "z = joy1_z(0, 1000)\n"
      "d1 = joy1_dir1()\nd2 = joy1_dir2()\nd3 = joy1_dir3()\nd4 = joy1_dir4()\n"
      "xr = joy1_xr()\nzr = joy1_zr()\n"
      "buttons = joy1_b(-1)\n"
      "button0 = joy_b(16)\n"
      "absent_x = joy2_x(0, 1000)\n"
      "absent_hat = joy2_dir3()\n"
      "absent_b = joy2_b(-1)\n");
  // Hat angles come in hundredths of a degree and are turned into 512 units per degree: 9000
  // becomes 90 x 512 = 46080. A centred hat stays -1, which keeps it apart from the angle 0.
  const struct {
    int32_t x, y_reversed, z, hats[4];
  } tics[] = {
      {-100, 100, 500, {-1, -1, -1, -1}},         // raw 1000, 1000, 0; every hat centred
      {100, -100, 1000, {46080, 92160, 0, 138240}},  // raw -1000
      {0, 0, 500, {46080, 92160, 0, 138240}},        // raw 0: the middle
  };
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE("tic " + std::to_string(t + 1));
    step(b);
    EXPECT_EQ(Brain::variable(0), tics[t].x);
    EXPECT_EQ(Brain::variable(1), tics[t].y_reversed);
    EXPECT_EQ(Brain::variable(2), tics[t].z);
    for (int h = 0; h < 4; ++h) EXPECT_EQ(Brain::variable(3 + h), tics[t].hats[h]) << "hat " << h + 1;
    EXPECT_EQ(Brain::variable(7), 5) << "raw rotation axes";
    EXPECT_EQ(Brain::variable(8), 7);
    // The button word is rotated left by 4 bits, so 0x80000003 becomes 0x38. Button 0 is then bit
    // 4, which is why joy_b(16) tests it.
    EXPECT_EQ(Brain::variable(9), 0x38) << "buttons 0, 1 and 31 become bits 4, 5 and 3";
    EXPECT_EQ(Brain::variable(10), 16);
    // Joystick 2 is absent: all zero, so the middle of the range and hats of 0.
    EXPECT_EQ(Brain::variable(11), 500);
    EXPECT_EQ(Brain::variable(12), 0);
    EXPECT_EQ(Brain::variable(13), 0);
  }
}

TEST_F(InputRoutines, KeyboardTestsTheKeyOfASetOneScancode) {
  // A hold line replaces the whole set of held keys: Up and Shift are released in tic 2 without
  // being named, and an empty hold releases everything.
  HeadlessSession s(
      "1 hold up rshift\n"
      "2 hold kp8 a rctrl kpenter\n"
      "3 hold\n");
  ASSERT_TRUE(s.started) << s.error;
  // The last code, 328, is 256 + 72. Its low byte is the code of Up, so in tic 1, with Up held, it
  // would read as pressed if only the low byte were used.
  Brain b(
      "var up\nvar lshift\nvar rshift\nvar a\nvar ctrl\nvar enter\nvar keypad5\nvar none\n"
      "up = keyboard(72)\n"        // 0x48
      "lshift = keyboard(42)\n"    // 0x2A
      "rshift = keyboard(54)\n"    // 0x36
      "a = keyboard(30)\n"         // 0x1E
      "ctrl = keyboard(29)\n"      // 0x1D
      "enter = keyboard(28)\n"     // 0x1C
      "keypad5 = keyboard(76)\n"   // 0x4C
      "none = keyboard(328)\n");   // 0x148 is no set-1 scancode
  const struct {
    int32_t up, lshift, rshift, a, ctrl, enter;
    const char* what;
  } tics[] = {
      {-1, -1, -1, 0, 0, 0, "the arrow key; either Shift for both Shift scancodes"},
      {0, 0, 0, -1, -1, -1, "keypad 8 is another key than Up; right Ctrl and keypad Enter count"},
      {0, 0, 0, 0, 0, 0, "nothing held"},
  };
  for (const auto& t : tics) {
    SCOPED_TRACE(t.what);
    step(b);
    EXPECT_EQ(Brain::variable(0), t.up);
    EXPECT_EQ(Brain::variable(1), t.lshift);
    EXPECT_EQ(Brain::variable(2), t.rshift);
    EXPECT_EQ(Brain::variable(3), t.a);
    EXPECT_EQ(Brain::variable(4), t.ctrl);
    EXPECT_EQ(Brain::variable(5), t.enter);
    EXPECT_EQ(Brain::variable(6), 0);
    EXPECT_EQ(Brain::variable(7), 0);
  }
}

TEST_F(InputRoutines, MouseAndAnyInput) {
  // The pointer stays where tic 2 put it, since no later line moves it. In tic 3 the empty hold
  // and the joystick button arrive together, so any_input can only be reporting the button.
  HeadlessSession s(
      "1 mouse 100 50 2\n"
      "2 mouse 700 500 0\n"
      "2 hold lshift\n"
      "3 hold\n"
      "3 buttons 2 0x4\n"
      "4 buttons 2 0\n");
  ASSERT_TRUE(s.started) << s.error;
  // The pointer is switched on and off again in every run before the reads, so position and click
  // must not depend on its being shown.
  Brain b(
      "var x\nvar y\nvar click\nvar any\n"
      "mouse_on()\nmouse_off()\n"
      "x = mouse_x()\ny = mouse_y()\nclick = mouse_click()\nany = any_input()\n");
  const struct {
    int32_t x, y, click, any;
    const char* what;
  } tics[] = {
      {100, 50, 2, -1, "the right button"},
      {639, 479, 0, 0, "clamped to the display mode; Shift is no held key"},
      {639, 479, 0, -1, "a joystick 2 button"},
      {639, 479, 0, 0, "nothing"},
  };
  for (const auto& t : tics) {
    SCOPED_TRACE(t.what);
    step(b);
    EXPECT_EQ(Brain::variable(0), t.x);
    EXPECT_EQ(Brain::variable(1), t.y);
    EXPECT_EQ(Brain::variable(2), t.click);
    EXPECT_EQ(Brain::variable(3), t.any);
  }
  // The script has no lines left for this pump, so nothing moves the pointer again and input_state
  // must hold the position set here.
  routines::mouse_set(30, 40, 0, 0, 0);
  pump_messages();
  EXPECT_EQ(input_state.mouse_x, 30);
  EXPECT_EQ(input_state.mouse_y, 40);
}

}  // namespace
