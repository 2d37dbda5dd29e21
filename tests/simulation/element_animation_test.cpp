// Animation frames: the frame getters and setter and animate with its
// forward and backward cycles, the fraction it keeps and the frames outside
// the cycle it passes through.
#include <gtest/gtest.h>

#include <string>

#include "element_fixture.h"

namespace {

using element_test::Brain;
using element_test::ref;

// The frames lie in consecutive slots, 40 to 45, because frame n is found by counting n - 1 slots
// on from the first.
constexpr int kFirstSlot = 40;
constexpr int kFrames = 6;

// Element 1 shows the first of six frames at the start of each test. Frames are numbered from 1.
class AnimationRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    element_test::clean_world(1);
    for (int k = 0; k < kFrames; ++k) element_test::tag_slot(kFirstSlot + k, "d3e.");
    element_test::element_showing(1, kFirstSlot, kFrames);
  }
  static int32_t frame() { return routines::animation_frame(ref(1), 0, 0, 0, 0); }
  // Writes the picture directly instead of going through animation_frame_set, so the starting
  // frame does not depend on the routine under test.
  static void show(int32_t n) { element_state(1).current_picture = resource_addr(kFirstSlot + n - 1); }
};

// The speed of 128 is half a frame, as 256 makes a whole one. The first call only fills the
// accumulator; the second reaches 256 and steps, yet still returns the frame shown before the
// step.
TEST_F(AnimationRoutines, AnimateInABrainStepsAFrameEveryTwoCallsAndWraps) {
  Brain b(
      "var before\nvar first\nvar second\nvar frame\n"
      "before = animation_frame(element#1)\n"
      "first = animate(element#1, 1, 4, 128)\n"
      "second = animate(element#1, 1, 4, 128)\n"
      "frame = animation_frame(element#1)\n");
  // One row for each run. The frame carries over from run to run, so the rows must stay in this
  // order.
  const struct {
    int32_t before, first, second, frame;
  } runs[] = {{1, 1, 1, 2}, {2, 2, 2, 3}, {3, 3, 3, 4}, {4, 4, 4, 1} /* 5 wraps to 1, giving 4 */, {1, 1, 1, 2}};
  for (const auto& r : runs) {
    b.run();
    EXPECT_EQ(Brain::variable(0), r.before);
    EXPECT_EQ(Brain::variable(1), r.first);
    EXPECT_EQ(Brain::variable(2), r.second);
    EXPECT_EQ(Brain::variable(3), r.frame);
  }
  // Ten calls of 128 make 1280, exactly five frames, so no fraction is left.
  EXPECT_EQ(element_state(1).animation_step, 0);
}

TEST_F(AnimationRoutines, AnimateCases) {
  const struct {
    // For example, from 3 in the cycle 2 to 5, nine frames lead to 12, and taking off the length 4
    // twice gives 4. With 200 in the accumulator a speed of 100 makes 300: one frame, with 44
    // kept.
    int32_t from, accumulator, a, b, s;
    int32_t result, to, accumulator_after;
    const char* what;
  } cases[] = {
      {2, 0, 1, 4, 768, 4, 1, 0, "three frames from 2 pass 4: the result on a wrap is b"},
      {3, 0, 2, 5, 256 * 9, 5, 4, 0, "nine frames from 3 wrap twice in one call"},
      {2, 200, 2, 5, 100, 2, 3, 44, "the accumulator keeps its fraction"},
      {1, 0, 3, 4, 256, 1, 2, 0, "below the forward cycle: no jump into it"},
      {1, 0, 3, 4, 256 * 5, 4, 4, 0, "passing the cycle from below wraps within it"},
      {4, 0, 4, 2, 256, 4, 3, 0, "backward"},
      {2, 0, 4, 2, 256, 2, 4, 0, "below b backward: b - 1 becomes a"},
      {3, 0, 2, 4, -256, 3, 2, 0, "a negative speed exchanges a and b"},
      {6, 0, 4, 2, 256, 6, 5, 0, "above the backward cycle: no jump into it"},
      {3, 0, 0, 4, 256, 0, 3, 0, "a outside 1..last: nothing"},
      {3, 0, 1, 7, 256, 0, 3, 0, "b past the last frame: nothing"},
      {3, 10, 1, 4, 100, 3, 3, 110, "below 256: no step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.from);
    // Set for each case, so that no fraction carries over from the case before.
    element_state(1).animation_step = c.accumulator;
    EXPECT_EQ(routines::animate(ref(1), c.a, c.b, c.s, 0), c.result);
    EXPECT_EQ(frame(), c.to);
    EXPECT_EQ(element_state(1).animation_step, c.accumulator_after);
  }
  // A huge speed is worked out at once, not frame by frame.
  show(1);
  element_state(1).animation_step = 0;
  routines::animate(ref(1), 1, 3, INT32_MAX, 0);
  // INT32_MAX / 256 is 8,388,607 frames, which leaves 1 after division by the cycle length of 3,
  // so frame 2 is shown.
  EXPECT_EQ(frame(), 1 + (INT32_MAX / 256) % 3);
}

TEST_F(AnimationRoutines, FramesAreSetOnlyWithinTheLastFrame) {
  using namespace routines;
  EXPECT_EQ(last_animation_frame(ref(1), 0, 0, 0, 0), kFrames);
  // Numbers on either side of 1 to 6 are ignored, not clamped, so the frame stays at 1.
  for (int32_t n : {0, -1, kFrames + 1, INT32_MIN}) {
    animation_frame_set(ref(1), n, 0, 0, 0);
    EXPECT_EQ(frame(), 1) << n;
  }
  animation_frame_set(ref(1), kFrames, 0, 0, 0);
  EXPECT_EQ(element_state(1).current_picture, resource_addr(kFirstSlot + kFrames - 1));
  EXPECT_EQ(animation_frame(0, 0, 0, 0, 0), 0);
  // A reference 8 past that of an element does not count as that element, so nothing is animated
  // and the result is 0.
  EXPECT_EQ(animate(ref(1) + 8, 1, 2, 256, 0), 0);
}

}  // namespace
