// Splines: straight and curved closed paths through position keys, keys added
// from elements, replaced and removed, coordinates truncated toward zero,
// spline numbers outside the table, and the frames under the main scene.
#include <gtest/gtest.h>

#include <cstring>

#include "core/element_state.h"
#include "platform/rm/rm.h"
#include "simulation/simulation.h"

namespace {

int32_t ref(int element) { return int32_t(element_ref(element)); }

class Spline : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(element_states(), 0, sizeof(ElementState) * kElements);
    live_before = rm_live_objects();
    scene = rm_frame_create(nullptr);
    splines_create(scene);
  }
  void TearDown() override {
    splines_release();
    rm_release(scene);
    EXPECT_EQ(rm_live_objects(), live_before) << "the splines leave nothing behind";
  }
  static void key(int n, int t, int x, int y = 0, int z = 0) { routines::spline_key_set(n, t, x, y, z); }
  static int32_t x_at(int n, int t, int mode) { return routines::spline_pos_x(n, t, mode, 0, 0); }

  RmFrame* scene = nullptr;
  int live_before = 0;
};

TEST_F(Spline, StraightLinesBetweenKeysPlaceTheElement) {
  key(7, 0, 0);
  key(7, 10, 1000, -200, 64);
  ElementState& e = element_state(4);
  e.velocity[0] = 11;
  e.rotation[1] = 22;
  routines::spline(7, 5, ref(4), 1, 0);
  EXPECT_EQ(e.position[0], 500);
  EXPECT_EQ(e.position[1], -100);
  EXPECT_EQ(e.position[2], 32);
  EXPECT_EQ(e.velocity[0], 11) << "velocity is not touched";
  EXPECT_EQ(e.rotation[1], 22) << "rotation is not touched";
  EXPECT_EQ(routines::spline_pos_y(7, 5, 1, 0, 0), -100);
  EXPECT_EQ(routines::spline_pos_z(7, 5, 1, 0, 0), 32);
  // Closed in time: after the last key the path starts again from the first.
  EXPECT_EQ(x_at(7, 15, 1), 500);
  EXPECT_EQ(x_at(7, -2, 1), 800);
  // Truncated toward zero, not rounded down.
  key(8, 0, -1000);
  key(8, 3, 0);
  EXPECT_EQ(x_at(8, 1, 1), -666);
  EXPECT_EQ(x_at(8, 2, 1), -333);
}

TEST_F(Spline, CurvesPassThroughTheirKeysAndBendBetweenThem) {
  const int points[][3] = {{0, 0, 0}, {10000, 2000, 0}, {10000, 0, 10000}, {0, -3000, 10000}};
  for (int k = 0; k < 4; ++k) key(3, 10 * k, points[k][0], points[k][1], points[k][2]);
  for (int mode : {0, 2}) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " key " + std::to_string(k));
      routines::spline(3, 10 * k, ref(1), mode, 0);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(element_state(1).position[i], points[k][i]);
    }
  }
  // Between keys the curve leaves the straight line from key 1 to key 2.
  routines::spline(3, 15, ref(1), 1, 0);
  const int32_t straight_x = element_state(1).position[0];
  const int32_t straight_z = element_state(1).position[2];
  EXPECT_EQ(straight_x, 10000);
  EXPECT_EQ(straight_z, 5000);
  routines::spline(3, 15, ref(1), 0, 0);
  EXPECT_GT(element_state(1).position[0], 10000 + 500) << "the curve bulges outwards";
  EXPECT_NEAR(element_state(1).position[2], 5000, 2000);
  // Another spline is not affected by these keys.
  EXPECT_EQ(x_at(4, 15, 0), 0);
}

TEST_F(Spline, KeysFromElementsReplaceAndRemove) {
  element_state(2).position[0] = 4000;
  element_state(2).position[2] = -8000;
  routines::spline_key_add(0, 20, ref(2), 0, 0);
  key(0, 0, 0);
  EXPECT_EQ(x_at(0, 10, 1), 2000);
  EXPECT_EQ(routines::spline_pos_z(0, 10, 1, 0, 0), -4000);
  // A key at a time already keyed replaces it.
  element_state(2).position[0] = 6000;
  routines::spline_key_add(0, 20, ref(2), 0, 0);
  EXPECT_EQ(x_at(0, 10, 1), 3000);
  key(0, 0, 2000);
  EXPECT_EQ(x_at(0, 10, 1), 4000);
  // Removing a key leaves the other one alone: a single key holds still.
  routines::spline_key_remove(0, 20, 0, 0, 0);
  EXPECT_EQ(x_at(0, 10, 1), 2000);
  EXPECT_EQ(x_at(0, 999, 0), 2000);
  // Removing a time without a key changes nothing.
  routines::spline_key_remove(0, 5, 0, 0, 0);
  EXPECT_EQ(x_at(0, 10, 1), 2000);
}

TEST_F(Spline, WordsBeyondAFloatsReachStayInRange) {
  key(9, 0, INT32_MAX, INT32_MIN, 0);
  key(9, 10, INT32_MAX, INT32_MIN, 0);
  routines::spline(9, 3, ref(0), 1, 0);
  EXPECT_EQ(element_state(0).position[0], INT32_MAX);
  EXPECT_EQ(element_state(0).position[1], INT32_MIN);
}

TEST_F(Spline, NumbersOutsideTheTableAndBadElementsDoNothing) {
  key(0, 0, 100);
  key(0, 10, 100);
  key(49, 0, 300);
  for (int32_t n : {-1, kSplines, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(n);
    element_state(1).position[0] = 55;
    key(n, 0, 999);
    routines::spline_key_add(n, 0, ref(1), 0, 0);
    routines::spline_key_remove(n, 0, 0, 0, 0);
    routines::spline(n, 0, ref(1), 1, 0);
    EXPECT_EQ(element_state(1).position[0], 55);
    EXPECT_EQ(x_at(n, 0, 1), 0);
  }
  EXPECT_EQ(x_at(0, 5, 1), 100);
  EXPECT_EQ(x_at(49, 5, 1), 300);
  for (int32_t bad : {0, ref(1) + 8, -7}) {
    routines::spline_key_add(0, 5, bad, 0, 0);
    routines::spline(0, 5, bad, 1, 0);
  }
  EXPECT_EQ(x_at(0, 5, 1), 100);
  // Fifty frames hang under the main scene; without them nothing happens.
  EXPECT_EQ(rm_frame_child_count(scene), kSplines);
  splines_release();
  EXPECT_EQ(rm_frame_child_count(scene), 0);
  routines::spline(0, 5, ref(1), 1, 0);
  EXPECT_EQ(element_state(1).position[0], 55);
  EXPECT_EQ(x_at(0, 5, 1), 0);
}

}  // namespace
