// Volumes: closed solids of the volume element's ground map, whose surfaces
// face out of them. The inside test of a point, the eight probes around an
// element (at a reach, or at its box's feelers), and the instructions that
// keep elements out of the solids by bouncing or sliding along their walls.
// Depends on core (records, math tables), the scene's ground-map cells and
// the motion turns.
#include <algorithm>
#include <cmath>

#include "core/element_state.h"
#include "core/math_tables.h"
#include "scene/ground.h"
#include "simulation/collisions.h"
#include "simulation/collisions_local.h"
#include "simulation/motion.h"
#include "simulation/simulation_local.h"

using namespace collision_detail;
using simulation_detail::record_of;

namespace {

constexpr int32_t kProbeStep = 23040;  // 45 degrees

// The box feelers of the latest probe in box mode: (x, z) offsets.
motion::MotionPair box_feelers[8];

struct Probes {
  int32_t count = 0;
  int32_t mean_angle = 0;  // normalised
  int64_t sum_x = 0, sum_z = 0;  // of the touching points' x and z in millimetres
};

// The offsets of the box feelers: the middles and corners of the box's
// footprint, turned by the y rotation.
void fill_box_feelers(const ElementState& e) {
  const int32_t* d = e.dimension;
  const int32_t xs[8] = {0, d[3], d[3], d[3], 0, d[0], d[0], d[0]};
  const int32_t zs[8] = {d[2], d[2], 0, d[5], d[5], d[5], 0, d[2]};
  const int32_t angle = angle_normalise(e.rotation[1]);
  for (int i = 0; i < 8; ++i)
    box_feelers[i] = motion::turn_vector(angle, int32_t(uint32_t(xs[i]) * 512u), int32_t(uint32_t(zs[i]) * 512u));
}

Probes run_probes(const ElementState& e, int32_t b, int32_t above, int32_t below) {
  const bool box = b == 0;
  const int32_t reach = box ? int32_t(uint32_t(e.radius) * 512u) : b;
  if (box) fill_box_feelers(e);
  Probes p;
  int64_t angles = 0;
  bool first_touched = false;
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t a = kProbeStep * k;
    motion::MotionPair o = motion::turn_vector(a, 0, reach);
    if (box) {
      // The feeler nearest to twice the offset, the first of equals.
      int64_t best = INT64_MAX;
      motion::MotionPair nearest = box_feelers[0];
      for (const motion::MotionPair& f : box_feelers) {
        const int64_t d = std::abs(int64_t(f.a) - 2 * int64_t(o.a)) + std::abs(int64_t(f.b) - 2 * int64_t(o.b));
        if (d < best) best = d, nearest = f;
      }
      o = nearest;
    }
    const int32_t x = add_word(e.position[0], o.a), z = add_word(e.position[2], o.b);
    if (volume_contains(x, z, e.position[1], above, below) != 1) continue;
    if (k == 0) first_touched = true;
    ++p.count;
    // Around the probe straight ahead, angles from half a turn on count
    // backwards, so that probes on both sides of it average to it.
    angles += first_touched && a >= kHalfTurn ? a - kFullTurn : a;
    p.sum_x += x >> 9;
    p.sum_z += z >> 9;
  }
  if (p.count) p.mean_angle = angle_normalise(int32_t(angles / p.count));
  return p;
}

// sqrt((vx >> 9)^2 + (vz >> 9)^2) x 512, in 64 bits for any speed.
int32_t horizontal_speed(const ElementState& e) {
  const int64_t vx = e.velocity[0] >> 9, vz = e.velocity[2] >> 9;
  const uint64_t s = uint64_t(vx * vx) + uint64_t(vz * vz);
  const int64_t root = s <= UINT32_MAX ? int64_t(isqrt(uint32_t(s))) : int64_t(std::sqrt(double(s)));
  return clamp_word(root * 512);
}

void rebound_from(ElementState& e, const Probes& p) {
  const int32_t v = horizontal_speed(e);
  const motion::MotionPair w = motion::turn_vector(p.mean_angle, 0, -v);
  e.velocity[0] = w.a;
  e.velocity[2] = w.b;
}

int32_t volume_rebound_of(ElementState& e, int32_t b, int32_t above, int32_t below) {
  const Probes p = run_probes(e, b, above, below);
  if (p.count == 0) return 0;
  e.velocity[1] = int32_t(0u - uint32_t(e.velocity[1]));
  rebound_from(e, p);
  return -1;
}

int32_t slide(ElementState& e, int32_t b, int32_t above, int32_t below) {
  const Probes p = run_probes(e, b, above, below);
  if (p.count == 0) return 0;
  e.velocity[1] = int32_t(0u - uint32_t(e.velocity[1]));
  const int32_t cx = int32_t(uint32_t(int32_t(p.sum_x / p.count)) * 512u);
  const int32_t cz = int32_t(uint32_t(int32_t(p.sum_z / p.count)) * 512u);
  const int32_t y = e.position[1];
  if (volume_contains(cx, cz, y, above, below) == 0 || volume_contains(e.position[0], e.position[2], y, above, below) == 1)
    return volume_rebound_of(e, b, above, below);
  int64_t dx = int64_t(e.position[0]) - cx, dz = int64_t(e.position[2]) - cz;
  do {
    dx = (dx * 500) >> 9;
    dz = (dz * 500) >> 9;
  } while (volume_contains(add_word(cx, dx), add_word(cz, dz), y, above, below) != 1 &&
           std::abs(dx) + std::abs(dz) > 5000);
  const int64_t speed = std::abs(int64_t(e.velocity[0])) + std::abs(int64_t(e.velocity[2]));
  e.position[0] = add_word(e.position[0], dx);
  e.position[2] = add_word(e.position[2], dz);
  e.velocity[0] = add_word(e.velocity[0], dx);
  e.velocity[2] = add_word(e.velocity[2], dz);
  if (std::abs(int64_t(e.velocity[0])) + std::abs(int64_t(e.velocity[2])) > speed) {
    e.position[0] = add_word(e.position[0], -dx);
    e.position[2] = add_word(e.position[2], -dz);
    e.velocity[0] = add_word(e.velocity[0], -dx);
    e.velocity[2] = add_word(e.velocity[2], -dz);
    volume_rebound_of(e, b, above, below);
  }
  return -1;
}

// The push of a cushioned bounce is reduced by s bits for s from 1 to 31
// (s = 1 halves it, s = 2 quarters it, s = 3 divides it by 8, ...) and gone
// from s = 32 on; s = 0 and other negative values than -1 push fully.
int32_t cushioned(ElementState& e, int32_t b, int32_t above, int32_t below, int32_t s) {
  const Probes p = run_probes(e, b, above, below);
  if (p.count == 0) return 0;
  e.velocity[1] = int32_t(0u - uint32_t(e.velocity[1]));
  const int32_t v = horizontal_speed(e);
  motion::MotionPair push = motion::turn_vector(p.mean_angle, 0, -v);
  if (s >= 32) {
    push = {0, 0};
  } else if (s > 0) {
    push.a >>= s;
    push.b >>= s;
  }
  e.position[0] = add_word(e.position[0], push.a);
  e.position[2] = add_word(e.position[2], push.b);
  motion::MotionPair l = motion::turn_vector(angle_normalise(-p.mean_angle), e.velocity[0], e.velocity[2]);
  l.a = l.a / 100;
  l.b = int32_t(0u - uint32_t(l.b >> 4));
  l = motion::turn_vector(p.mean_angle, l.a, l.b);
  e.velocity[0] = l.a;
  e.velocity[2] = l.b;
  return -1;
}

}  // namespace

int32_t volume_contains(int32_t x, int32_t z, int32_t y, int32_t above, int32_t below) {
  GroundMapView view;
  if (!map_of(collision_state.volume_element, view)) return 0;
  const int32_t px = x >> 9, pz = z >> 9;
  const uint8_t* offsets;
  const int32_t count = ground_map_cell(view, px, pz, &offsets);
  int64_t nearest_above = INT32_MAX, nearest_below = INT32_MAX;
  int32_t facing_above = -1, facing_below = 1;
  for (int32_t k = 0; k < count; ++k) {
    const GroundTriangle* t = ground_map_triangle(view, offsets, k);
    if (!t || !triangle_contains(*t, px, pz, 1.0f)) continue;
    const int64_t h = int64_t(plane_height(*t, px, pz)) * 512;
    const int32_t facing = normal_of(*t).y > 0 ? 1 : -1;
    if (h > y) {
      if (h - y <= above) return 1;
      if (h - y < nearest_above) nearest_above = h - y, facing_above = facing;
    } else {
      if (y - h < -int64_t(below)) return 1;
      if (y - h < nearest_below) nearest_below = y - h, facing_below = facing;
    }
  }
  if (facing_above >= 0) return 1;
  return facing_below < 0 ? 1 : 0;
}

namespace routines {

int32_t volume_set(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  // Only a BOUNDARY element (its current resource a ground map) or 0 changes
  // the selection; any other value leaves it as it is.
  if (e == 0) {
    collision_state.volume_element = 0;
  } else if (const ElementState* s = record_of(e); s && shows_ground_map(*s)) {
    collision_state.volume_element = uint32_t(e);
  }
  return 0;
}

int32_t inside_volume(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  return volume_contains(s->position[0], s->position[2], s->position[1], 0, 0) == 1 ? -1 : 0;
}

int32_t volume_rebound(int32_t e, int32_t b, int32_t above, int32_t below, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  return volume_rebound_of(*s, b, above, below);
}

int32_t volume_slide(int32_t e, int32_t b, int32_t above, int32_t below, int32_t s) {
  ElementState* r = record_of(e);
  if (!r) return 0;
  return s == -1 ? slide(*r, b, above, below) : cushioned(*r, b, above, below, s);
}

}  // namespace routines
