// Chasing, steering, lift and orientation: the instructions that aim an
// element at a target, turn it like a car, lift it like a wing and face it
// along its motion. Depends on core (element records, math tables), the
// shared turns and measures of motion_shared.cpp and the attraction and
// friction routines of motion_forces.cpp.
#include <cstdint>

#include "core/math_tables.h"
#include "simulation/motion.h"
#include "simulation/motion_local.h"
#include "simulation/simulation.h"
#include "simulation/simulation_local.h"

using motion::MotionPair;
using motion::MotionVector;
using motion::turn_vector;
using motion::wrapping_add;
using motion::wrapping_mul;
using motion::wrapping_neg;
using motion::wrapping_sub;
using simulation_detail::record_of;

namespace {

bool is_on(const ElementState& s) { return (s.flags & kFlagOn) != 0; }

// A difference of two angles brought into -92,160 .. 92,160, the shorter way.
int32_t shorter_turn(int32_t target, int32_t from) {
  int32_t diff = wrapping_sub(target, from);
  if (diff > kHalfTurn) diff -= kFullTurn;
  else if (diff < -kHalfTurn) diff += kFullTurn;
  return diff;
}

// Rotation word += (target - word, the shorter way) >> shift; the shift
// count is taken modulo 32 as the processor takes it.
void turn_smoothly(int32_t& word, int32_t target, int32_t shift) {
  word = angle_normalise(word);
  word = wrapping_add(word, shorter_turn(target, word) >> (shift & 31));
}

// Faces the element towards the point position + velocity, then adds the
// offsets.
void orient_along_motion(ElementState& s, int32_t ax, int32_t ay) {
  const int32_t x = wrapping_add(s.position[0], s.velocity[0]);
  const int32_t y = wrapping_add(s.position[1], s.velocity[1]);
  const int32_t z = wrapping_add(s.position[2], s.velocity[2]);
  const int32_t pitch = motion::pitch_to_point(s, x, y, z);
  const int32_t heading = motion::direction_to_point(s, x, z);
  s.rotation[0] = wrapping_add(pitch, ax);
  s.rotation[1] = wrapping_add(heading, ay);
}

}  // namespace

namespace routines {

// Each step closes (gap >> 9) x k x 4 of the gap, so k = 128 lands on the
// goal to within 511 units.
int32_t follow(int32_t e, int32_t t, int32_t height, int32_t distance, int32_t k) {
  ElementState* s = record_of(e);
  ElementState* target = record_of(t);
  if (!s || !target) return 0;
  const MotionPair g = turn_vector(target->rotation[1], 0, distance);
  const int32_t goal[3] = {wrapping_add(target->position[0], g.a), wrapping_add(target->position[1], height),
                           wrapping_add(target->position[2], g.b)};
  for (int axis = 0; axis < 3; ++axis) {
    const int32_t gap = wrapping_sub(goal[axis], s->position[axis]);
    s->position[axis] = wrapping_add(s->position[axis], wrapping_mul(wrapping_mul(gap >> 9, k), 4));
  }
  return 0;
}

// A car-like turn: the horizontal velocity keeps its part P along the
// steered direction, loses the sideways part Q to the grip, and the heading
// turns in proportion to the speed along P, the other way when reversing.
int32_t steer(int32_t e, int32_t a, int32_t grip, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const int32_t steering = wrapping_mul(a, 85) >> 8;
  const int32_t yaw = angle_normalise(s->rotation[1]);
  const int32_t t = angle_normalise(wrapping_add(wrapping_add(yaw, 46080), steering));
  const int32_t vx = s->velocity[0], vz = s->velocity[2];
  MotionPair p{vx, vz};
  if (t != 0) {
    const MotionPair along = turn_vector(-t, vx, vz);
    p = turn_vector(t, along.a, 0);
  }
  const int32_t qx = wrapping_sub(vx, p.a), qz = wrapping_sub(vz, p.b);
  s->velocity[0] = p.a;
  s->velocity[2] = p.b;
  int32_t d = motion::rounded_length(p.a >> 9, 0, p.b >> 9);
  const int32_t turn = wrapping_mul(steering, d) >> 10;
  const MotionPair own = turn_vector(-yaw, vx, vz);
  if (own.b < 0) {
    s->rotation[1] = angle_normalise(wrapping_sub(yaw, turn));
    d = -d;
  } else {
    s->rotation[1] = angle_normalise(wrapping_add(yaw, turn));
  }
  s->velocity[0] = wrapping_add(s->velocity[0], wrapping_mul(qx, grip) >> 9);
  s->velocity[2] = wrapping_add(s->velocity[2], wrapping_mul(qz, grip) >> 9);
  return wrapping_mul(d, 512);
}

int32_t steer_angle_to(int32_t e1, int32_t e2, int32_t limit, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b || !is_on(*a) || !is_on(*b)) return 0;
  const int32_t turn = angle_normalise(wrapping_sub(motion::direction_xz(*a, *b), a->rotation[1]));
  if (turn <= kHalfTurn) return turn < limit ? turn : limit;
  const int32_t back = turn - kFullTurn;
  const int32_t floor = wrapping_neg(limit);
  return back > floor ? back : floor;
}

// Lift from the angle of attack of the velocity in the element's own axes;
// past the stall angle the lift falls off and ends at twice the stall.
int32_t lift(int32_t e, int32_t k, int32_t stall, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  MotionVector v = motion::to_local(*s, {s->velocity[0], s->velocity[1], s->velocity[2]});
  const int32_t h = motion::rounded_length(v.x >> 9, 0, v.z >> 9);
  if (h == 0) return 0;
  int64_t attack = 0;
  if (v.y != 0) {
    const int64_t ly = v.y >> 9;
    attack = 64 * int64_t(simulation_detail::arctan_lookup(motion::ratio_for_lookup((ly < 0 ? -ly : ly) * 1024, h)));
    if (v.y < 0) attack = -attack;
  }
  int64_t effective = attack;
  if (attack > stall) {
    if (attack - stall >= stall) return 0;
    effective = 2 * int64_t(stall) - attack;
  } else if (attack < -int64_t(stall)) {
    if (attack + stall <= -int64_t(stall)) return 0;
    effective = -2 * int64_t(stall) - attack;
  }
  const int32_t alpha = motion::low_word(effective);
  const int32_t f = wrapping_neg(wrapping_mul(wrapping_mul(alpha >> 6, h), k) >> 9);
  const MotionPair yz = turn_vector(angle_normalise(alpha), f, 0);
  const int32_t heading = (simulation_detail::direction_angle(2 * int64_t(v.z), v.x >> 9) - 720) * 64;
  const MotionPair xz = turn_vector(heading, 0, yz.b);
  v.x = wrapping_add(v.x, xz.a);
  v.y = wrapping_add(v.y, yz.a);
  v.z = wrapping_add(v.z, xz.b);
  const MotionVector w = motion::to_world(*s, v);
  s->velocity[0] = w.x, s->velocity[1] = w.y, s->velocity[2] = w.z;
  return f;
}

int32_t track(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  a->rotation[0] = motion::pitch_angle(*a, *b);
  a->rotation[1] = motion::direction_xz(*a, *b);
  return 0;
}

int32_t track_yr(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  a->rotation[1] = motion::direction_xz(*a, *b);
  return 0;
}

int32_t track_smooth(int32_t e1, int32_t e2, int32_t shift, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  turn_smoothly(a->rotation[0], motion::pitch_angle(*a, *b), shift);
  turn_smoothly(a->rotation[1], motion::direction_xz(*a, *b), shift);
  return 0;
}

int32_t track_yr_smooth(int32_t e1, int32_t e2, int32_t shift, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  turn_smoothly(a->rotation[1], motion::direction_xz(*a, *b), shift);
  return 0;
}

int32_t orient_straight(int32_t e, int32_t ax, int32_t ay, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  orient_along_motion(*s, ax, ay);
  return 0;
}

// With k = 0 the element faces its motion at once; otherwise the spins are
// pulled towards that rotation with strength k and damped by f.
int32_t orient_forward(int32_t e, int32_t ax, int32_t ay, int32_t k, int32_t f) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  const int32_t x = s->rotation[0], y = s->rotation[1];
  orient_along_motion(*s, ax, ay);
  if (k == 0) return 0;
  const int32_t target_x = s->rotation[0], target_y = s->rotation[1];
  s->rotation[0] = x, s->rotation[1] = y;
  attract_xr(e, target_x, k, 0, 0);
  attract_yr(e, target_y, k, 0, 0);
  friction_xr(e, f, 0, 0, 0);
  friction_yr(e, f, 0, 0, 0);
  return 0;
}

}  // namespace routines
