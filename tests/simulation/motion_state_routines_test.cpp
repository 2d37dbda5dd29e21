// The position, rotation, velocity and spin instructions: getters, setters,
// adders, copies, the integration steps, random placement, and the checked
// element argument.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace {

// Calls the motion routines directly and checks both what they return and what they leave in the
// element records. The table of families lets one loop put the same get, set, add and copy checks
// to four vectors, while the behaviour peculiar to rotations, integration and random placement has
// tests of its own. Elements are passed to routines as integer references, and the raw words of a
// record are read beside them, so a wrong getter can't hide a wrong setter. Each test starts from
// zeroed records.
struct Family {
  const char* name;
  int word;  // first word of the vector in the record
  Routine get[3], set[3], add[3], copy;
};

// The vectors lie back to back, three words each, so a family's first word plus the axis (0 to 2)
// is the word its routines must touch: rotation z is 6 + 2 = 8.
const Family kFamilies[] = {
    {"position", 3,
     {routines::position_x, routines::position_y, routines::position_z},
     {routines::position_x_set, routines::position_y_set, routines::position_z_set},
     {routines::position_x_add, routines::position_y_add, routines::position_z_add}, routines::position_copy},
    {"rotation", 6,
     {routines::rotation_x, routines::rotation_y, routines::rotation_z},
     {routines::rotation_x_set, routines::rotation_y_set, routines::rotation_z_set},
     {routines::rotation_x_add, routines::rotation_y_add, routines::rotation_z_add}, routines::rotation_copy},
    {"velocity", 9,
     {routines::velocity_x, routines::velocity_y, routines::velocity_z},
     {routines::velocity_x_set, routines::velocity_y_set, routines::velocity_z_set},
     {routines::velocity_x_add, routines::velocity_y_add, routines::velocity_z_add}, routines::velocity_copy},
    {"spin", 12,
     {routines::spin_x, routines::spin_y, routines::spin_z},
     {routines::spin_x_set, routines::spin_y_set, routines::spin_z_set},
     {routines::spin_x_add, routines::spin_y_add, routines::spin_z_add}, routines::spin_copy},
};

// Returns a reference into the live record, so tests both read and plant values through it; w
// counts 32-bit words, not bytes.
int32_t& word(int element, int w) { return reinterpret_cast<int32_t*>(&element_state(element))[w]; }
int32_t ref(int element) { return int32_t(element_ref(element)); }

class MotionState : public ::testing::Test {
 protected:
  // Zeroing also clears the flags, so rotation_copy adds no child rotation unless a test sets
  // kFlagChildRotation.
  void SetUp() override { std::memset(element_states(), 0, sizeof(ElementState) * kElements); }
};

TEST_F(MotionState, GettersSettersAddersAndCopies) {
  for (const Family& f : kFamilies) {
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(std::string(f.name) + " axis " + std::to_string(axis));
      EXPECT_EQ(f.set[axis](ref(5), 1000, 0, 0, 0), 1000);
      EXPECT_EQ(word(5, f.word + axis), 1000);
      EXPECT_EQ(f.add[axis](ref(5), -250, 0, 0, 0), 750);
      EXPECT_EQ(word(5, f.word + axis), 750);
      EXPECT_EQ(f.get[axis](ref(5), 0, 0, 0, 0), 750);
      EXPECT_EQ(word(4, f.word + axis), 0) << "the neighbour is untouched";
      // 750 + 2,147,483,647 passes the top of the range and becomes -2,147,482,899; the expected
      // value is summed unsigned because signed overflow is undefined in C++.
      f.add[axis](ref(5), INT32_MAX, 0, 0, 0);
      EXPECT_EQ(word(5, f.word + axis), int32_t(750u + uint32_t(INT32_MAX))) << "adding wraps";
    }
    // Three different values, so a copy that swapped or repeated an axis would show.
    for (int axis = 0; axis < 3; ++axis) word(1, f.word + axis) = 10 * (axis + 1);
    f.copy(ref(1), ref(2), 0, 0, 0);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(word(2, f.word + axis), 10 * (axis + 1)) << f.name;
  }
}

TEST_F(MotionState, RotationsAreStoredAsGivenAndReadNormalised) {
  // A full turn is 184,320 units and reads fall in 0 to 184,319, negatives included: INT32_MIN +
  // 11,651 turns = 28,672.
  const struct {
    int32_t stored, read;
  } cases[] = {{184320, 0}, {-1, 184319}, {46080, 46080}, {184320 * 3 + 5, 5}, {INT32_MIN, 28672}};
  for (const auto& c : cases) {
    routines::rotation_y_set(ref(0), c.stored, 0, 0, 0);
    EXPECT_EQ(element_state(0).rotation[1], c.stored);
    EXPECT_EQ(routines::rotation_y(ref(0), 0, 0, 0, 0), c.read) << c.stored;
  }
  // Spins are words like the others, not angles.
  routines::spin_z_set(ref(0), -1, 0, 0, 0);
  EXPECT_EQ(routines::spin_z(ref(0), 0, 0, 0, 0), -1);
}

TEST_F(MotionState, RotationCopyAddsTheChildRotation) {
  ElementState& a = element_state(0);
  a.rotation[0] = 100, a.rotation[1] = 200, a.rotation[2] = 300;
  a.child_rotation[0] = 1, a.child_rotation[1] = 2, a.child_rotation[2] = 3;
  routines::rotation_copy(ref(0), ref(1), 0, 0, 0);
  EXPECT_EQ(element_state(1).rotation[1], 200) << "without flag bit 3 the child rotation is not valid";
  a.flags |= kFlagChildRotation;
  routines::rotation_copy(ref(0), ref(1), 0, 0, 0);
  EXPECT_EQ(element_state(1).rotation[0], 101);
  EXPECT_EQ(element_state(1).rotation[1], 202);
  EXPECT_EQ(element_state(1).rotation[2], 303);
  // Source and destination are one record here, and the child rotation is still added: 300 + 3 =
  // 303.
  routines::rotation_copy(ref(0), ref(0), 0, 0, 0);
  EXPECT_EQ(a.rotation[2], 303) << "an element copied onto itself";
}

TEST_F(MotionState, IntegrationSteps) {
  ElementState& s = element_state(3);
  s.position[0] = 5, s.velocity[0] = 17067, s.velocity[1] = -1, s.velocity[2] = 2;
  s.rotation[1] = 184000, s.spin[1] = 1000;
  // Each call adds the velocity once, with no time factor: x goes 5, 17,072, 34,139.
  routines::velocity_update(ref(3), 0, 0, 0, 0);
  routines::velocity_update(ref(3), 0, 0, 0, 0);
  EXPECT_EQ(s.position[0], 5 + 2 * 17067);
  EXPECT_EQ(s.position[1], -2);
  EXPECT_EQ(s.position[2], 4);
  routines::spin_update(ref(3), 0, 0, 0, 0);
  EXPECT_EQ(s.rotation[1], 185000) << "the stored rotation is not normalised";
  // 185,000 - 184,320 = 680: only the getter takes off the full turn.
  EXPECT_EQ(routines::rotation_y(ref(3), 0, 0, 0, 0), 680);
}

TEST_F(MotionState, RandomPositionXz) {
  // This fixture loads no tables, so the test does; the folder is set first because
  // math_tables_load takes no path.
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  math_tables_load();
  ElementState& s = element_state(0);
  // A marker for the height, which the placement must leave alone.
  s.position[1] = 77;
  for (int k = 0; k < 100; ++k) {
    routines::random_position_xz(ref(0), -1000, 1000, 50, 60);
    EXPECT_TRUE(s.position[0] >= -1000 && s.position[0] <= 1000) << s.position[0];
    EXPECT_TRUE(s.position[2] >= 50 && s.position[2] <= 60) << s.position[2];
    EXPECT_EQ(s.position[1], 77);
  }
}

TEST_F(MotionState, ABadElementReferenceGivesZeroAndChangesNothing) {
  // Every word gets a value of its own (w stays below 1000), so a stray write or a copy between
  // records changes the bytes.
  for (int i = 0; i < kElements; ++i)
    for (int w = 0; w < 256; ++w) word(i, w) = i * 1000 + w;
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(element_states()),
                              reinterpret_cast<uint8_t*>(element_states()) + kElements * sizeof(ElementState));
  // In order: zero, off a record's start by one word, one record before the first, one past the
  // last, -1, and the middle of a record.
  const int32_t bad[] = {0, ref(0) + 4, ref(0) - 1024, ref(255) + 1024, -1, int32_t(element_ref(0) + 512)};
  for (int32_t e : bad) {
    for (const Family& f : kFamilies) {
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(f.get[axis](e, 0, 0, 0, 0), 0);
        EXPECT_EQ(f.set[axis](e, 9, 0, 0, 0), 0);
        EXPECT_EQ(f.add[axis](e, 9, 0, 0, 0), 0);
      }
      // The bad reference is tried as source and then as destination; either must stop the copy.
      EXPECT_EQ(f.copy(e, ref(1), 0, 0, 0), 0);
      EXPECT_EQ(f.copy(ref(1), e, 0, 0, 0), 0);
    }
    // Results aren't checked for these three; the byte comparison at the end catches any write.
    routines::velocity_update(e, 0, 0, 0, 0);
    routines::spin_update(e, 0, 0, 0, 0);
    routines::random_position_xz(e, 1, 2, 3, 4);
  }
  EXPECT_EQ(std::memcmp(before.data(), element_states(), before.size()), 0);
}

}  // namespace
