// Short brains of tests/fixtures/motion/, one per family of motion
// instructions, compiled by the engine's compiler and run tic by tic on the
// runtime records by the brain pass: the positions and rotations they reach.
#include <string>
#include <vector>

#include "brain/brain.h"
#include "brain/brain_runtime.h"
#include "core/element_record.h"
#include "core/text_value.h"
#include "core/user_messages.h"
#include "motion_test_fixture.h"

namespace {

using namespace motion_test;

std::vector<std::string>* g_messages = nullptr;
int record_message(const TextValue& text, const TextValue&) {
  if (g_messages) g_messages->push_back(text_string(text));
  return 1;
}

class MotionBrains : public MotionTest {
 protected:
  // Element i runs fixture brains[i]; every record starts cleared and on.
  void compile(const std::vector<std::string>& brains) {
    count_ = int(brains.size());
    for (int i = 0; i < count_; ++i)
      text_assign(text_values.element_table[i], "E" + std::to_string(i) + "|a|s|" + test_support::fixtures_folder() +
                                        "motion/" + brains[size_t(i)] + "|0");
    std::vector<std::string> messages;
    g_messages = &messages;
    set_message_box_hook(record_message);
    compile_all_brains(count_);
    set_message_box_hook(nullptr);
    g_messages = nullptr;
    ASSERT_TRUE(messages.empty()) << messages.front();
  }
  // Tics of the engine's brain pass over elements 0 .. count - 1.
  void run(int tics) {
    elements.last = count_ - 1;
    for (int t = 0; t < tics; ++t) brain_pass();
  }
  // The k-th declared variable (0 = first) of element i.
  static int32_t variable(int i, int k) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&rec(i)) + 1020 - 4 * k);
  }
  int count_ = 0;
};

TEST_F(MotionBrains, FlightMovesMinusXOneMetrePerSecond) {
  compile({"flight.brn"});
  run(30);
  EXPECT_WORDS(rec(0).position, -30 * 17067, 0, 0);
  EXPECT_WORDS(rec(0).rotation, 0, 46080, 30 * 102) << "1rm is 102 angle units per tic";
  EXPECT_EQ(routines::speed_lz(ref(0), 0, 0, 0, 0), 17067);
}

TEST_F(MotionBrains, FallingBodyBouncesOffTheFloor) {
  compile({"falling.brn"});
  rec(0).position[1] = 512000;
  run(90);
  // The same tics by hand: v = (v - 2000) x 500 / 512 towards zero, y += v,
  // and below 0: y -= 4 v, v = -v.
  int32_t y = 512000, v = 0;
  bool bounced = false;
  for (int t = 0; t < 90; ++t) {
    v = int32_t(int64_t(v - 2000) * 500 / 512);
    y += v;
    if (y < 0) y -= 4 * v, v = -v, bounced = true;
  }
  EXPECT_TRUE(bounced);
  EXPECT_WORDS(rec(0).position, 0, y, 0);
  EXPECT_WORDS(rec(0).velocity, 0, v, 0);
}

TEST_F(MotionBrains, HomingApproachesItsTarget) {
  compile({"homing.brn", "idle.brn"});
  rec(1).position[0] = 10 * 512000;
  run(60);
  // While the target is ahead on x alone, x gains exactly 1000 per tic.
  int32_t x = 0, v = 0;
  for (int t = 0; t < 60; ++t) {
    if (x != 10 * 512000) v += x < 10 * 512000 ? 1000 : -1000;
    v = int32_t(int64_t(v) * 480 / 512);
    x += v;
  }
  EXPECT_WORDS(rec(0).position, x, 0, 0);
  EXPECT_WORDS(rec(0).velocity, v, 0, 0);
  EXPECT_WORDS(rec(1).position, 10 * 512000, 0, 0) << "the target stays";
}

TEST_F(MotionBrains, ChaserKeepsItsPlaceBehindTheLeader) {
  compile({"leader.brn", "chaser.brn", "slider.brn"});
  for (int t = 1; t <= 20; ++t) {
    run(1);
    EXPECT_WORDS(rec(0).position, 0, 0, 17067 * t);
    // The chaser starts on a multiple of 512 and lands on the goal rounded
    // down to one: floor((17,067 t - 2 metres) / 512) x 512.
    const int32_t goal_z = 17067 * t - 1024000;
    EXPECT_WORDS(rec(1).position, 0, 512000, (goal_z >> 9) << 9) << "tic " << t;
    // The slider lost its sideways 10 m/s at the first steer.
    EXPECT_WORDS(rec(2).velocity, 0, 0, 341340);
    EXPECT_WORDS(rec(2).position, 0, 0, 341340 * t);
    EXPECT_EQ(rec(2).rotation[1], 0);
  }
}

TEST_F(MotionBrains, TurretAndSentryFaceTheirTargets) {
  compile({"turret.brn", "idle.brn", "sentry.brn", "idle.brn"});
  rec(1).position[0] = -512000;  // on -x of the turret: heading 46,080
  set3(rec(2).position, 0, 0, 0);
  set3(rec(3).position, 0, 512000, 512000);  // up 45 degrees ahead of the sentry
  int32_t want = 0;
  for (int t = 0; t < 12; ++t) {
    run(1);
    want += (46080 - want) >> 1;
    EXPECT_EQ(rec(0).rotation[1], want) << "tic " << t;
    EXPECT_WORDS(rec(2).rotation, -23040, 0, 0);
  }
  rec(3).position[0] = 512000;  // now also on +x
  run(1);
  EXPECT_WORDS(rec(2).rotation, -64 * 282, -23040, 0)
      << "h = 1414, 1000 x 1024 / 1414 = 724 = A[282]; heading 45 degrees towards +x";
}

TEST_F(MotionBrains, RadarMeasuresItsTarget) {
  compile({"radar.brn", "idle.brn"});
  set3(rec(1).position, -3 * 512000, 0, 4 * 512000);
  rec(1).radius = 500;
  run(1);
  EXPECT_EQ(variable(0, 0), 5000 * 512) << "range: 5 metres";
  EXPECT_EQ(variable(0, 1), 295 * 64) << "heading: 2 x 4 / (-3 / 512) = -1365 = A[425]: 1440 - 425 - 720 eighths";
  EXPECT_EQ(rec(0).rotation[1], 295 * 64);
  EXPECT_EQ(variable(0, 2), 1) << "seen";
  rec(1).position[2] = 11 * 512000;  // beyond the 10-metre ray
  run(1);
  EXPECT_EQ(variable(0, 2), -1);
  rec(1).position[2] = 4 * 512000;
  rec(1).flags &= ~kFlagOn;  // off elements are never seen
  run(1);
  EXPECT_EQ(variable(0, 2), -1);
}

}  // namespace
