// The synchronisation around one element's brain: an owned element's values
// published for the packet; another machine's element put back where its
// local brain moved it and steered towards the received values; the jump of
// an element that appears; the element-side brain functions.
#include <gtest/gtest.h>

#include <cstring>

#include "brain/brain.h"
#include "brain/brain_runtime.h"
#include "core/math_tables.h"
#include "net/net.h"
#include "simulation/simulation.h"

namespace {

class NetworkSync : public ::testing::Test {
 protected:
  void SetUp() override {
    network_state_clear();
    for (int e = 0; e < kElements; ++e) std::memset(&element_state(e), 0, sizeof(ElementState));
    elements.last = 5;
    run_state.network_list_count = 0;
    brain_runtime_reset();
    network_state().mode = -1;
    network_state().machine_number = 1;
  }
  void TearDown() override { network_state_clear(); }
};

TEST_F(NetworkSync, AnOwnedElementPublishesItsPositionItsChangeAndTheShorterTurn) {
  ElementState& r = element_state(1);
  r.machine = 1;
  r.network_flags = kNetVelocity | kNetPosition | kNetSpin | kNetRotation | kNetOnBit;
  r.position[0] = 1000;
  r.rotation[1] = kFullTurn - 100;
  r.flags = kFlagOn | kFlagVisible;
  network_before_brain(1);
  // What the brain does: moves 50 along x and turns 300 the short way over 0.
  r.position[0] += 50;
  r.rotation[1] = 200;
  network_after_brain(1);
  const int32_t* out = network_state().outgoing[1];
  const int32_t want[] = {50, 0, 0, 1050, 0, 0, 0, 300, 0, 0, 200, 0, int32_t(kFlagOn | kFlagVisible)};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(out[k], want[k]) << "value " << k;
  EXPECT_EQ(r.position[0], 1050) << "the owner's own move stays";
}

TEST_F(NetworkSync, AnotherMachinesElementIsPutBackAndSteeredTowardsWhatArrived) {
  ElementState& r = element_state(2);
  r.machine = 2;
  // Position and velocity with smoothing 2 (bits 2-3 = 1), rotation with 1.
  r.network_flags = kNetVelocity | kNetPosition | (1u << 2) | kNetRotation;
  r.position[0] = 1000;
  r.rotation[2] = 10;
  network_before_brain(2);
  r.position[0] = 99999;  // the local brain's move is not this machine's to make
  r.velocity[0] = 77;
  r.rotation[2] = 5000;
  // Nothing received yet: put back, then moved on by the remembered velocity (0).
  network_after_brain(2);
  EXPECT_EQ(r.position[0], 1000);
  EXPECT_EQ(r.velocity[0], 0);
  EXPECT_EQ(r.rotation[2], 10);

  // Received: velocity 8, position 1400, rotation -90 (the short way from 10).
  auto& slot = network_state().slots[2];
  const int32_t values[] = {8, 0, 0, 1400, 0, 0, 0, 0, -90};
  for (int k = 0; k < 9; ++k) slot[k + 1] = values[k];
  slot[0] = 0;
  network_before_brain(2);
  network_after_brain(2);
  // velocity = 8 + (1400 - 1000) / 4 = 108; position = 1000 + 108.
  EXPECT_EQ(r.velocity[0], 108);
  EXPECT_EQ(r.position[0], 1108);
  // spin = (-90 - 10) / 2 = -50; rotation = 10 - 50.
  EXPECT_EQ(r.spin[2], -50);
  EXPECT_EQ(r.rotation[2], -40);
  // Every step until new values arrive steers towards the same ones:
  // velocity = 8 + (1400 - 1108) / 4 = 81.
  network_before_brain(2);
  network_after_brain(2);
  EXPECT_EQ(r.velocity[0], 81);
  EXPECT_EQ(r.position[0], 1189);
  // An owner standing still: its copy settles where it stands.
  slot[1] = 0;
  for (int i = 0; i < 40; ++i) {
    network_before_brain(2);
    network_after_brain(2);
  }
  EXPECT_NEAR(r.position[0], 1400, 4);
}

TEST_F(NetworkSync, AnElementSwitchedOnElsewhereJumpsThereAtRest) {
  ElementState& r = element_state(3);
  r.machine = 2;
  r.network_flags = kNetPosition | kNetOnBit;
  r.velocity[1] = 40;
  auto& slot = network_state().slots[3];
  slot[1] = 5000, slot[2] = 6000, slot[3] = 7000, slot[4] = int32_t(kFlagOn);
  slot[0] = 0;
  network_before_brain(3);
  network_after_brain(3);
  EXPECT_TRUE(r.flags & kFlagOn);
  EXPECT_EQ(r.position[0], 5000);
  EXPECT_EQ(r.position[2], 7000);
  EXPECT_EQ(r.velocity[1], 0);
  // Switched off there: taken over here.
  slot[4] = 0;
  slot[0] = 0;
  network_before_brain(3);
  network_after_brain(3);
  EXPECT_FALSE(r.flags & kFlagOn);
}

TEST(NetworkElementFunctions, ElementFindWalksCountsAndStopsBeforeTheEnds) {
  for (int e = 0; e < kElements; ++e) std::memset(&element_state(e), 0, sizeof(ElementState));
  elements.last = 6;
  // Identifiers 1, 2, 1, 1, 2, 1, 1; on: 0, 2, 3, 6; machines 0, 1, 2, ...
  const uint32_t ids[] = {1, 2, 1, 1, 2, 1, 1};
  for (int e = 0; e <= 6; ++e) {
    element_state(e).element_id = ids[e];
    element_state(e).machine = e;
  }
  for (int e : {0, 2, 3, 6}) element_state(e).flags |= kFlagOn;
  const auto ref = [](int e) { return int32_t(element_ref(e)); };
  struct Case {
    int from, count, mode, mask, want;  // want -1: 0 (nothing)
  };
  const Case cases[] = {
      {0, 1, 1, 1, 2},    // the next with bit 0
      {0, 2, 1, 1, 3},
      {0, 3, 1, 1, 5},
      {0, 4, 1, 1, -1},   // element 6 is the last: never tested
      {0, 1, 2, 1, 5},    // the next switched off
      {0, 1, 3, 2, -1},   // none of 1 and 4 is on
      {6, 1, -1, 1, 5},   // backwards
      {6, 1, -3, 1, 3},
      {3, 2, -1, 1, -1},  // element 0 is never tested backwards
      {4, 0, 1, 1, 4},    // count 0 gives e
      {4, 1, 0, 1, -1},
  };
  for (const Case& c : cases) {
    const int32_t got = routines::element_find(ref(c.from), c.count, c.mode, c.mask, 0);
    EXPECT_EQ(got, c.want < 0 ? 0 : ref(c.want)) << c.from << " " << c.count << " " << c.mode << " " << c.mask;
  }
  EXPECT_EQ(routines::machine_element_find(ref(0), 5, 1, 1, 0), ref(5));
  EXPECT_EQ(routines::machine_element_find(ref(0), 4, 1, 1, 0), 0) << "machine 4's element has identifier 2";
  EXPECT_EQ(routines::machine_element(ref(4), 0, 0, 0, 0), 4);
  EXPECT_EQ(routines::machine_element(12345, 0, 0, 0, 0), 0);
  routines::disable(ref(2), 0, 0, 0, 0);
  EXPECT_TRUE(element_state(2).flags & kFlagDisabled);
  routines::enable(ref(2), 0, 0, 0, 0);
  EXPECT_FALSE(element_state(2).flags & kFlagDisabled);
}

}  // namespace
