// The packet in one process: its byte layout, the send schedule (a header
// alone every 90 steps, the early send once every active machine was heard),
// the activity counters, and malformed packets dropped whole and counted.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brain/brain.h"
#include "brain/brain_runtime.h"
#include "net/net.h"

namespace {

// Runs the packet code inside one process by putting a recording function in place of the network
// send hook. Tests set up elements and the shared list, call layout() so that the consistency
// value matches them, then either step the schedule and look at the recorded packets or hand bytes
// straight to network_packet_take. All of this state is global, so the fixture resets it before
// each test.
std::vector<std::vector<uint8_t>> g_sent;
void capture(const uint8_t* data, size_t size) { g_sent.emplace_back(data, data + size); }

// Appends the low byte first, whatever the byte order of the machine: 1212 (0x4BC) becomes BC 04
// 00 00.
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}
// The caller makes sure that four bytes exist at this offset. Bytes are widened before the shift,
// so a top byte of 0x80 or more does not run into the sign of an int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

class NetworkPacket : public ::testing::Test {
 protected:
  void SetUp() override {
    network_state_clear();
    for (int e = 0; e < kElements; ++e) std::memset(&element_state(e), 0, sizeof(ElementState));
    // The last valid element index; the tests use elements 1 to 3, and an index such as 200 lies
    // past the end.
    elements.last = 3;
    run_state.network_list_count = 0;
    brain_runtime_reset();
    tic_counter = 1;
    g_sent.clear();
    network_send = capture;
    network_state().mode = -1;
  }
  void TearDown() override { network_state_clear(); }
  // The layout the receiver reads packets against, as a pass copies it.
  void layout() {
    // The value sums the network words and the list, so a test sets those first and calls layout()
    // afterwards.
    network_consistency_compute();
    network_apply_received();
  }
  // The counter moves after the step, so a test that sets tic_counter to 128 and runs one step has
  // that step see 128.
  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      network_step();
      ++tic_counter;
    }
  }
};

TEST_F(NetworkPacket, WithNothingSharedTheSixByteHeaderGoesOutEvery90Steps) {
  network_state().machine_number = 7;
  layout();
  // With an interval of 90 this is 181 steps, sending at steps 1, 91 and 181; one step fewer would
  // give only two packets.
  steps(1 + 2 * kSendInterval);
  ASSERT_EQ(g_sent.size(), 3u) << "the first step, then every 90 steps";
  for (const auto& p : g_sent) {
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(get32(p, 0), run_state.network_consistency);
    EXPECT_EQ(p[4] | p[5] << 8, 7);
  }
}

TEST_F(NetworkPacket, EntriesAndListPartFollowTheNetworkWordsInElementOrder) {
  // Element 1: velocity and position; 2: rotation, display byte and frame; 3
  // another machine's.
  ElementState& one = element_state(1);
  one.network_flags = kNetVelocity | kNetPosition;
  one.machine = 4;
  ElementState& two = element_state(2);
  two.network_flags = kNetRotation | kNetOnBit | kNetFrame | (3u << 6);
  two.machine = 4;
  element_state(3).network_flags = kNetPosition;
  element_state(3).machine = 5;
  network_state().machine_number = 4;
  // Each item is a global's index and its owner. Machine 4 sends its own item and the one with
  // owner 0, even without the host flag, but not machine 5's.
  run_state.network_list[0] = {12, 4};
  run_state.network_list[1] = {13, 5};
  run_state.network_list[2] = {14, 0};
  run_state.network_list_count = 3;
  brain_runtime().globals[12] = 1212;
  brain_runtime().globals[14] = -14;
  int32_t* out1 = network_state().outgoing[1];
  for (int k = 0; k < 6; ++k) out1[k] = 100 + k;
  int32_t* out2 = network_state().outgoing[2];
  for (int k = 0; k < 5; ++k) out2[k] = 200 + k;
  layout();
  const std::vector<uint8_t> p = network_packet_build();
  std::vector<uint8_t> want;
  put32(want, run_state.network_consistency);
  want.push_back(4), want.push_back(0);
  put32(want, 1);
  for (int k = 0; k < 6; ++k) put32(want, uint32_t(100 + k));
  put32(want, 2);
  for (int k = 0; k < 3; ++k) put32(want, uint32_t(200 + k));
  want.push_back(uint8_t(203));
  put32(want, 204);
  // This marker stands where an element index would and opens the list part: a count, then pairs
  // of byte offset and value. Items take 8 bytes, so the third one is at offset 16.
  put32(want, 0xFFFFFFFFu);
  put32(want, 2);
  put32(want, 0), put32(want, 1212);
  put32(want, 16), put32(want, uint32_t(-14));
  // The whole packet is 6 + 28 + 21 + 8 + 16 = 79 bytes. The 3u << 6 bits of element 2 add nothing
  // to it, though they do count in the consistency value.
  EXPECT_EQ(p, want);
  // The consistency value: the network words and the list's words.
  EXPECT_EQ(run_state.network_consistency, 0x3u + (0x20u | 0x100 | 0x400 | 0xC0) + 0x2u + 12 + 4 + 13 + 5 + 14);

  // Read back on another machine: the slots, then the list values.
  network_state().machine_number = 9;
  ASSERT_TRUE(network_packet_take(p.data(), p.size()));
  // Word 0 of a slot is 0 once an entry has arrived and -1 while none has; the values follow from
  // word 1.
  EXPECT_EQ(network_state().slots[1][0], 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(network_state().slots[1][k + 1], 100 + k);
  EXPECT_EQ(network_state().slots[2][4], 203);
  EXPECT_EQ(network_state().slots[2][5], 204);
  EXPECT_EQ(network_state().slots[3][0], -1);
  EXPECT_EQ(network_state().activity[4], 1);
  // Cleared after the packet was taken, so the 1212 below shows that network_apply_received writes
  // the global.
  brain_runtime().globals[12] = 0;
  network_apply_received();
  EXPECT_EQ(brain_runtime().globals[12], 1212);
  EXPECT_EQ(brain_runtime().globals[14], -14);
}

TEST_F(NetworkPacket, TheHostAlsoSendsTheElementsOfMachineZero) {
  element_state(1).network_flags = kNetPosition;
  element_state(1).machine = 0;
  network_state().machine_number = 2;
  layout();
  EXPECT_EQ(network_packet_build().size(), 6u);
  network_state().host_flag = -1;
  // Header, element index and three position words make 22 bytes; with an empty list the end
  // marker is left out too.
  EXPECT_EQ(network_packet_build().size(), 6u + 4 + 12);
}

TEST_F(NetworkPacket, HearingEveryActiveMachineSendsAtOnceAndCountersHalveEvery128Steps) {
  layout();
  steps(1);  // the first packet
  ASSERT_EQ(g_sent.size(), 1u);
  std::vector<uint8_t> from3, from5;
  put32(from3, run_state.network_consistency), from3.push_back(3), from3.push_back(0);
  put32(from5, run_state.network_consistency), from5.push_back(5), from5.push_back(0);
  // No machine is active yet: any packet asks for the send.
  network_packet_take(from3.data(), from3.size());
  steps(1);
  EXPECT_EQ(g_sent.size(), 2u);
  for (int i = 0; i < 5; ++i) network_packet_take(from3.data(), from3.size()), network_packet_take(from5.data(), from5.size());
  tic_counter = 128;
  steps(1);  // halved: 6 -> 3 and 5 -> 2; two active machines
  EXPECT_EQ(network_state().activity[3], 3);
  EXPECT_EQ(network_state().activity[5], 2);
  EXPECT_EQ(network_state().active_machines, 2);
  const size_t before = g_sent.size();
  network_packet_take(from3.data(), from3.size());
  steps(1);
  EXPECT_EQ(g_sent.size(), before) << "one of two active machines heard";
  // Machine 3's packet came before the previous step and still counts, so this one completes the
  // pair.
  network_packet_take(from5.data(), from5.size());
  steps(1);
  EXPECT_EQ(g_sent.size(), before + 1);
}

TEST_F(NetworkPacket, MalformedPacketsAreDroppedWholeAndCounted) {
  element_state(1).network_flags = kNetPosition;
  run_state.network_list[0] = {5, 0};
  run_state.network_list_count = 1;
  layout();
  const auto header = [] {
    std::vector<uint8_t> b;
    put32(b, run_state.network_consistency);
    b.push_back(2), b.push_back(0);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the header", {1, 2, 3}});
  {
    auto b = header();
    put32(b, 1), put32(b, 7);  // an entry of 12 value bytes with 4
    cases.push_back({"an entry cut short", b});
  }
  {
    auto b = header();
    put32(b, 0xFFFFFFFFu), put32(b, 3), put32(b, 0), put32(b, 1);
    cases.push_back({"a list count beyond the bytes", b});
  }
  {
    auto b = header();
    // With one item in the list the only valid offset is 0; 8 is already the end.
    put32(b, 0xFFFFFFFFu), put32(b, 1), put32(b, 8), put32(b, 1);
    cases.push_back({"a list offset beyond the list", b});
  }
  {
    auto b = header();
    put32(b, 0xFFFFFFFFu), put32(b, 1), put32(b, 3), put32(b, 1);
    cases.push_back({"a list offset inside an item", b});
  }
  {
    auto b = header();
    put32(b, 1), put32(b, 1), put32(b, 2), put32(b, 3);
    // The count times 8 bytes does not fit in 32 bits, so a size check has to allow for that. The
    // good entry before it must not reach the slot either, so nothing may be stored until the
    // whole packet has been checked.
    put32(b, 0xFFFFFFFFu), put32(b, 0x7FFFFFFF);
    cases.push_back({"a good entry, then a huge list count", b});
  }
  // The cases share one state, so the counter has to grow by exactly one per case, from 1 to 5.
  uint32_t dropped = 0;
  for (const Case& c : cases) {
    EXPECT_FALSE(network_packet_take(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_EQ(network_state().packets_malformed, ++dropped) << c.what;
    EXPECT_EQ(network_state().slots[1][0], -1) << c.what << ": nothing of it is kept";
    EXPECT_EQ(network_state().activity[2], 0) << c.what;
  }
  // An element index past the last element ends the entries; what came
  // before is kept.
  auto b = header();
  put32(b, 1), put32(b, 1), put32(b, 2), put32(b, 3);
  // Element 200 is past the last one, 3. Unlike the cases above, this packet is accepted.
  put32(b, 200), put32(b, 9);
  EXPECT_TRUE(network_packet_take(b.data(), b.size()));
  EXPECT_EQ(network_state().slots[1][0], 0);
  EXPECT_EQ(network_state().slots[1][3], 3);
}

TEST_F(NetworkPacket, AnotherProjectsPacketRaisesTheMismatchFlagUntilAStepOf64ReadsIt) {
  layout();
  std::vector<uint8_t> b;
  put32(b, run_state.network_consistency + 1), b.push_back(2), b.push_back(0);
  // A packet with a foreign consistency value is not malformed, so the call returns true, but its
  // sender is not counted as active.
  EXPECT_TRUE(network_packet_take(b.data(), b.size()));
  EXPECT_EQ(network_state().activity[2], 0);
  tic_counter = 65;
  EXPECT_EQ(network_mismatch_read(), -1);
  EXPECT_EQ(network_mismatch_read(), -1);
  // 65 is no multiple of 64, so the reads above left the flag raised; at 128 the first read
  // returns -1 and clears it for the second.
  tic_counter = 128;
  EXPECT_EQ(network_mismatch_read(), -1);
  EXPECT_EQ(network_mismatch_read(), 0);
}

TEST_F(NetworkPacket, MachineStatusTellsAboutTheOwnNumberAndCountsTheOthers) {
  layout();
  network_state().machine_number = 3;
  std::vector<uint8_t> b;
  put32(b, run_state.network_consistency), b.push_back(3), b.push_back(0);
  // Before any packet, the own number already reads 1 and others 0. A packet carrying the own
  // number means a second machine uses it, which gives 2.
  EXPECT_EQ(network_machine_status(0), 0);
  EXPECT_EQ(network_machine_status(3), 1);
  network_packet_take(b.data(), b.size());
  EXPECT_EQ(network_machine_status(3), 2);
  b[4] = 250;  // numbers above 100 count as 100
  network_packet_take(b.data(), b.size());
  EXPECT_EQ(network_machine_status(100), 1);
  EXPECT_EQ(network_machine_status(-5), 1);
  EXPECT_EQ(network_machine_status(7), 0);
}

}  // namespace
