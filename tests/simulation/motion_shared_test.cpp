// The shared turns of the motion instructions: turn_vector over sinusbig.bin,
// to_world and to_local in the scene's order, and the element-free measures.
#include "motion_test_fixture.h"

namespace {

using namespace motion_test;
using motion::MotionVector;

using MotionShared = MotionTest;

TEST_F(MotionShared, TurnVectorUsesEighthDegreeSteps) {
  // Table values: S[360] = S[1080] = 23170 (45 degrees), S[720] = 32768,
  // S[1440] = 0, S[2879] = -71 and S[3599] = 32768 (359.875 degrees).
  const struct {
    int32_t angle, a, b, want_a, want_b;
    const char* what;
  } cases[] = {
      {0, 1000, -7, 1000, -7, "no turn"},
      {63, 1000, -7, 1000, -7, "below one step the pair is unchanged"},
      {184320, 1000, -7, 1000, -7, "a full turn normalises to 0"},
      {46080, 1000, 2000, -2000, 1000, "a quarter turn: (a, b) -> (-b, a)"},
      {92160, 1000, 2000, -1000, -2000, "half a turn"},
      {-46080, 1000, 2000, 2000, -1000, "a negative angle turns back"},
      {23040, 1000, 0, 707, 707, "45 degrees: 23170 x 1000 >> 15"},
      {23040, 0, 1000, -707, 707, "45 degrees on b"},
      {-1, 1000, 0, 1000, -3, "-1 is 184,319: step 2879, -71 x 1000 >> 15 floors to -3"},
      {23040 + 63, 1000, 0, 707, 707, "the angle is cut to its step"},
  };
  for (const auto& c : cases) {
    const motion::MotionPair p = motion::turn_vector(c.angle, c.a, c.b);
    EXPECT_EQ(p.a, c.want_a) << c.what;
    EXPECT_EQ(p.b, c.want_b) << c.what;
  }
  // Products are 64-bit: the largest words turn without overflowing.
  const motion::MotionPair big = motion::turn_vector(46080, INT32_MAX, INT32_MIN);
  EXPECT_EQ(big.a, INT32_MIN) << "-b of INT32_MIN keeps the low 32 bits";
  EXPECT_EQ(big.b, INT32_MAX);
}

TEST_F(MotionShared, ToWorldTurnsAboutXThenZThenY) {
  // Quarter turns are exact, so each order gives its own result:
  // about x (y, z) -> (-z, y): (1000, -3000, 2000); about z (x, y) -> (-y, x):
  // (3000, 1000, 2000); about y (x, z) -> (-z, x): (-2000, 1000, 3000).
  const int32_t rotation[3] = {46080, 46080, 46080};
  const MotionVector w = motion::rotate_to_world(rotation, {1000, 2000, 3000});
  EXPECT_EQ(w.x, -2000);
  EXPECT_EQ(w.y, 1000);
  EXPECT_EQ(w.z, 3000);
  const MotionVector l = motion::rotate_to_local(rotation, w);
  EXPECT_EQ(l.x, 1000);
  EXPECT_EQ(l.y, 2000);
  EXPECT_EQ(l.z, 3000);

  // A heading of 90 degrees faces -x; a pitch of 90 degrees faces down.
  const int32_t heading[3] = {0, 46080, 0}, pitch[3] = {46080, 0, 0};
  const MotionVector h = motion::rotate_to_world(heading, {0, 0, 512});
  const MotionVector p = motion::rotate_to_world(pitch, {0, 0, 512});
  EXPECT_EQ(h.x, -512);
  EXPECT_EQ(h.z, 0);
  EXPECT_EQ(p.y, -512);
  EXPECT_EQ(p.z, 0);
}

TEST_F(MotionShared, ToLocalUndoesToWorldWithinTheTableSteps) {
  // Angles on whole 1/8-degree steps turn back onto the same steps (a step
  // cut from a negated angle rounds the other way otherwise).
  ElementState& s = rec(0);
  const int32_t rotations[][3] = {{1024, 20032, 30016}, {-5120, 184320 + 768, 92160}, {INT32_MIN, 64 * 1001, -64 * 3}};
  for (const auto& r : rotations) {
    set3(s.rotation, r[0], r[1], r[2]);
    const MotionVector w = motion::to_world(s, {100000, -200000, 300000});
    const MotionVector back = motion::to_local(s, w);
    // Six turns, each off by the table's rounding (1/65,536 of the length)
    // and one unit per product.
    EXPECT_NEAR(back.x, 100000, 40) << r[0] << " " << r[1] << " " << r[2];
    EXPECT_NEAR(back.y, -200000, 40);
    EXPECT_NEAR(back.z, 300000, 40);
    // A turn keeps the length.
    const double len = std::sqrt(double(w.x) * w.x + double(w.y) * w.y + double(w.z) * w.z);
    EXPECT_NEAR(len, std::sqrt(1.4e11), 20);
  }
}

TEST_F(MotionShared, PitchTowardsPoints) {
  ElementState& s = rec(0);
  set3(s.position, 0, 0, 0);
  const struct {
    int32_t x, y, z, want;
    const char* what;
  } cases[] = {
      {0, 512000, 512000, -23040, "one metre up and one ahead: tangent x 1024 = 1024 is step 360, negated"},
      {0, -512000, 512000, 23040, "below gives a positive x rotation"},
      {0, 512000, 0, -46080, "straight above"},
      {0, -512000, 0, 46080, "straight below"},
      {0, 0, 0, 46080, "the same place counts as not below"},
      {512000, 511, 0, 0, "less than 512 units up is level"},
      {0, -17067, 17067, 23424, "h rounds 33.3 to 33, dy shifts to -34: 34 x 1024 / 33 = 1055 is step 366"},
  };
  for (const auto& c : cases) EXPECT_EQ(motion::pitch_to_point(s, c.x, c.y, c.z), c.want) << c.what;
}

}  // namespace
