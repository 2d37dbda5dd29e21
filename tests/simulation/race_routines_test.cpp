// Races: the gate test on straight and slanted gates with heights, laps on a
// course, race positions by checkpoint and distance, the racer table with its
// limits and removal, the checkpoint table limits, and bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace {

constexpr double kMetre = 512000;  // position units
constexpr double kPi = 3.14159265358979323846;

int32_t ref(int element) { return int32_t(element_ref(element)); }
int32_t metres(double m) { return int32_t(std::lround(m * kMetre)); }

void place(int element, double x, double z, double y = 0) {
  ElementState& s = element_state(element);
  s.position[0] = metres(x);
  s.position[1] = metres(y);
  s.position[2] = metres(z);
}

void add_gate(double x1, double z1, double x2, double z2) {
  routines::checkpoint_add(metres(x1), metres(z1), metres(x2), metres(z2), 0);
}

class Race : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
    math_tables_load();
  }
  void SetUp() override {
    std::memset(element_states(), 0, sizeof(ElementState) * kElements);
    for (int i = 0; i < kElements; ++i) element_state(i).radius = 1000;  // 1 m
    race_init();
  }
};

TEST_F(Race, GateTestOnStraightAndSlantedGates) {
  // The gate runs from (x1, z1) at `angle` degrees for 10 m; the element sits
  // `along` metres from the first end and `across` metres to its side.
  const struct {
    double x1, z1, angle, along, across;
    int32_t passed;
  } cases[] = {
      // along +x, the gate of the edge-case list
      {0, 0, 0, 5, 0.9, -1},
      {0, 0, 0, 5, 1.1, 0},
      {0, 0, 0, -0.5, 0, 0},
      {0, 0, 0, 0, -1.0, -1},  // exactly the radius away, at the end
      {0, 0, 0, 10, 0, -1},
      {0, 0, 0, 10.5, 0, 0},
      // along -x: the ends are ordered first
      {10, 3, 180, 5, 0.9, -1},
      {10, 3, 180, 10.5, 0, 0},
      // along +z and -z
      {2, 0, 90, 5, -0.9, -1},
      {2, 0, 90, 5, 1.1, 0},
      {2, 10, 270, 9.9, 0.5, -1},
      {2, 10, 270, -0.5, 0, 0},
      // slanted gates in every quadrant, also with negative coordinates
      {0, 0, 30, 5, 0.9, -1},
      {0, 0, 30, 5, 1.1, 0},
      {0, 0, 30, -0.5, 0, 0},
      {0, 0, 30, 10.5, 0, 0},
      {-20, 7, 135, 2, -0.9, -1},
      {-20, 7, 135, 2, -1.1, 0},
      {5, -5, 225, 8, 0.8, -1},
      {5, -5, 225, 8, 1.2, 0},
      {-3, -3, 300, 1, 0, -1},
      {-3, -3, 300, 11, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("gate at " + std::to_string(c.angle) + " degrees, along " + std::to_string(c.along) +
                 ", across " + std::to_string(c.across));
    race_init();
    const double a = c.angle * kPi / 180, ux = std::cos(a), uz = std::sin(a);
    add_gate(c.x1, c.z1, c.x1 + 10 * ux, c.z1 + 10 * uz);
    place(0, c.x1 + c.along * ux - c.across * uz, c.z1 + c.along * uz + c.across * ux);
    EXPECT_EQ(checkpoint_passed(ref(0), 0), c.passed);
    EXPECT_EQ(routines::checkpoint(ref(0), 0, 0, 0, 0), c.passed);
  }
}

TEST_F(Race, GateHeightRangeAndZeroLengthGates) {
  add_gate(0, 0, 10, 0);
  routines::checkpoint_height_set(metres(2), metres(0), 0, 0, 0);
  const struct {
    double y;
    int32_t passed;
  } heights[] = {{0, -1}, {1.5, -1}, {2.0, -1}, {2.1, 0}, {-0.1, 0}};
  for (const auto& h : heights) {
    place(0, 5, 0, h.y);
    EXPECT_EQ(checkpoint_passed(ref(0), 0), h.passed) << "y " << h.y;
  }
  // Without a height set, any height passes.
  add_gate(0, 0, 0, 10);
  place(0, 0, 5, 5000);
  EXPECT_EQ(checkpoint_passed(ref(0), 1), -1);
  // A gate of no length is never passed, even by an element standing on it.
  add_gate(3, 3, 3, 3);
  place(0, 3, 3);
  EXPECT_EQ(checkpoint_passed(ref(0), 2), 0);
}

TEST_F(Race, LapsOnAThreeCheckpointCourse) {
  for (double x : {0.0, 10.0, 20.0}) add_gate(x, -5, x, 5);
  routines::race_on(ref(0), 0, 0, 0, 0);
  const struct {
    double x;
    int32_t lap, next;
  } steps[] = {
      {-5, -1, 0},  // before the start line
      {0, 0, 1},    // crossed checkpoint 0
      {0, 0, 1},    // staying on it passes nothing more
      {10, 0, 2},
      {20, 0, 0},   // lap 1 is counted, but the start line is still ahead
      {15, 0, 0},
      {0, 1, 1},    // checkpoint 0 for the second time
  };
  for (const auto& s : steps) {
    place(0, s.x, 0);
    race_update();
    EXPECT_EQ(routines::race_lap(ref(0), 0, 0, 0, 0), s.lap) << "at x " << s.x;
    EXPECT_EQ(routines::race_next_checkpoint(ref(0), 0, 0, 0, 0), s.next) << "at x " << s.x;
  }
  EXPECT_EQ(race_tables().racers[0].lap, 1);
}

TEST_F(Race, NothingAdvancesWithoutCheckpoints) {
  routines::race_on(ref(0), 0, 0, 0, 0);
  place(0, 0, 0);
  race_update();
  EXPECT_EQ(routines::race_lap(ref(0), 0, 0, 0, 0), -1);
  EXPECT_EQ(routines::race_next_checkpoint(ref(0), 0, 0, 0, 0), 0);
}

TEST_F(Race, PositionsByLapCheckpointAndDistanceSteps) {
  add_gate(-5, 0, 5, 0);   // checkpoint 0, centre (0, 0)
  add_gate(-5, 50, 5, 50);  // checkpoint 1, centre (0, 50 m)
  for (int i = 0; i < 3; ++i) routines::race_on(ref(i), 0, 0, 0, 0);
  auto position = [](int i) { return routines::race_position(ref(i), 0, 0, 0, 0); };
  // All heading for checkpoint 0 on lap 0: ranked by distance to its centre
  // in steps of 512 mm.
  place(0, 10.0, 0);    // 10,000 mm: step 19
  place(1, 10.2, 0);    // 10,200 mm: step 19 as well
  place(2, 10.3, 0);    // 10,300 mm: step 20
  EXPECT_EQ(position(0), 1);
  EXPECT_EQ(position(1), 1) << "the same step shares the place";
  EXPECT_EQ(position(2), 3);
  // A later checkpoint beats any distance, a higher lap beats the checkpoint.
  routines::race_next_checkpoint_set(ref(2), 1, 0, 0, 0);
  EXPECT_EQ(position(2), 1);
  EXPECT_EQ(position(0), 2);
  routines::race_lap_set(ref(1), 1, 0, 0, 0);
  EXPECT_EQ(position(1), 1);
  EXPECT_EQ(position(2), 2);
  EXPECT_EQ(position(0), 3);
  // Not racing.
  EXPECT_EQ(position(3), -1);
  // A next checkpoint outside the table counts its distance from the origin.
  routines::race_next_checkpoint_set(ref(0), 5000, 0, 0, 0);
  routines::race_next_checkpoint_set(ref(2), 5000, 0, 0, 0);
  routines::race_lap_set(ref(1), 0, 0, 0, 0);
  place(2, 30, 0);
  EXPECT_EQ(position(0), 1);
  EXPECT_EQ(position(2), 2);
}

TEST_F(Race, RacerTableLimitsAndRemovalByMovingTheLast) {
  // race_on of an element already racing changes nothing.
  routines::race_on(ref(7), 0, 0, 0, 0);
  routines::race_lap_set(ref(7), 3, 0, 0, 0);
  routines::race_next_checkpoint_set(ref(7), 2, 0, 0, 0);
  routines::race_on(ref(7), 0, 0, 0, 0);
  EXPECT_EQ(race_tables().racer_count, 1);
  EXPECT_EQ(routines::race_lap(ref(7), 0, 0, 0, 0), 3);
  EXPECT_EQ(routines::race_next_checkpoint(ref(7), 0, 0, 0, 0), 2);

  // Every element enters: the 256th is ignored.
  for (int i = 0; i < kElements; ++i) routines::race_on(ref(i), 0, 0, 0, 0);
  EXPECT_EQ(race_tables().racer_count, kRacersMax);
  EXPECT_EQ(routines::race_lap(ref(254), 0, 0, 0, 0), -1) << "racing, before the start line";
  EXPECT_EQ(routines::race_next_checkpoint(ref(254), 0, 0, 0, 0), 0);
  EXPECT_EQ(routines::race_next_checkpoint(ref(255), 0, 0, 0, 0), -1) << "not racing";
  routines::race_lap_set(ref(255), 9, 0, 0, 0);
  EXPECT_EQ(routines::race_lap(ref(255), 0, 0, 0, 0), -1);

  // Removing the first racer moves the last one into its place.
  const Racer last = race_tables().racers[kRacersMax - 1];
  routines::race_off(ref(7), 0, 0, 0, 0);
  EXPECT_EQ(race_tables().racer_count, kRacersMax - 1);
  EXPECT_EQ(race_tables().racers[0].element, last.element);
  EXPECT_EQ(race_tables().racers[kRacersMax - 1].element, 0u);
  EXPECT_EQ(routines::race_lap(ref(7), 0, 0, 0, 0), -1);
  routines::race_off(ref(7), 0, 0, 0, 0);  // not racing: nothing
  EXPECT_EQ(race_tables().racer_count, kRacersMax - 1);
  // Now there is room for one more.
  routines::race_on(ref(255), 0, 0, 0, 0);
  EXPECT_EQ(routines::race_next_checkpoint(ref(255), 0, 0, 0, 0), 0);
}

TEST_F(Race, CheckpointTableLimitsAndReset) {
  for (int i = 0; i < kCheckpoints + 1; ++i) add_gate(i, 0, i, 1);
  EXPECT_EQ(race_tables().checkpoint_count, kCheckpoints);
  place(0, 999, 0.5);
  EXPECT_EQ(checkpoint_passed(ref(0), 999), -1);
  EXPECT_EQ(race_tables().checkpoints[999].x1, 999000) << "the 1001st gate did not replace the last";
  for (int32_t n : {-1, kCheckpoints, INT32_MIN, INT32_MAX})
    EXPECT_EQ(routines::checkpoint(ref(0), n, 0, 0, 0), 0) << n;

  // Heights go to the last gate added.
  routines::checkpoint_height_set(metres(1), metres(-1), 0, 0, 0);
  EXPECT_EQ(race_tables().checkpoints[999].top, 1000);
  EXPECT_EQ(race_tables().checkpoints[999].bottom, -1000);
  EXPECT_EQ(race_tables().checkpoints[998].top, INT32_MAX);

  // A reset empties the table and leaves the racers as they were.
  routines::race_on(ref(0), 0, 0, 0, 0);
  routines::race_lap_set(ref(0), 2, 0, 0, 0);
  routines::race_next_checkpoint_set(ref(0), 4, 0, 0, 0);
  routines::checkpoint_reset(0, 0, 0, 0, 0);
  EXPECT_EQ(race_tables().checkpoint_count, 0);
  EXPECT_EQ(race_tables().checkpoints[999].top, INT32_MAX);
  EXPECT_EQ(race_tables().checkpoints[999].bottom, INT32_MIN);
  EXPECT_EQ(race_tables().checkpoints[3].x1, 0);
  EXPECT_EQ(routines::race_lap(ref(0), 0, 0, 0, 0), 2);
  EXPECT_EQ(routines::race_next_checkpoint(ref(0), 0, 0, 0, 0), 4);
  // Without checkpoints a height has no gate to go to.
  routines::checkpoint_height_set(5, 5, 0, 0, 0);
  EXPECT_EQ(race_tables().checkpoints[0].top, INT32_MAX);
  // Coordinates are kept in millimetres, shifted arithmetically.
  routines::checkpoint_add(-513, 1023, 1024, -1, 0);
  const Checkpoint& c = race_tables().checkpoints[0];
  EXPECT_EQ(c.x1, -2);
  EXPECT_EQ(c.z1, 1);
  EXPECT_EQ(c.x2, 2);
  EXPECT_EQ(c.z2, -1);
}

TEST_F(Race, BadElementArgumentsChangeNothing) {
  add_gate(0, 0, 10, 0);
  place(0, 5, 0);
  const int32_t bad[] = {0, 1, -1, ref(0) + 4, ref(255) + int32_t(kRecordSize), INT32_MIN};
  for (int32_t e : bad) {
    SCOPED_TRACE(e);
    EXPECT_EQ(checkpoint_passed(e, 0), 0);
    routines::race_on(e, 0, 0, 0, 0);
    EXPECT_EQ(race_tables().racer_count, 0);
    EXPECT_EQ(routines::race_lap(e, 0, 0, 0, 0), -1);
    EXPECT_EQ(routines::race_next_checkpoint(e, 0, 0, 0, 0), -1);
    EXPECT_EQ(routines::race_position(e, 0, 0, 0, 0), -1);
    routines::race_lap_set(e, 1, 0, 0, 0);
    routines::race_off(e, 0, 0, 0, 0);
  }
  race_update();
  EXPECT_EQ(race_tables().racer_count, 0);
}

}  // namespace
