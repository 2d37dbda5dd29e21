// Thrust and speed, the speed limit, drag, friction, gravity, attraction and
// bouncing, with joins and children.
#include "core/resource_table.h"
#include "motion_test_fixture.h"

namespace {

using namespace motion_test;

using MotionForces = MotionTest;

// A heading of 90 degrees is 46080, at 512 units a degree. speed_set turns the forward speed into
// that direction, speed_lz turns the velocity back and must give the same 17067, and
// velocity_update adds the velocity to the position once per call without scaling it: 30 x 17067 =
// 512010, where one metre is 512000.
TEST_F(MotionForces, SpeedSetAtNinetyDegreesMovesMinusXOneMetrePerSecond) {
  ElementState& s = rec(1);
  s.rotation[1] = 46080;
  routines::speed_set(ref(1), 17067, 0, 0, 0);
  EXPECT_WORDS(s.velocity, -17067, 0, 0);
  EXPECT_EQ(routines::speed_lz(ref(1), 0, 0, 0, 0), 17067);
  for (int tic = 0; tic < 30; ++tic) routines::velocity_update(ref(1), 0, 0, 0, 0);
  EXPECT_WORDS(s.position, -512010, 0, 0) << "30 tics of 17,067 units: one metre and 10 units";
}

// Each row serves both routines: thrust adds the turned force to the velocity, speed_set replaces
// the velocity with it. At 45 degrees the table sine gives 23170 x 1000 >> 15 = 707. The -707 on x
// needs the shift before the sign, since -23170 x 1000 >> 15 would floor to -708.
TEST_F(MotionForces, ThrustAddsAlongTheElementsTurnedForwardAxis) {
  ElementState& s = rec(0);
  const struct {
    int32_t rx, ry, rz, f, x, y, z;
    const char* what;
  } cases[] = {
      {0, 0, 0, 1000, 0, 0, 1000, "unturned: +z"},
      {0, 92160, 0, 1000, 0, 0, -1000, "heading 180 degrees"},
      {46080, 0, 0, 1000, 0, -1000, 0, "pitched 90 degrees: down"},
      {46080, 46080, 0, 1000, 0, -1000, 0, "pitch first, then the heading has nothing to turn"},
      {0, 23040, 0, 1000, -707, 0, 707, "45 degrees"},
  };
  for (const auto& c : cases) {
    set3(s.rotation, c.rx, c.ry, c.rz);
    // A different start value on each axis tells adding from replacing: speed_set must leave no
    // trace of it, even on an axis where its own share is 0.
    set3(s.velocity, 5, 6, 7);
    routines::thrust(ref(0), c.f, 0, 0, 0);
    EXPECT_WORDS(s.velocity, 5 + c.x, 6 + c.y, 7 + c.z) << c.what;
    routines::speed_set(ref(0), c.f, 0, 0, 0);
    EXPECT_WORDS(s.velocity, c.x, c.y, c.z) << c.what;
  }
}

TEST_F(MotionForces, HeadingInstructionsUseWholeDegreeBytes) {
  // sinus.bin bytes: sin 30 = 64, sin 90 = 127 (limited), cos 30 = 111,
  // cos 90 = 0. x loses the sine's share, so that a heading of 90 degrees
  // moves -x as the element faces.
  ElementState& s = rec(0);
  const struct {
    int32_t ry, x, z;
    const char* what;
  } cases[] = {
      {0, 0, 1270, "heading 0: 127 x 1280 >> 7"},
      {46080, -1270, 0, "heading 90"},
      {-46080, 1270, 0, "heading -90 normalises to 270"},
      {15360, -640, 1110, "heading 30"},
      {15360 + 511, -640, 1110, "the heading is cut to whole degrees"},
  };
  for (const auto& c : cases) {
    set3(s.rotation, 0, c.ry, 0);
    // The 200 on y must survive both calls. Unlike speed_set, speed_xz_set replaces x and z only,
    // so a falling element keeps falling when its ground speed is set.
    set3(s.velocity, 100, 200, 300);
    routines::thrust_xz(ref(0), 1280, 0, 0, 0);
    EXPECT_WORDS(s.velocity, 100 + c.x, 200, 300 + c.z) << c.what;
    routines::speed_xz_set(ref(0), 1280, 0, 0, 0);
    EXPECT_WORDS(s.velocity, c.x, 200, c.z) << c.what;
  }
  // thrust_xz multiplies in 32 bits, speed_xz_set in 64.
  set3(s.rotation, 0, 0, 0);
  set3(s.velocity, 0, 0, 0);
  // 127 x 2^25 = 4,261,412,864 is past the signed 32-bit range. Kept in 32 bits it reads as
  // -33,554,432, and >> 7 makes that -262,144, so a large enough forward thrust comes out
  // backwards. The expected value pins this wrap.
  routines::thrust_xz(ref(0), 1 << 25, 0, 0, 0);
  EXPECT_EQ(s.velocity[2], int32_t(127u << 25) >> 7);
  // In 64 bits the same product keeps its sign and gives 127 x 2^18 = 33,292,288. The two routines
  // therefore can't share one multiplication without changing the result for large arguments.
  routines::speed_xz_set(ref(0), 1 << 25, 0, 0, 0);
  EXPECT_EQ(s.velocity[2], 127 << 18);
  // speed_xz_set at 90 degrees with one metre per second: -(127 x 17,067 >> 7).
  s.rotation[1] = 46080;
  // The product 2,167,509 is shifted to 16933 before it is subtracted from x. Shifting the negated
  // product instead would floor to -16934.
  routines::speed_xz_set(ref(0), 17067, 0, 0, 0);
  EXPECT_EQ(s.velocity[0], -16933);
}

// The limit compares lengths in units of 512: (300, 400) has length 500, max 128000 becomes 250,
// and each component is multiplied by 250 and divided by 500. The rows also cover the ways out
// without scaling: a sum of absolute values within max (358400 against 400000), a length within
// max although the sum is not (358400 against 307200), and a max below 512.
TEST_F(MotionForces, SpeedXzLimitScalesBothComponents) {
  ElementState& s = rec(0);
  const struct {
    int32_t vx, vz, max, want_x, want_z;
    const char* what;
  } cases[] = {
      {153600, 204800, 128000, 76800, 102400, "length 500 (x512) down to 250"},
      {-153600, 204800, 128000, -76800, 102400, "the signs stay"},
      {153600, 204800, 307200, 153600, 204800, "length 500 under 600"},
      {153600, 204800, 400000, 153600, 204800, "|vx| + |vz| within max"},
      {1000, 0, 511, 1000, 0, "max / 512 is 0: nothing changes"},
      {INT32_MAX, INT32_MIN, 512 * 1000, 362038, -362038,
       "the largest velocities: length 5,931,641, 64-bit products 1000 x v / length"},
  };
  for (const auto& c : cases) {
    // y is neither scaled nor counted in the length, so the 77 must come back from each row.
    set3(s.velocity, c.vx, 77, c.vz);
    routines::speed_xz_limit(ref(0), c.max, 0, 0, 0);
    EXPECT_WORDS(s.velocity, c.want_x, 77, c.want_z) << c.what;
  }
}

TEST_F(MotionForces, DragAtRestPushesByTenEachCall) {
  // s = v >> 12 is 0 at rest: v -= 10; at -10, s is -1: v += 1 x k / 8192 + 10.
  ElementState& s = rec(0);
  // The share 1 x 1000 / 8192 truncates to 0, so only the constant 10 acts and brings -10 back to
  // exactly 0. The velocity then alternates: -10 after even calls, 0 after odd ones. An element
  // under drag doesn't settle at rest.
  for (int call = 0; call < 6; ++call) {
    routines::drag(ref(0), 1000, 0, 0, 0);
    const int32_t want = call % 2 == 0 ? -10 : 0;
    EXPECT_WORDS(s.velocity, want, want, want) << "call " << call;
  }
}

TEST_F(MotionForces, DragIsQuadraticWithSixtyFourBitProducts) {
  ElementState& s = rec(0);
  const struct {
    int32_t v, k, want;
    const char* what;
  } cases[] = {
      {409600, 819, 408591, "s = 100: 10,000 x 819 / 8192 + 10 = 1009"},
      {-409600, 819, -408591, "negative: pushed up"},
      {163840000, 100, 144308740, "s = 40,000: s^2 x k needs 64 bits"},
      {189808640, 1, 189546497, "s = 46,340: s^2 still fits"},
  };
  for (const auto& c : cases) {
    set3(s.velocity, c.v, c.v, c.v);
    routines::drag(ref(0), c.k, 0, 0, 0);
    EXPECT_WORDS(s.velocity, c.want, c.want, c.want) << c.what;
  }
  // s = 46,341 on z: s^2 does not fit in 32 bits. x and y were dragged
  // already; then all three are halved and drag ends.
  set3(s.velocity, 409600, 0, 46341 * 4096);
  // The axes are handled in the order x, y, z, and the overflow shows only at z. By then x has
  // gone from 409600 to 408591 and y from 0 to -10, so halving gives 204295 and -5, while z is
  // halved without having been dragged. Checking all axes before dragging any would change x and
  // y.
  routines::drag(ref(0), 819, 0, 0, 0);
  EXPECT_WORDS(s.velocity, 408591 >> 1, -10 >> 1, (46341 * 4096) >> 1);
  // The two- and one-axis forms leave the other components alone.
  set3(s.velocity, 409600, 409600, 409600);
  routines::drag_xz(ref(0), 819, 0, 0, 0);
  EXPECT_WORDS(s.velocity, 408591, 409600, 408591);
  routines::drag_y(ref(0), 819, 0, 0, 0);
  EXPECT_WORDS(s.velocity, 408591, 408591, 408591);
  // Here x overflows first, so z is halved undragged. The halving is a shift: -1001 >> 1 is -501,
  // where a division would give -500.
  set3(s.velocity, 46341 * 4096, 1000, -1001);
  routines::drag_xz(ref(0), 819, 0, 0, 0);
  EXPECT_WORDS(s.velocity, (46341 * 4096) >> 1, 1000, -1001 >> 1) << "an overflow halves x and z only";
}

// Friction keeps f / 512 of a component, using a division and not a shift: -3 x 256 / 512 is -1,
// while a shift would floor to -2. Velocity and spin follow the same rule, so one table checks
// both.
TEST_F(MotionForces, FrictionTruncatesTowardsZero) {
  ElementState& s = rec(0);
  const struct {
    int32_t v, f, want;
    const char* what;
  } cases[] = {
      {-3, 256, -1, "-1.5 rounds towards zero"},
      {3, 256, 1, "1.5"},
      {1000, 512, 1000, "512 keeps"},
      {1000, 0, 0, "0 stops"},
      {-1001, 511, -999, "-999.04"},
      {INT32_MAX, 512, INT32_MAX, "64-bit product"},
      {2000000000, 384, 1500000000, "a 32-bit product would overflow"},
  };
  for (const auto& c : cases) {
    set3(s.velocity, c.v, c.v, c.v);
    set3(s.spin, c.v, c.v, c.v);
    routines::friction(ref(0), c.f, 0, 0, 0);
    EXPECT_WORDS(s.velocity, c.want, c.want, c.want) << c.what;
    // Each spin friction works on one axis, so it takes all three calls to bring the whole vector
    // to the wanted value.
    routines::friction_xr(ref(0), c.f, 0, 0, 0);
    routines::friction_yr(ref(0), c.f, 0, 0, 0);
    routines::friction_zr(ref(0), c.f, 0, 0, 0);
    EXPECT_WORDS(s.spin, c.want, c.want, c.want) << c.what;
  }
  set3(s.velocity, 100, 100, 100);
  routines::friction_xz(ref(0), 256, 0, 0, 0);
  EXPECT_WORDS(s.velocity, 50, 100, 50);
  routines::friction_y(ref(0), 256, 0, 0, 0);
  EXPECT_WORDS(s.velocity, 50, 50, 50);
  set3(s.spin, 100, 100, 100);
  routines::friction_yr(ref(0), 128, 0, 0, 0);
  EXPECT_WORDS(s.spin, 100, 25, 100) << "a spin friction touches its own axis only";
}

TEST_F(MotionForces, GravityAddsToTheVelocity) {
  ElementState& s = rec(0);
  // The arguments are the amounts for x, y and z in that order. INT32_MIN plus -1 wraps round to
  // INT32_MAX: gravity does not stop at the limits of the word.
  set3(s.velocity, 1, INT32_MIN, 3);
  routines::gravity(ref(0), 10, -1, -30, 0);
  EXPECT_WORDS(s.velocity, 11, INT32_MAX, -27);
}

// Each axis gains f x difference / largest absolute difference, truncated. For (333, -1000, 1) and
// f = 100 that is 33, -100 and 0. The pull therefore depends on direction and not on distance, and
// with all differences 0 there is no axis to divide by, so nothing is added.
TEST_F(MotionForces, AttractGivesTheDominantAxisExactlyF) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  const struct {
    int32_t x, y, z;  // b relative to a, which is at (10, 20, 30)
    int32_t vx, vy, vz;
    const char* what;
  } cases[] = {
      {1000, 500, 0, 100, 50, 0, "the Part's example"},
      {-1000, 0, 300, -100, 0, 30, "negative"},
      {0, 0, -7, 0, 0, -100, "one axis"},
      {0, 0, 0, 0, 0, 0, "the same place: nothing"},
      {333, -1000, 1, 33, -100, 0, "truncating divisions"},
  };
  for (const auto& c : cases) {
    // With a away from the origin, a routine that used b's position instead of the difference
    // would fail.
    set3(a.position, 10, 20, 30);
    set3(b.position, 10 + c.x, 20 + c.y, 30 + c.z);
    set3(a.velocity, 0, 0, 0);
    routines::attract(ref(0), ref(1), 100, 0, 0);
    EXPECT_WORDS(a.velocity, c.vx, c.vy, c.vz) << c.what;
    set3(a.velocity, 0, 0, 0);
    routines::attract_point(ref(0), b.position[0], b.position[1], b.position[2], 100);
    EXPECT_WORDS(a.velocity, c.vx, c.vy, c.vz) << c.what << " (point)";
  }
  // Coordinates far apart are subtracted without wrapping.
  set3(a.position, -2000000000, 0, 0);
  // The difference is 4,000,000,000. Wrapped to 32 bits it would be -294,967,296 and the pull
  // would point away from b.
  set3(b.position, 2000000000, 0, 0);
  set3(a.velocity, 0, 0, 0);
  routines::attract(ref(0), ref(1), 100, 0, 0);
  EXPECT_WORDS(a.velocity, 100, 0, 0);

  // attract_xz: y plays no part; attract_y: only y, always +-f.
  set3(a.position, 0, 0, 0);
  // In three dimensions y would be the dominant axis and x would gain only 100 x 100 / 10000 = 1.
  // Leaving y out makes x dominant, so it gains the full 100 and z gains -50.
  set3(b.position, 100, 10000, -50);
  set3(a.velocity, 0, 0, 0);
  routines::attract_xz(ref(0), ref(1), 100, 0, 0);
  EXPECT_WORDS(a.velocity, 100, 0, -50);
  // The velocity is not reset between these calls, so y runs 0, 7, 0, 0: up by 7, down by 7 for a
  // target just one unit below, then unchanged when level.
  routines::attract_y(ref(0), ref(1), 7, 0, 0);
  EXPECT_WORDS(a.velocity, 100, 7, -50);
  b.position[1] = -1;
  routines::attract_y(ref(0), ref(1), 7, 0, 0);
  EXPECT_WORDS(a.velocity, 100, 0, -50);
  b.position[1] = 0;
  routines::attract_y(ref(0), ref(1), 7, 0, 0);
  EXPECT_WORDS(a.velocity, 100, 0, -50) << "level: nothing";
}

// The spin gains the force when the target is above the normalised rotation and loses it
// otherwise, which is why an element on target still loses 10. A gap of more than half a turn
// (92160) reverses the sign: from 0 to 184310 the gap is 184310, so +10 becomes -10.
TEST_F(MotionForces, AttractRotationTurnsTheSpinTheShorterWay) {
  ElementState& s = rec(0);
  const struct {
    int32_t rotation, target, spin_change;
    const char* what;
  } cases[] = {
      {0, 10, 10, "target above"},
      {10, 0, -10, "target below"},
      {0, 184310, -10, "the shorter way crosses 0 downwards"},
      {184310, 0, 10, "the shorter way crosses 0 upwards"},
      {0, 0, -10, "on target: the spin still decreases"},
      {-1, 0, 10, "-1 is 184,319"},
      {184320, 5, 10, "184,320 is 0"},
      {0, 92160, 10, "exactly half a turn away: not reversed"},
  };
  Routine attract_r[3] = {routines::attract_xr, routines::attract_yr, routines::attract_zr};
  for (int axis = 0; axis < 3; ++axis) {
    for (const auto& c : cases) {
      set3(s.rotation, 0, 0, 0);
      set3(s.spin, 1, 1, 1);
      s.rotation[axis] = c.rotation;
      attract_r[axis](ref(0), c.target, 10, 0, 0);
      int32_t want[3] = {1, 1, 1};
      want[axis] += c.spin_change;
      EXPECT_WORDS(s.spin, want[0], want[1], want[2]) << c.what << " axis " << axis;
      // Normalising is for the comparison only. Values such as -1 and 184320 must stay in the
      // record as they were stored.
      EXPECT_EQ(s.rotation[axis], c.rotation) << "the rotation itself is not changed";
    }
  }
}

// The step back is four times the velocity on the routine's own axis: 1000 - 4 x 30 = 880, and 30
// becomes -30. The other two axes keep both position and velocity.
TEST_F(MotionForces, BoingMovesBackFourStepsAndReverses) {
  ElementState& s = rec(0);
  Routine boing[3] = {routines::boing_x, routines::boing_y, routines::boing_z};
  for (int axis = 0; axis < 3; ++axis) {
    set3(s.position, 1000, 1000, 1000);
    set3(s.velocity, 30, 30, 30);
    boing[axis](ref(0), 0, 0, 0, 0);
    int32_t pos[3] = {1000, 1000, 1000}, vel[3] = {30, 30, 30};
    pos[axis] = 880, vel[axis] = -30;
    EXPECT_WORDS(s.position, pos[0], pos[1], pos[2]) << axis;
    EXPECT_WORDS(s.velocity, vel[0], vel[1], vel[2]) << axis;
  }
}

TEST_F(MotionForces, JoinsAndChildren) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  // Words 3 to 14 hold position, rotation, velocity and spin, three words each. Giving each word
  // its own number, 103 to 114, shows in the checks below which vectors join_pos and join copy.
  for (int w = 3; w < 15; ++w) reinterpret_cast<int32_t*>(&a)[w] = 100 + w;
  set3(a.child_rotation, 7, 8, 9);
  a.flags |= kFlagChildRotation;
  // The source comes first and the target second. join_pos takes position and velocity but leaves
  // rotation and spin, so the target moves along with the source without turning with it.
  routines::join_pos(ref(0), ref(1), 0, 0, 0);
  EXPECT_WORDS(b.position, 103, 104, 105);
  EXPECT_WORDS(b.rotation, 0, 0, 0);
  EXPECT_WORDS(b.velocity, 109, 110, 111);
  EXPECT_WORDS(b.spin, 0, 0, 0);
  routines::join(ref(0), ref(1), 0, 0, 0);
  for (int w = 3; w < 15; ++w) EXPECT_EQ(reinterpret_cast<int32_t*>(&b)[w], 100 + w) << "word " << w;
  EXPECT_WORDS(b.child_rotation, 7, 8, 9);
  EXPECT_TRUE(b.flags & kFlagChildRotation);

  // A camera keeps its child rotation to itself.
  std::memcpy(resource_entry(5).tag, "d30.", 4);
  // join looks at the tag of the source's current picture to decide on the child rotation. With
  // \"d30.\" neither the vector nor its flag bit reaches the target, though the other twelve words
  // do.
  a.current_picture = resource_addr(5);
  ElementState& c = rec(2);
  routines::join(ref(0), ref(2), 0, 0, 0);
  EXPECT_WORDS(c.position, 103, 104, 105);
  EXPECT_WORDS(c.child_rotation, 0, 0, 0);
  EXPECT_FALSE(c.flags & kFlagChildRotation);
  std::memcpy(resource_entry(5).tag, "d3v.", 4);
  routines::join(ref(0), ref(2), 0, 0, 0);
  EXPECT_WORDS(c.child_rotation, 7, 8, 9) << "a visual's child rotation is copied";
  std::memset(&resource_entry(5), 0, sizeof(ResourceEntry));

  // child_pos: the offset turned by the parent's rotation.
  ElementState& parent = rec(3);
  ElementState& child = rec(4);
  set3(parent.position, 1000, 2000, 3000);
  set3(parent.rotation, 0, 46080, 0);
  // The child comes first here and the parent second, the reverse of join's source and target.
  // Each call works from the parent's position anew: after the second one x is back at 1000 and
  // only y has moved.
  routines::child_pos(ref(4), ref(3), 0, 0, 512);
  EXPECT_WORDS(child.position, 1000 - 512, 2000, 3000);
  set3(parent.rotation, 46080, 0, 0);
  routines::child_pos(ref(4), ref(3), 0, 0, 512);
  EXPECT_WORDS(child.position, 1000, 2000 - 512, 3000);
  // child_rot: the parent's rotation plus a child rotation for this tic.
  set3(parent.rotation, 11, 22, 33);
  // The two rotations are stored side by side and not summed: rotation stays 11, 22, 33, and the
  // flag bit marks the child rotation as valid.
  routines::child_rot(ref(4), ref(3), 1, 2, 3);
  EXPECT_WORDS(child.rotation, 11, 22, 33);
  EXPECT_WORDS(child.child_rotation, 1, 2, 3);
  EXPECT_TRUE(child.flags & kFlagChildRotation);
}

}  // namespace
