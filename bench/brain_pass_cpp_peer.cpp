// The brain-pass workload as straight C++, built at -O2: the element loop and
// the behaviour inline, the host functions (the engine's routines) out of line
// in the simulation library.
// Depends on core (records) and simulation (the routines).
#include "brain_pass_cpp_peer.h"

#include "brain_pass_workload.h"
#include "simulation/simulation.h"

void cpp_peer_tics(int tics) {
  ElementState* records = element_states();
  int32_t refs[kWorkElements];
  for (int i = 0; i < kWorkElements; ++i) refs[i] = int32_t(element_ref(i));
  for (int k = 0; k < tics; ++k) {
    for (int i = 0; i < kWorkElements; ++i) {
      ElementState& e = records[i];
      const int ti = workload_target(i);
      const ElementState& t = records[ti];
      int32_t* w = reinterpret_cast<int32_t*>(&e);
      int32_t x = e.position[0] + e.velocity[0];
      if (x > kWall) {
        x = kWall;
        e.velocity[0] = -e.velocity[0];
      } else if (x < -kWall) {
        x = -kWall;
        e.velocity[0] = -e.velocity[0];
      }
      e.position[0] = x;
      const int32_t z = e.position[2] + e.velocity[2];
      if (z > kWall || z < -kWall) e.velocity[2] = -e.velocity[2];
      else e.position[2] = z;
      e.velocity[0] += x < t.position[0] ? 2 : -2;
      e.velocity[2] += z < t.position[2] ? 2 : -2;
      routines::friction_xz(refs[i], 500, 0, 0, 0);
      routines::velocity_update(refs[i], 0, 0, 0, 0);
      if (routines::distance(refs[i], refs[ti], 0, 0, 0) < kNear) {
        w[kWordState] = 1;
        ++w[kWordTimer];
      } else {
        w[kWordState] = 0;
      }
      if (w[kWordTimer] > 60) {
        w[kWordTimer] = 0;
        --w[kWordHealth];
        e.velocity[1] = 40;
      }
    }
  }
}
