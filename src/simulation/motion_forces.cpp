// Thrust and speed along the element's axes, the speed limit, drag,
// friction, gravity, attraction and bouncing: the instructions that change
// velocities and spins. Depends on core (element records, math tables) and
// the shared turns and measures of motion_shared.cpp.
#include <cstdint>
#include <initializer_list>

#include "core/math_tables.h"
#include "simulation/motion.h"
#include "simulation/motion_local.h"
#include "simulation/simulation.h"
#include "simulation/simulation_local.h"

using motion::low_word;
using motion::wrapping_add;
using motion::wrapping_mul;
using motion::wrapping_neg;
using motion::wrapping_sub;
using simulation_detail::record_of;

namespace {

// The whole-degree sine and cosine bytes of sinus.bin for the element's
// heading. The sine's share is taken off x, as turn_vector takes it: a
// heading turns +z towards -x, exactly as to_world and the scene turn the
// element, so that the x-z instructions move the element the way it faces.
struct HeadingBytes {
  int32_t sin, cos;
};
HeadingBytes heading_bytes(const ElementState& s) {
  const int32_t d = angle_normalise(s.rotation[1]) >> 9;
  const int8_t* h = sinus_table();
  return {h[256 * d + 1], h[256 * (d + 90) + 255]};
}

// One component of drag: the push d = s^2 k / 8192 + 10 against the sign of
// s = v >> 12. False when s^2 does not fit in 32 bits.
bool drag_component(int32_t& v, int32_t k) {
  const int64_t s = v >> 12;
  const int64_t square = s * s;
  if (square > INT32_MAX) return false;
  const int32_t d = low_word(square * k / 8192 + 10);
  v = s >= 0 ? wrapping_sub(v, d) : wrapping_add(v, d);
  return true;
}

// Drag on the listed components in order; an overflowing one halves them all.
void drag_components(ElementState& s, std::initializer_list<int> axes, int32_t k) {
  for (int axis : axes) {
    if (!drag_component(s.velocity[axis], k)) {
      for (int a : axes) s.velocity[a] >>= 1;
      return;
    }
  }
}

// v x f / 512, truncated towards zero; the product is 64-bit so that large
// velocities do not overflow.
int32_t friction_of(int32_t v, int32_t f) { return low_word(int64_t(v) * f / 512); }

int32_t velocity_friction(int32_t e, std::initializer_list<int> axes, int32_t f) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  for (int axis : axes) s->velocity[axis] = friction_of(s->velocity[axis], f);
  return 0;
}

int32_t spin_friction(int32_t e, int axis, int32_t f) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->spin[axis] = friction_of(s->spin[axis], f);
  return 0;
}

// Velocity += (point - position) x f / d on the listed axes, with d the
// largest of their distances: the dominant axis gains exactly f.
void attract_to(ElementState& s, const int32_t point[3], std::initializer_list<int> axes, int32_t f) {
  int64_t delta[3] = {0, 0, 0}, d = 0;
  for (int axis : axes) {
    delta[axis] = motion::difference(s.position[axis], point[axis]);
    const int64_t size = delta[axis] < 0 ? -delta[axis] : delta[axis];
    if (size > d) d = size;
  }
  if (d == 0) return;
  for (int axis : axes) s.velocity[axis] = wrapping_add(s.velocity[axis], low_word(delta[axis] * f / d));
}

int32_t attract_elements(int32_t e1, int32_t e2, std::initializer_list<int> axes, int32_t f) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  const int32_t point[3] = {b->position[0], b->position[1], b->position[2]};
  attract_to(*a, point, axes, f);
  return 0;
}

// Spin += f towards the angle a the shorter way (-= f when already there).
int32_t attract_rotation(int32_t e, int axis, int32_t a, int32_t f) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  int32_t diff = angle_normalise(s->rotation[axis]) - angle_normalise(a);
  if (diff > kHalfTurn || diff < -kHalfTurn) diff = -diff;
  s->spin[axis] = diff < 0 ? wrapping_add(s->spin[axis], f) : wrapping_sub(s->spin[axis], f);
  return 0;
}

// Moves the element back by four steps of its velocity on one axis and
// reverses that velocity.
int32_t boing(int32_t e, int axis) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->position[axis] = wrapping_sub(s->position[axis], wrapping_mul(4, s->velocity[axis]));
  s->velocity[axis] = wrapping_neg(s->velocity[axis]);
  return 0;
}

}  // namespace

namespace routines {

int32_t thrust(int32_t e, int32_t f, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const motion::MotionVector v = motion::to_world(*s, {0, 0, f});
  s->velocity[0] = wrapping_add(s->velocity[0], v.x);
  s->velocity[1] = wrapping_add(s->velocity[1], v.y);
  s->velocity[2] = wrapping_add(s->velocity[2], v.z);
  return 0;
}

int32_t speed_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const motion::MotionVector w = motion::to_world(*s, {0, 0, v});
  s->velocity[0] = w.x, s->velocity[1] = w.y, s->velocity[2] = w.z;
  return 0;
}

// Whole-degree heading with 32-bit products.
int32_t thrust_xz(int32_t e, int32_t f, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const HeadingBytes h = heading_bytes(*s);
  s->velocity[0] = wrapping_sub(s->velocity[0], wrapping_mul(h.sin, f) >> 7);
  s->velocity[2] = wrapping_add(s->velocity[2], wrapping_mul(h.cos, f) >> 7);
  return 0;
}

// Whole-degree heading with 64-bit products; y velocity unchanged.
int32_t speed_xz_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const HeadingBytes h = heading_bytes(*s);
  s->velocity[0] = wrapping_neg(low_word((int64_t(h.sin) * v) >> 7));
  s->velocity[2] = low_word((int64_t(h.cos) * v) >> 7);
  return 0;
}

// The quick test |vx| + |vz| > max comes first; the rounded length in units
// of 512 decides, and both components shrink by the same factor.
int32_t speed_xz_limit(int32_t e, int32_t max, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const int64_t vx = s->velocity[0], vz = s->velocity[2];
  const int32_t m = max >> 9;
  if ((vx < 0 ? -vx : vx) + (vz < 0 ? -vz : vz) <= max || m <= 0) return 0;
  const int32_t d = motion::velocity_xz_512(*s);
  if (d <= m) return 0;
  s->velocity[0] = low_word(m * vx / d);
  s->velocity[2] = low_word(m * vz / d);
  return 0;
}

int32_t drag(int32_t e, int32_t k, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (s) drag_components(*s, {0, 1, 2}, k);
  return 0;
}

int32_t drag_xz(int32_t e, int32_t k, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (s) drag_components(*s, {0, 2}, k);
  return 0;
}

int32_t drag_y(int32_t e, int32_t k, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (s) drag_components(*s, {1}, k);
  return 0;
}

int32_t friction(int32_t e, int32_t f, int32_t, int32_t, int32_t) { return velocity_friction(e, {0, 1, 2}, f); }
int32_t friction_xz(int32_t e, int32_t f, int32_t, int32_t, int32_t) { return velocity_friction(e, {0, 2}, f); }
int32_t friction_y(int32_t e, int32_t f, int32_t, int32_t, int32_t) { return velocity_friction(e, {1}, f); }
int32_t friction_xr(int32_t e, int32_t f, int32_t, int32_t, int32_t) { return spin_friction(e, 0, f); }
int32_t friction_yr(int32_t e, int32_t f, int32_t, int32_t, int32_t) { return spin_friction(e, 1, f); }
int32_t friction_zr(int32_t e, int32_t f, int32_t, int32_t, int32_t) { return spin_friction(e, 2, f); }

int32_t gravity(int32_t e, int32_t gx, int32_t gy, int32_t gz, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->velocity[0] = wrapping_add(s->velocity[0], gx);
  s->velocity[1] = wrapping_add(s->velocity[1], gy);
  s->velocity[2] = wrapping_add(s->velocity[2], gz);
  return 0;
}

int32_t attract(int32_t e1, int32_t e2, int32_t f, int32_t, int32_t) { return attract_elements(e1, e2, {0, 1, 2}, f); }
int32_t attract_xz(int32_t e1, int32_t e2, int32_t f, int32_t, int32_t) { return attract_elements(e1, e2, {0, 2}, f); }
int32_t attract_y(int32_t e1, int32_t e2, int32_t f, int32_t, int32_t) { return attract_elements(e1, e2, {1}, f); }

int32_t attract_point(int32_t e, int32_t x, int32_t y, int32_t z, int32_t f) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const int32_t point[3] = {x, y, z};
  attract_to(*s, point, {0, 1, 2}, f);
  return 0;
}

int32_t attract_xr(int32_t e, int32_t a, int32_t f, int32_t, int32_t) { return attract_rotation(e, 0, a, f); }
int32_t attract_yr(int32_t e, int32_t a, int32_t f, int32_t, int32_t) { return attract_rotation(e, 1, a, f); }
int32_t attract_zr(int32_t e, int32_t a, int32_t f, int32_t, int32_t) { return attract_rotation(e, 2, a, f); }

int32_t boing_x(int32_t e, int32_t, int32_t, int32_t, int32_t) { return boing(e, 0); }
int32_t boing_y(int32_t e, int32_t, int32_t, int32_t, int32_t) { return boing(e, 1); }
int32_t boing_z(int32_t e, int32_t, int32_t, int32_t, int32_t) { return boing(e, 2); }

}  // namespace routines
