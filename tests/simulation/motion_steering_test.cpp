// Chasing, steering, lift and orientation.
#include "motion_test_fixture.h"

namespace {

using namespace motion_test;

using MotionSteering = MotionTest;

// With k = 128 a call moves each axis by the gap rounded down to a multiple of 512. What remains
// is 0 to 511 and never negative, even when the target lies on the negative side: a target of -1
// puts the element at -512, which leaves 511.
TEST_F(MotionSteering, FollowWithKOf128LandsWithin511Units) {
  ElementState& e = rec(0);
  ElementState& t = rec(1);
  // The second row sits on the edges of one step: 511 moves the element by nothing, 512 by a whole
  // step. The third row takes the extremes of a position word.
  const int32_t targets[][3] = {{1000000, -7777, 123456}, {-1, 511, 512}, {INT32_MAX, INT32_MIN, 0}};
  for (const auto& p : targets) {
    set3(e.position, 0, 0, 0);
    set3(t.position, p[0], p[1], p[2]);
    routines::follow(ref(0), ref(1), 0, 0, 128);
    for (int axis = 0; axis < 3; ++axis) {
      // Widened before subtracting, so that a landing place far from the target shows as a large
      // gap instead of overflowing 32 bits.
      const int64_t gap = int64_t(t.position[axis]) - e.position[axis];
      EXPECT_LE(gap < 0 ? -gap : gap, 511) << p[axis] << " axis " << axis;
    }
  }
  // Exact steps: (gap >> 9) x 128 x 4. -7777 >> 9 is -16, so y overshoots to -8192.
  set3(e.position, 0, 0, 0);
  set3(t.position, 1000000, -7777, 123456);
  routines::follow(ref(0), ref(1), 0, 0, 128);
  EXPECT_WORDS(e.position, 1953 * 512, -8192, 241 * 512);
}

TEST_F(MotionSteering, FollowAimsAtAPointTurnedByTheTargetsHeading) {
  ElementState& e = rec(0);
  ElementState& t = rec(1);
  set3(t.position, 0, 0, 0);
  set3(t.rotation, 0, 46080, 0);  // facing -x: the offset (0, 512,000) turns to (-512,000, 0)
  set3(e.position, 0, 0, 0);
  // The third argument raises the aim point and is not turned; the fourth lies along the target's
  // facing. The gaps -512,000 and 102,400 shift down to -1000 and 200, and times 64 x 4 they give
  // the steps -256,000 and 51,200.
  routines::follow(ref(0), ref(1), 102400, 512000, 64);
  EXPECT_WORDS(e.position, -256000, 51200, 0) << "k = 64 closes half the gap";
  // The same call halves what is left, so the element approaches the point without reaching it
  // here: -256,000 - 128,000 = -384,000.
  routines::follow(ref(0), ref(1), 102400, 512000, 64);
  EXPECT_WORDS(e.position, -384000, 76800, 0);
}

TEST_F(MotionSteering, SteerKeepsThePartAlongTheSteeredDirection) {
  // Heading 183,300 and a = 3072 (a' = 3072 x 85 >> 8 = 1020) steer exactly
  // along +z (t = 46,080), so P = (0, vz) and Q = (vx, 0). d = 100, the turn
  // is 1020 x 100 >> 10 = 99.
  ElementState& s = rec(0);
  // Grip scales the sliding part in 512ths, so 5120 x 256 / 512 = 2560. The backward turn is the
  // forward one negated: 183,300 - 99, not the -100 that an arithmetic shift of -102,000 by 10
  // would give.
  const struct {
    int32_t vz, grip, want_vx, want_heading, want_result;
    const char* what;
  } cases[] = {
      {51200, 0, 0, 183399, 51200, "grip 0 removes all sliding"},
      {51200, 256, 2560, 183399, 51200, "grip 256 keeps half"},
      {51200, 512, 5120, 183399, 51200, "grip 512 keeps it all"},
      {-51200, 0, 0, 183201, -51200, "backwards the heading turns the other way"},
  };
  for (const auto& c : cases) {
    set3(s.rotation, 0, 183300, 0);
    // Both words are set again for each case because steer changes them in place. The 7 in y shows
    // that vertical speed takes no part.
    set3(s.velocity, 5120, 7, c.vz);
    EXPECT_EQ(routines::steer(ref(0), 3072, c.grip, 0, 0), c.want_result) << c.what;
    EXPECT_WORDS(s.velocity, c.want_vx, 7, c.vz) << c.what;
    EXPECT_EQ(s.rotation[1], c.want_heading) << c.what;
  }
  // Steering straight at heading 0 only removes the sliding.
  set3(s.rotation, 0, 0, 0);
  set3(s.velocity, 5120, 7, 51200);
  EXPECT_EQ(routines::steer(ref(0), 0, 0, 0, 0), 51200);
  EXPECT_WORDS(s.velocity, 0, 7, 51200);
  EXPECT_EQ(s.rotation[1], 0);
  // Where the steered direction is angle 0 (heading 270 degrees) the whole
  // velocity counts as along it: d = round(sqrt(10^2 + 100^2)) = 100.
  set3(s.rotation, 0, 138240, 0);
  set3(s.velocity, 5120, 7, 51200);
  // Grip 0 removes nothing here, since no part counts as sliding. The result comes from the
  // rounded d, 100 x 512 = 51,200, and not from the exact length of about 51,455.
  EXPECT_EQ(routines::steer(ref(0), 0, 0, 0, 0), 51200);
  EXPECT_WORDS(s.velocity, 5120, 7, 51200);
}

TEST_F(MotionSteering, SteerAngleToIsClampedAndNeedsBothElementsOn) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  // Angles are in 512ths of a degree, so 184,320 is a full turn. In the fifth case 184,330 becomes
  // 10, which leaves 46,080 - 10 = 46,070 to turn.
  const struct {
    int32_t bx, bz, heading, limit, want;
    const char* what;
  } cases[] = {
      {-512000, 0, 0, 100000, 46080, "target on -x: a quarter turn up"},
      {-512000, 0, 0, 10000, 10000, "clamped to the limit"},
      {512000, 0, 0, 100000, -46080, "target on +x: a quarter turn down"},
      {512000, 0, 0, 10000, -10000, "clamped to -limit"},
      {-512000, 0, 184320 + 10, 100000, 46070, "the heading is normalised"},
      {0, -512000, 0, 100000, 92160, "straight behind counts as turning up"},
  };
  for (const auto& c : cases) {
    set3(b.position, c.bx, 0, c.bz);
    a.rotation[1] = c.heading;
    EXPECT_EQ(routines::steer_angle_to(ref(0), ref(1), c.limit, 0, 0), c.want) << c.what;
  }
  // With both elements on, this placement gives 46,080, so a 0 below can only come from a cleared
  // flag. The target's flag is set again before the viewer's is cleared, to test each alone.
  set3(b.position, -512000, 0, 0);
  a.rotation[1] = 0;
  b.flags &= ~kFlagOn;
  EXPECT_EQ(routines::steer_angle_to(ref(0), ref(1), 100000, 0, 0), 0) << "target off";
  b.flags |= kFlagOn;
  a.flags &= ~kFlagOn;
  EXPECT_EQ(routines::steer_angle_to(ref(0), ref(1), 100000, 0, 0), 0) << "viewer off";
}

TEST_F(MotionSteering, LiftFromTheAngleOfAttack) {
  // Local velocity (0, 5120, 51200): h = 100, ly / 512 = 10, 10 x 1024 / 100
  // = 102 lies between A[45] = 101 and A[46] = 103, so alpha = 45 x 64 = 2880.
  // f = -(45 x 100 x k >> 9) = -4500 for k = 512. (0, f, 0) turned about x by
  // step 45 (sine 3212, cosine 32610) is (0, -4479, -442); the heading of the
  // velocity is 0.
  ElementState& s = rec(0);
  // Products round down, which makes opposite cases differ by one: -4478.3 becomes -4479 and
  // leaves 641, while 4478.3 becomes 4478 and leaves -642. Past the stall the reduced angle also
  // tilts the force: step 17 turns -1700 into (-1699, -64), hence 3421 and 51,136.
  const struct {
    int32_t rx, ry, vx, vy, vz, stall, want_f, x, y, z;
    const char* what;
  } cases[] = {
      {0, 0, 0, 5120, 51200, 10240, -4500, 0, 641, 50758, "below the stall"},
      {0, 0, 0, -5120, 51200, 10240, 4500, 0, -642, 50758, "negative angle of attack"},
      {0, 46080, -51200, 5120, 0, 10240, -4500, -50758, 641, 0, "the same flight turned to face -x"},
      {0, 0, 0, 5120, 51200, 2000, -1700, 0, 3421, 51136,
       "past the stall: alpha' = 4000 - 2880 = 1120, f = -(17 x 100 x 512 >> 9)"},
      {0, 0, 0, 5120, 51200, 1440, 0, 0, 5120, 51200, "at twice the stall the lift ends"},
      {0, 0, 51200, 5120, 51200, 10240, -4512, 50978, 619, 50977,
       "h = 141, alpha = 32 x 64; the force leans along the local heading of -45 degrees"},
      {0, 0, 0, 5120, 0, 10240, 0, 0, 5120, 0, "no horizontal speed: nothing"},
  };
  for (const auto& c : cases) {
    set3(s.rotation, c.rx, c.ry, 0);
    set3(s.velocity, c.vx, c.vy, c.vz);
    // The result is the force before it is tilted; the velocity receives it after tilting, so the
    // two differ in size per axis.
    EXPECT_EQ(routines::lift(ref(0), 512, c.stall, 0, 0), c.want_f) << c.what;
    EXPECT_WORDS(s.velocity, c.x, c.y, c.z) << c.what;
  }
}

TEST_F(MotionSteering, TrackFacesTheTarget) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  const struct {
    int32_t bx, by, bz, rx, ry;
    const char* what;
  } cases[] = {
      {0, 0, 512000, 0, 0, "ahead"},
      {-512000, 0, 0, 0, 46080, "on -x"},
      {0, 0, -512000, 0, 92160, "behind"},
      {512000, 0, 0, 0, -46080, "on +x"},
      {0, 512000, 512000, -23040, 0, "up 45 degrees: negative x rotation"},
      {0, -512000, 0, 46080, 0, "straight below"},
  };
  for (const auto& c : cases) {
    // The markers 1, 2, 3 show which words are written: track sets x and y, track_yr y alone, and
    // z stays 3 in both.
    set3(a.rotation, 1, 2, 3);
    set3(b.position, c.bx, c.by, c.bz);
    routines::track(ref(0), ref(1), 0, 0, 0);
    EXPECT_WORDS(a.rotation, c.rx, c.ry, 3) << c.what;
    set3(a.rotation, 1, 2, 3);
    routines::track_yr(ref(0), ref(1), 0, 0, 0);
    EXPECT_WORDS(a.rotation, 1, c.ry, 3) << c.what;
  }
  set3(a.rotation, 1, 2, 3);
  routines::track(ref(0), ref(0), 0, 0, 0);
  EXPECT_WORDS(a.rotation, 0, 0, 3) << "an element tracking itself";
}

TEST_F(MotionSteering, TrackSmoothClosesTheGapByAShift) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  set3(b.position, -512000, 0, 0);  // direction 46,080, level
  // -1 normalises to 184,319; the shorter way to 46,080 is +46,081.
  set3(a.rotation, 184320 + 5, -1, 9);
  // The x word 184,325 normalises to 5, and -5 >> 1 rounds down to -3, which gives 2. The y word
  // starts from its normalised value too: 184,319 + 23,040 = 207,359.
  routines::track_smooth(ref(0), ref(1), 1, 0, 0);
  EXPECT_WORDS(a.rotation, 5 + ((0 - 5) >> 1), 184319 + (46081 >> 1), 9);
  // Shift 0 lands on the target; the words are not normalised after adding.
  set3(a.rotation, 0, -1, 0);
  // The gap of 46,081 is added whole: 184,319 + 46,081 = 230,400, one full turn above 46,080.
  routines::track_smooth(ref(0), ref(1), 0, 0, 0);
  EXPECT_WORDS(a.rotation, 0, 230400, 0);
  // A sequence of halvings from 0: each step adds (46,080 - r) >> 1.
  set3(a.rotation, -7, 0, 0);
  int32_t want = 0;
  // Twelve calls do not arrive: after ten the gap is 45, then 23, then 12, because an odd gap is
  // halved downwards.
  for (int call = 0; call < 12; ++call) {
    routines::track_yr_smooth(ref(0), ref(1), 1, 0, 0);
    want += (46080 - want) >> 1;
    EXPECT_EQ(a.rotation[1], want) << "call " << call;
  }
  EXPECT_EQ(a.rotation[0], -7) << "track_yr_smooth leaves the x rotation as stored";
  // A shift count of 33 acts as 1, as the processor counts it.
  set3(a.rotation, 0, 0, 0);
  routines::track_yr_smooth(ref(0), ref(1), 33, 0, 0);
  EXPECT_EQ(a.rotation[1], 23040);
}

TEST_F(MotionSteering, OrientStraightFacesTheMotion) {
  ElementState& s = rec(0);
  // Velocity is reduced by a shift of 9 that rounds down, so 17,067 gives 33 but -17,067 gives
  // -34. The dive is therefore a little steeper than 45 degrees: 366 x 64 = 23,424 instead of
  // 23,040.
  const struct {
    int32_t vx, vy, vz, rx, ry;
    const char* what;
  } cases[] = {
      {0, 0, 17067, 0, 0, "forward"},
      {-17067, 0, 0, 0, 46080, "along -x"},
      {0, -17067, 17067, 23424, 0, "diving 45 degrees: h = 33, dy = -34, step 366"},
      {0, 0, 0, 46080, 0, "at rest the point is the element's own place, which is not below it"},
  };
  for (const auto& c : cases) {
    set3(s.position, 512000, 512000, 512000);
    set3(s.velocity, c.vx, c.vy, c.vz);
    set3(s.rotation, 9, 9, 9);
    // The two arguments are added to the x and y rotation after facing the motion; z keeps its 9.
    routines::orient_straight(ref(0), 100, 200, 0, 0);
    EXPECT_WORDS(s.rotation, c.rx + 100, c.ry + 200, 9) << c.what;
  }
}

TEST_F(MotionSteering, OrientForwardTurnsThroughTheSpins) {
  ElementState& s = rec(0);
  set3(s.velocity, -17067, 0, 0);  // target rotation (0, 46,080)
  set3(s.rotation, 0, 0, 0);
  set3(s.spin, 0, 0, 0);
  routines::orient_forward(ref(0), 0, 0, 0, 256);
  EXPECT_WORDS(s.rotation, 0, 46080, 0) << "k = 0 faces the motion at once";
  EXPECT_WORDS(s.spin, 0, 0, 0);
  set3(s.rotation, 0, 0, 0);
  // The spins are still zero from the first call, so the values below are one push of 100 scaled
  // by 256 / 512.
  routines::orient_forward(ref(0), 0, 0, 100, 256);
  EXPECT_WORDS(s.rotation, 0, 0, 0) << "the rotation is restored";
  // x: on target, so -100, halved; y: target above, +100, halved.
  EXPECT_WORDS(s.spin, -50, 50, 0);
}

}  // namespace
