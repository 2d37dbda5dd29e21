// Position, rotation, velocity and spin instructions: getters, setters,
// adders and copies of the motion words of the runtime record, the two
// integration steps and random placement. Depends on core (element records,
// math tables).
#include <cstdint>

#include "core/math_tables.h"
#include "simulation/simulation.h"
#include "simulation/simulation_local.h"

using simulation_detail::record_of;

namespace {

enum Axis { kX = 0, kY = 1, kZ = 2 };

// The sum is formed unsigned because signed overflow is undefined in C++; INT32_MAX + 1 becomes
// INT32_MIN.
int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The three words of one motion vector of a record.
using Vector = int32_t (ElementState::*)[3];

// The member pointer picks the vector and the axis picks its word, so one helper serves all the
// getters. A missing record reads as 0, which a caller cannot tell from a stored 0.
int32_t word_get(int32_t e, Vector v, Axis axis) {
  ElementState* s = record_of(e);
  return s ? (s->*v)[axis] : 0;
}

// The result is the value as stored, or 0 without a record, in which case nothing is written.
int32_t word_set(int32_t e, Vector v, Axis axis, int32_t value) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  (s->*v)[axis] = value;
  return value;
}

// Returns the new sum after any wrap, not the amount added.
int32_t word_add(int32_t e, Vector v, Axis axis, int32_t value) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  (s->*v)[axis] = wrapping_add((s->*v)[axis], value);
  return (s->*v)[axis];
}

int32_t vector_copy(int32_t e1, int32_t e2, Vector v) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  for (int i = 0; i < 3; ++i) (b->*v)[i] = (a->*v)[i];
  return 0;
}

// to += by, per axis, each word loaded on its own. Brains (and callers in
// C++) store these words one 32-bit word at a time just before the call;
// the vectoriser would load two of them as one 64-bit word, which cannot be
// served from the pending stores and waits until they reach the cache.
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-slp-vectorize", "no-tree-loop-vectorize")]]
#endif
int32_t vector_integrate(int32_t e, Vector to, Vector by) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  for (int i = 0; i < 3; ++i) (s->*to)[i] = wrapping_add((s->*to)[i], (s->*by)[i]);
  return 0;
}

// These member pointers name a vector without naming an element; the helpers bind them to a record
// only after the lookup has succeeded.
constexpr Vector kPosition = &ElementState::position;
constexpr Vector kRotation = &ElementState::rotation;
constexpr Vector kVelocity = &ElementState::velocity;
constexpr Vector kSpin = &ElementState::spin;

}  // namespace

namespace routines {

// Each use defines six instructions, a setter and an adder per axis. The unnamed parameters keep
// the five-argument signature that the other routines here share, so it must stay even where only
// two arguments matter.
#define GLIMMER_MOTION_WORDS(prefix, vec)                                                                       \
  int32_t prefix##_x_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) { return word_set(e, vec, kX, v); } \
  int32_t prefix##_y_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) { return word_set(e, vec, kY, v); } \
  int32_t prefix##_z_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) { return word_set(e, vec, kZ, v); } \
  int32_t prefix##_x_add(int32_t e, int32_t v, int32_t, int32_t, int32_t) { return word_add(e, vec, kX, v); } \
  int32_t prefix##_y_add(int32_t e, int32_t v, int32_t, int32_t, int32_t) { return word_add(e, vec, kY, v); } \
  int32_t prefix##_z_add(int32_t e, int32_t v, int32_t, int32_t, int32_t) { return word_add(e, vec, kZ, v); }

// The rotation setters and adders return the raw word, while the rotation getters normalise.
// Setting 200000 returns 200000, but rotation_x then reads 15680, one full turn of 184320 less.
GLIMMER_MOTION_WORDS(position, kPosition)
GLIMMER_MOTION_WORDS(rotation, kRotation)
GLIMMER_MOTION_WORDS(velocity, kVelocity)
GLIMMER_MOTION_WORDS(spin, kSpin)
#undef GLIMMER_MOTION_WORDS

int32_t position_x(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kPosition, kX); }
int32_t position_y(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kPosition, kY); }
int32_t position_z(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kPosition, kZ); }
int32_t velocity_x(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kVelocity, kX); }
int32_t velocity_y(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kVelocity, kY); }
int32_t velocity_z(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kVelocity, kZ); }
int32_t spin_x(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kSpin, kX); }
int32_t spin_y(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kSpin, kY); }
int32_t spin_z(int32_t e, int32_t, int32_t, int32_t, int32_t) { return word_get(e, kSpin, kZ); }

// Rotations are stored as given but read back normalised.
int32_t rotation_x(int32_t e, int32_t, int32_t, int32_t, int32_t) { return angle_normalise(word_get(e, kRotation, kX)); }
int32_t rotation_y(int32_t e, int32_t, int32_t, int32_t, int32_t) { return angle_normalise(word_get(e, kRotation, kY)); }
int32_t rotation_z(int32_t e, int32_t, int32_t, int32_t, int32_t) { return angle_normalise(word_get(e, kRotation, kZ)); }

// Rotation is left out of these plain copies because rotation_copy also has to take in the child
// rotation.
int32_t position_copy(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) { return vector_copy(e1, e2, kPosition); }
int32_t velocity_copy(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) { return vector_copy(e1, e2, kVelocity); }
int32_t spin_copy(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) { return vector_copy(e1, e2, kSpin); }

// The child rotation of e1, valid while its flag bit 3 is set, is added so
// that e2 takes the orientation e1 is shown with.
int32_t rotation_copy(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  // The sum is built in a local array, so e1 is not altered unless it is also e2. It is stored
  // without normalising.
  int32_t r[3] = {a->rotation[0], a->rotation[1], a->rotation[2]};
  if (a->flags & kFlagChildRotation)
    for (int i = 0; i < 3; ++i) r[i] = wrapping_add(r[i], a->child_rotation[i]);
  // Only the rotation words of e2 are written. Its own child rotation and flag stay as they were,
  // so while that flag is set they still add to the copied orientation wherever the two are
  // summed.
  for (int i = 0; i < 3; ++i) b->rotation[i] = r[i];
  return 0;
}

// One call is one full step: position 1000 with velocity 50 becomes 1050. A velocity changed
// before the call already counts in this step; one changed after it waits for the next.
int32_t velocity_update(int32_t e, int32_t, int32_t, int32_t, int32_t) { return vector_integrate(e, kPosition, kVelocity); }
// The rotation word may grow past a full turn here, since it wraps only at 32 bits; code that
// needs an angle within one turn must normalise it.
int32_t spin_update(int32_t e, int32_t, int32_t, int32_t, int32_t) { return vector_integrate(e, kRotation, kSpin); }

int32_t random_position_xz(int32_t e, int32_t x1, int32_t x2, int32_t z1, int32_t z2) {
  ElementState* s = record_of(e);
  // Leaving before the draws means a missing element uses up no random numbers.
  if (!s) return 0;
  // x is drawn before z in separate statements, which fixes the order of the two calls. Height,
  // velocity and rotation keep their values.
  s->position[kX] = ::random(x1, x2);
  s->position[kZ] = ::random(z1, z2);
  return 0;
}

}  // namespace routines
