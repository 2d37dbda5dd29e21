// The synchronisation inside the brain pass: received globals applied before
// it; around each element's brain its shared fields remembered, then
// published (elements this machine owns) or put back and steered towards the
// received values (elements of other machines); the send after the pass.
// Also the brain functions' words and the queue of system messages.
// Depends on the element records, the brain runtime, the project's network
// list and the simulation's switch-on routine.
#include <mutex>

#include "brain/brain.h"
#include "brain/brain_runtime.h"
#include "core/math_tables.h"
#include "net/net.h"
#include "simulation/simulation.h"

namespace {

constexpr uint32_t kResourceEntrySize = 64;

// The shorter signed way from angle b to angle a.
int32_t angle_difference(int32_t a, int32_t b) {
  int64_t d = (int64_t(a) - b) % kFullTurn;
  if (d >= kHalfTurn) d -= kFullTurn;
  if (d < -kHalfTurn) d += kFullTurn;
  return int32_t(d);
}

int32_t steer(int32_t received, int32_t current, int shift) {
  return int32_t((int64_t(received) - current) / (int64_t(1) << shift));
}

bool synchronising() { return network_state().mode == -1 && network_state().settle_countdown <= 0; }

std::mutex g_messages_mutex;
std::vector<std::string> g_messages;

}  // namespace

void network_apply_received() {
  NetworkState& s = network_state();
  // What the receiver reads the next packets against.
  s.layout_consistency = run_state.network_consistency;
  const int32_t last = elements.last < kElements ? elements.last : kElements - 1;
  for (int32_t e = 0; e <= last; ++e) s.layout_flags[e] = element_state(e).network_flags;
  s.layout_last = last;
  s.layout_list_count = run_state.network_list_count;
  s.layout_ready = 1;
  if (s.mode != -1) return;
  int32_t* globals = brain_runtime().globals;
  for (int32_t k = 0; k < run_state.network_list_count; ++k) {
    if (s.list_fresh[k] != 0) continue;
    globals[run_state.network_list[k].global & int32_t(kGlobalMask)] = s.list_values[k];
    s.list_fresh[k] = -1;
  }
}

void network_before_brain(int32_t e) {
  if (!synchronising()) return;
  const ElementState& r = element_state(e);
  if (!network_takes_part(r.network_flags)) return;
  NetworkState& s = network_state();
  for (int k = 0; k < 3; ++k) {
    s.remembered_position[e][k] = r.position[k];
    s.remembered_rotation[e][k] = r.rotation[k];
    s.remembered_velocity[e][k] = r.velocity[k];
    s.remembered_spin[e][k] = r.spin[k];
  }
  s.remembered_flags[e] = r.flags;
  s.remembered_picture[e] = r.current_picture;
}

namespace {

// The element's values for the next packet, in packet order.
void publish(int32_t e, ElementState& r, NetworkState& s) {
  const uint32_t f = r.network_flags;
  int32_t* out = s.outgoing[e];
  int w = 0;
  if (f & kNetVelocity)
    for (int k = 0; k < 3; ++k) out[w++] = int32_t(uint32_t(r.position[k]) - uint32_t(s.remembered_position[e][k]));
  if (f & kNetPosition)
    for (int k = 0; k < 3; ++k) out[w++] = r.position[k];
  if (f & kNetSpin)
    for (int k = 0; k < 3; ++k) out[w++] = angle_difference(r.rotation[k], s.remembered_rotation[e][k]);
  if (f & kNetRotation)
    for (int k = 0; k < 3; ++k) out[w++] = r.rotation[k];
  if (f & (kNetOnBit | kNetVisibleBit)) out[w++] = int32_t(r.flags & 0xFF);
  if (f & kNetFrame) out[w++] = r.first_picture ? int32_t((r.current_picture - r.first_picture) / kResourceEntrySize) : 0;
}

// Puts back what the local brain changed in the shared fields, then takes
// the received values when new ones arrived, then moves the element on.
void follow(int32_t e, ElementState& r, NetworkState& s) {
  const uint32_t f = r.network_flags;
  for (int k = 0; k < 3; ++k) {
    if (f & kNetVelocity) r.velocity[k] = s.remembered_velocity[e][k];
    if (f & kNetPosition) r.position[k] = s.remembered_position[e][k];
    if (f & kNetSpin) r.spin[k] = s.remembered_spin[e][k];
    if (f & kNetRotation) r.rotation[k] = s.remembered_rotation[e][k];
  }
  const uint32_t kept = s.remembered_flags[e];
  if (f & kNetOnBit) r.flags = (r.flags & ~kFlagOn) | (kept & kFlagOn);
  if (f & kNetVisibleBit) r.flags = (r.flags & ~kFlagVisible) | (kept & kFlagVisible);
  if (f & kNetFrame) r.current_picture = s.remembered_picture[e];

  // Once values have arrived, every step steers towards the latest of them.
  // (Taking them only at the step after they arrived makes the element
  // overshoot whenever packets come less often than every few steps: each
  // correction then runs on as velocity until the next packet, and with a
  // round trip of a few steps the copy swings further away each time.)
  std::atomic<int32_t>* slot = s.slots[e];
  if (slot[0] == 0) {
    int32_t v[kSentValuesMax];
    for (int k = 0; k < kSentValuesMax; ++k) v[k] = slot[k + 1];
    int w = 0;
    const int position_shift = int((f >> 2) & 3) + 1;
    const int rotation_shift = int((f >> 6) & 3) + 1;
    int32_t received_position[3] = {r.position[0], r.position[1], r.position[2]};
    int32_t received_rotation[3] = {r.rotation[0], r.rotation[1], r.rotation[2]};
    if (f & kNetVelocity)
      for (int k = 0; k < 3; ++k) r.velocity[k] = v[w++];
    if (f & kNetPosition)
      for (int k = 0; k < 3; ++k) {
        received_position[k] = v[w++];
        r.velocity[k] += steer(received_position[k], r.position[k], position_shift);
      }
    if (f & kNetSpin)
      for (int k = 0; k < 3; ++k) r.spin[k] = v[w++];
    if (f & kNetRotation)
      for (int k = 0; k < 3; ++k) {
        received_rotation[k] = v[w++];
        r.spin[k] += angle_difference(received_rotation[k], r.rotation[k]) / (1 << rotation_shift);
      }
    if (f & (kNetOnBit | kNetVisibleBit)) {
      const uint32_t byte = uint32_t(v[w++]);
      // An element that appears on the other machine jumps to where it is
      // there, at rest.
      const auto appear = [&] {
        for (int k = 0; k < 3; ++k) {
          r.position[k] = received_position[k];
          r.rotation[k] = received_rotation[k];
          r.velocity[k] = 0;
          r.spin[k] = 0;
        }
      };
      if (f & kNetOnBit) {
        if ((byte & kFlagOn) && !(r.flags & kFlagOn)) {
          appear();
          routines::on(int32_t(element_ref(e)), 0, 0, 0, 0);
        }
        r.flags = (r.flags & ~kFlagOn) | (byte & kFlagOn);
      }
      if (f & kNetVisibleBit) {
        if ((byte & kFlagVisible) && !(r.flags & kFlagVisible)) appear();
        r.flags = (r.flags & ~kFlagVisible) | (byte & kFlagVisible);
      }
    }
    if (f & kNetFrame) {
      const int32_t frame = v[w++];
      if (frame >= 0 && frame <= r.last_frame && r.first_picture)
        r.current_picture = r.first_picture + uint32_t(frame) * kResourceEntrySize;
    }
  }
  if (f & (kNetVelocity | kNetPosition))
    for (int k = 0; k < 3; ++k) r.position[k] = int32_t(uint32_t(r.position[k]) + uint32_t(r.velocity[k]));
  if (f & (kNetSpin | kNetRotation))
    for (int k = 0; k < 3; ++k) r.rotation[k] = int32_t(uint32_t(r.rotation[k]) + uint32_t(r.spin[k]));
}

}  // namespace

void network_after_brain(int32_t e) {
  if (!synchronising()) return;
  ElementState& r = element_state(e);
  if (!network_takes_part(r.network_flags)) return;
  NetworkState& s = network_state();
  if (network_owns(e)) publish(e, r, s);
  else follow(e, r, s);
}

void network_after_pass() {
  NetworkState& s = network_state();
  if (s.settle_countdown > 0) --s.settle_countdown;
  network_step();
  network_messages_show();
}

void network_global_set(int32_t n, int32_t) {
  NetworkState& s = network_state();
  if (s.mode != -1) return;
  const int32_t own = s.machine_number;
  for (int32_t k = 0; k < run_state.network_list_count; ++k) {
    const NetworkListItem& item = run_state.network_list[k];
    if ((item.global & int32_t(kGlobalMask)) != n) continue;
    // The value set here is newer than one received before it.
    s.list_fresh[k] = -1;
    // A shared global this machine sends goes out with the next step.
    if (item.machine == own || item.machine == 0) s.send_countdown = 0;
  }
}

int32_t network_machine_status(int32_t n) {
  NetworkState& s = network_state();
  if (n == 0) return 0;
  if (n == s.machine_number) return s.own_number_heard ? 2 : 1;
  const uint32_t i = uint32_t(n) > uint32_t(kMachineNumberMax) ? uint32_t(kMachineNumberMax) : uint32_t(n);
  return s.activity[i];
}

int32_t network_mismatch_read() {
  NetworkState& s = network_state();
  const int32_t v = s.mismatch;
  if (tic_counter % 64 == 0) s.mismatch = 0;
  return v;
}

void network_system_message(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_messages_mutex);
  g_messages.push_back(text);
}

std::vector<std::string> network_system_messages_take() {
  std::lock_guard<std::mutex> lock(g_messages_mutex);
  std::vector<std::string> out;
  out.swap(g_messages);
  return out;
}
