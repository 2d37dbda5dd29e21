// Speeds, headings, distances and the line-of-sight test, and the checked
// element arguments of every motion instruction.
#include <vector>

#include "motion_test_fixture.h"

namespace {

using namespace motion_test;

using MotionMeasures = MotionTest;

// Each component is shifted right by 9, and the length of the result is rounded to the nearest
// whole number. velocity returns that number and speed returns it times 512, so speed moves in
// steps of 512. The shift floors, so a component of -1 counts as a full step while 511 counts as
// 0.
TEST_F(MotionMeasures, SpeedsFromComponentsShiftedByNine) {
  ElementState& s = rec(0);
  const struct {
    int32_t vx, vy, vz, velocity, velocity_xz;
    const char* what;
  } cases[] = {
      {3 * 512, 4 * 512, 12 * 512, 13, 12, "3-4-12; sqrt(3^2 + 12^2) = 12.4"},
      {3 * 512, 1000 * 512, -4 * 512, 1000, 5, "y counts only in 3D"},
      {1000, 0, 0, 1, 1, "1000 >> 9 is 1"},
      {-1, 0, 0, 1, 1, "-1 >> 9 is -1"},
      {511, 511, 511, 0, 0, "below 512 per axis"},
      {512, 512, 0, 1, 1, "sqrt 2 rounds to 1"},
      {3 * 512, 0, 3 * 512, 4, 4, "sqrt 18 = 4.24"},
  };
  for (const auto& c : cases) {
    set3(s.velocity, c.vx, c.vy, c.vz);
    EXPECT_EQ(routines::velocity(ref(0), 0, 0, 0, 0), c.velocity) << c.what;
    EXPECT_EQ(routines::speed(ref(0), 0, 0, 0, 0), c.velocity * 512) << c.what;
    EXPECT_EQ(routines::velocity_xz(ref(0), 0, 0, 0, 0), c.velocity_xz) << c.what;
    EXPECT_EQ(routines::speed_xz(ref(0), 0, 0, 0, 0), c.velocity_xz * 512) << c.what;
  }
  // The largest components: 4,194,303 x sqrt 3 = 7,264,746; speed keeps the
  // low 32 bits of that times 512.
  set3(s.velocity, INT32_MAX, INT32_MAX, INT32_MAX);
  // 7,264,746 still fits, but times 512 it is 3,719,549,952, which reads as -575,417,344 in 32
  // bits. A caller of speed can thus get a negative number for a very fast element, while velocity
  // stays positive.
  EXPECT_EQ(routines::velocity(ref(0), 0, 0, 0, 0), 7264746);
  EXPECT_EQ(routines::speed(ref(0), 0, 0, 0, 0), int32_t(7264746u * 512u));
}

// speed_lz turns the velocity into the element's own axes and returns the z part with its sign. It
// is not rounded to steps of 512: 17067 comes back exactly, where speed would give 33 x 512 =
// 16896.
TEST_F(MotionMeasures, SpeedLzIsSignedAlongTheOwnForwardAxis) {
  ElementState& s = rec(0);
  const struct {
    int32_t rx, ry, vx, vy, vz, want;
    const char* what;
  } cases[] = {
      {0, 0, 0, 0, -500, -500, "backwards"},
      {0, 46080, -17067, 0, 0, 17067, "facing -x moving -x"},
      {0, 46080, 17067, 0, 0, -17067, "facing -x moving +x"},
      {0, 0, 17067, 0, 0, 0, "sideways"},
      {46080, 0, 0, -17067, 0, 17067, "pitched down moving down"},
  };
  for (const auto& c : cases) {
    set3(s.rotation, c.rx, c.ry, 0);
    set3(s.velocity, c.vx, c.vy, c.vz);
    EXPECT_EQ(routines::speed_lz(ref(0), 0, 0, 0, 0), c.want) << c.what;
  }
}

// The result is the heading that would face the target, with 0 for +z and rising through -x
// (46080) and -z (92160). It runs on to just under 138240, where +x takes over as -46080, so a
// caller that compares headings must allow for negative ones.
TEST_F(MotionMeasures, DirectionXz) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  set3(a.position, 5000, 6000, 7000);
  const struct {
    int32_t dx, dz, want;
    const char* what;
  } cases[] = {
      {0, 512000, 0, "+z"},
      {-512000, 0, 46080, "-x"},
      {0, -512000, 92160, "-z"},
      {512000, 0, -46080, "+x"},
      {0, 0, 0, "the same place"},
      {-512000, 512000, 23040, "between +z and -x"},
      {512000, -512000, 115200, "between -z and +x: the result is not normalised below 138,240"},
      {-512000, -512000, 69120, "between -x and -z"},
      {511, 512000, 0, "less than 512 units aside is straight on"},
  };
  for (const auto& c : cases) {
    // b lies at another height in each row, which must not matter to a heading on the ground
    // plane.
    set3(b.position, 5000 + c.dx, -123456, 7000 + c.dz);
    EXPECT_EQ(routines::direction_xz(ref(0), ref(1), 0, 0, 0), c.want) << c.what;
  }
  EXPECT_EQ(routines::direction_xz(ref(0), ref(0), 0, 0, 0), 0) << "an element to itself";
  // Far apart coordinates are subtracted without wrapping.
  set3(a.position, 0, 0, -2000000000);
  set3(b.position, 0, 0, 2000000000);
  EXPECT_EQ(routines::direction_xz(ref(0), ref(1), 0, 0, 0), 0);
}

// Differences are divided by 512 and rounded, unlike the velocity components, which are shifted:
// 1000 counts as 2 here and as 1 in velocity. The returned distance is a whole number of such
// steps times 512.
TEST_F(MotionMeasures, DistancesRoundDifferencesOver512) {
  ElementState& a = rec(0);
  ElementState& b = rec(1);
  const struct {
    int32_t dx, dy, dz, distance, distance_xz;
    const char* what;
  } cases[] = {
      {3 * 512000, 4 * 512000, 12 * 512000, 13000 * 512, 12369 * 512, "3-4-12 metres; sqrt(3000^2 + 12000^2) = 12369.3"},
      {1000, 0, 0, 2 * 512, 2 * 512, "1000 / 512 = 1.95 rounds to 2 (not shifted to 1)"},
      {700, 0, 0, 512, 512, "1.37 rounds to 1"},
      {0, 255, 0, 0, 0, "below half a millimetre"},
      {-3 * 512, 0, -4 * 512, 5 * 512, 5 * 512, "negative differences"},
  };
  for (const auto& c : cases) {
    set3(a.position, 100, 200, 300);
    set3(b.position, 100 + c.dx, 200 + c.dy, 300 + c.dz);
    EXPECT_EQ(routines::distance(ref(0), ref(1), 0, 0, 0), c.distance) << c.what;
    // Swapping the elements changes the sign of each difference, and rounding must treat both
    // signs alike to give the same distance.
    EXPECT_EQ(routines::distance(ref(1), ref(0), 0, 0, 0), c.distance) << c.what << " (reversed)";
    EXPECT_EQ(routines::distance_xz(ref(0), ref(1), 0, 0, 0), c.distance_xz) << c.what;
  }
  set3(a.position, INT32_MIN, 0, 0);
  set3(b.position, INT32_MAX, 0, 0);
  // 2^23 x 512 is 2^32, whose low 32 bits are 0, so two elements at opposite ends of the range
  // measure as being in the same place.
  EXPECT_EQ(routines::distance(ref(0), ref(1), 0, 0, 0), int32_t(8388608u * 512u))
      << "(2^32 - 1) / 512 rounds to 2^23; times 512 keeps the low 32 bits";
}

TEST_F(MotionMeasures, SightSeesASphereAlongTheFacing) {
  ElementState& viewer = rec(0);
  ElementState& target = rec(1);
  const int32_t m = 512000;  // one metre
  const struct {
    int32_t ry, tx, tz, radius, k, want;
    const char* what;
  } cases[] = {
      {0, 0, 5 * m, 500, 128, 1, "ahead within range"},
      {0, 0, -5 * m, 500, 128, -1, "behind"},
      {0, 0, 20 * m, 500, 128, -1, "beyond the range"},
      {0, 2 * m, 5 * m, 500, 128, -1, "aside, off the line"},
      {0, 2 * m, 5 * m, 500, 640, 1, "aside, but k = 640 makes the sphere 2.5 metres"},
      {46080, -5 * m, 0, 500, 128, 1, "facing -x"},
      {46080, 0, 5 * m, 500, 128, -1, "facing -x, target on +z"},
      {0, 0, 10 * m, 500, 128, 1, "at the end of the ray"},
  };
  for (const auto& c : cases) {
    set3(viewer.position, 0, 0, 0);
    set3(viewer.rotation, 0, c.ry, 0);
    set3(target.position, c.tx, 0, c.tz);
    target.radius = c.radius;
    EXPECT_EQ(routines::sight(ref(0), 10 * m, c.k, ref(1), 0), c.want) << c.what;
  }
  // The child rotation adds to the facing while flag bit 3 is set.
  set3(viewer.rotation, 0, 0, 0);
  // The vector alone has no effect. Until the flag bit is set the viewer still looks along +z and
  // misses the target on -x.
  set3(viewer.child_rotation, 0, 46080, 0);
  set3(target.position, -5 * m, 0, 0);
  EXPECT_EQ(routines::sight(ref(0), 10 * m, 128, ref(1), 0), -1);
  viewer.flags |= kFlagChildRotation;
  EXPECT_EQ(routines::sight(ref(0), 10 * m, 128, ref(1), 0), 1);
  // Off elements are never seen and never see.
  target.flags &= ~kFlagOn;
  EXPECT_EQ(routines::sight(ref(0), 10 * m, 128, ref(1), 0), -1);
  target.flags |= kFlagOn;
  viewer.flags &= ~kFlagOn;
  EXPECT_EQ(routines::sight(ref(0), 10 * m, 128, ref(1), 0), -1);
}

// Every motion instruction with a value that is not an element reference in
// each element argument returns 0 and changes no record.
TEST_F(MotionMeasures, BadElementReferencesGiveZeroAndChangeNothing) {
  struct Row {
    const char* name;
    Routine routine;
    // sight is the reason for a list of positions: its second element is argument 3, after the
    // range and k, and not argument 1 as in the other two-element routines.
    std::vector<int> element_args;  // 0-based argument positions
  };
  using namespace routines;
  const Row rows[] = {
      {"join", join, {0, 1}}, {"join_pos", join_pos, {0, 1}}, {"child_pos", child_pos, {0, 1}},
      {"child_rot", child_rot, {0, 1}}, {"thrust", thrust, {0}}, {"thrust_xz", thrust_xz, {0}},
      {"speed_set", speed_set, {0}}, {"speed_xz_set", speed_xz_set, {0}}, {"speed_xz_limit", speed_xz_limit, {0}},
      {"drag", drag, {0}}, {"drag_xz", drag_xz, {0}}, {"drag_y", drag_y, {0}}, {"friction", friction, {0}},
      {"friction_xz", friction_xz, {0}}, {"friction_y", friction_y, {0}}, {"friction_xr", friction_xr, {0}},
      {"friction_yr", friction_yr, {0}}, {"friction_zr", friction_zr, {0}}, {"gravity", gravity, {0}},
      {"attract", attract, {0, 1}}, {"attract_xz", attract_xz, {0, 1}}, {"attract_y", attract_y, {0, 1}},
      {"attract_point", attract_point, {0}}, {"attract_xr", attract_xr, {0}}, {"attract_yr", attract_yr, {0}},
      {"attract_zr", attract_zr, {0}}, {"boing_x", boing_x, {0}}, {"boing_y", boing_y, {0}},
      {"boing_z", boing_z, {0}}, {"follow", follow, {0, 1}}, {"steer", steer, {0}},
      {"steer_angle_to", steer_angle_to, {0, 1}}, {"lift", lift, {0}}, {"track", track, {0, 1}},
      {"track_yr", track_yr, {0, 1}}, {"track_smooth", track_smooth, {0, 1}},
      {"track_yr_smooth", track_yr_smooth, {0, 1}}, {"orient_straight", orient_straight, {0}},
      {"orient_forward", orient_forward, {0}}, {"speed", speed, {0}}, {"velocity", velocity, {0}},
      {"speed_xz", speed_xz, {0}}, {"velocity_xz", velocity_xz, {0}}, {"speed_lz", speed_lz, {0}},
      {"direction_xz", direction_xz, {0, 1}}, {"distance", distance, {0, 1}},
      {"distance_xz", distance_xz, {0, 1}}, {"sight", sight, {0, 3}},
  };
  // Every record moving, turned and spinning, so that any write shows.
  for (int i = 0; i < kElements; ++i)
    for (int w = 3; w < 42; ++w) reinterpret_cast<int32_t*>(&rec(i))[w] = (i + 1) * 7919 + w * 104729;
  // The flags are written after the fill so that no pattern value can replace them. With these two
  // bits set the elements are on and their child rotations count, so a zero can't be blamed on a
  // switched-off element.
  for (int i = 0; i < kElements; ++i) rec(i).flags = kFlagOn | kFlagChildRotation;
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(element_states()),
                                    reinterpret_cast<uint8_t*>(element_states()) + kElements * sizeof(ElementState));
  // The values cover zero, an address inside a record (4 and 512 bytes in), one record before the
  // first and one after element 255, and plain numbers. A range check without an alignment check
  // would let the second and sixth through.
  const int32_t bad[] = {0, ref(0) + 4, ref(0) - 1024, ref(255) + 1024, -1, ref(0) + 512, 12345};
  for (const Row& row : rows) {
    for (int position : row.element_args) {
      for (int32_t b : bad) {
        int32_t args[5] = {ref(3), ref(4), 5000, ref(5), 128};
        // The listed element arguments get valid references first, then just one is replaced. For
        // join with a bad second argument the first is valid, so the routine must check both
        // before it writes anything.
        for (int p : row.element_args) args[p] = ref(3 + p);
        args[position] = b;
        EXPECT_EQ(row.routine(args[0], args[1], args[2], args[3], args[4]), 0) << row.name << " " << b;
      }
    }
  }
  // One comparison after all the calls covers the whole array, so it catches writes to uninvolved
  // elements too. It doesn't tell which routine made the change.
  EXPECT_EQ(std::memcmp(before.data(), element_states(), before.size()), 0);
}

}  // namespace
