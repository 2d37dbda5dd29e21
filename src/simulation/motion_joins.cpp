// Joins and children: one element taking over another's motion words, or
// placed and turned relative to a parent. Depends on core (element records)
// and the shared turns of motion_shared.cpp.
#include <cstdint>

#include "simulation/motion.h"
#include "simulation/motion_local.h"
#include "simulation/simulation.h"
#include "simulation/simulation_local.h"

using simulation_detail::record_of;

namespace routines {

// Position, rotation, velocity and spin: the 12 words from byte 12. A
// camera's child rotation stays its own.
int32_t join(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  for (int i = 0; i < 3; ++i) {
    b->position[i] = a->position[i];
    b->rotation[i] = a->rotation[i];
    b->velocity[i] = a->velocity[i];
    b->spin[i] = a->spin[i];
  }
  if ((a->flags & kFlagChildRotation) && !motion::is_camera(*a)) {
    for (int i = 0; i < 3; ++i) b->child_rotation[i] = a->child_rotation[i];
    b->flags |= kFlagChildRotation;
  }
  return 0;
}

int32_t join_pos(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  for (int i = 0; i < 3; ++i) {
    b->position[i] = a->position[i];
    b->velocity[i] = a->velocity[i];
  }
  return 0;
}

// The offset is turned by the parent's rotation as the scene turns it.
int32_t child_pos(int32_t e, int32_t p, int32_t dx, int32_t dy, int32_t dz) {
  ElementState* child = record_of(e);
  ElementState* parent = record_of(p);
  if (!child || !parent) return 0;
  const motion::MotionVector d = motion::to_world(*parent, {dx, dy, dz});
  child->position[0] = motion::wrapping_add(parent->position[0], d.x);
  child->position[1] = motion::wrapping_add(parent->position[1], d.y);
  child->position[2] = motion::wrapping_add(parent->position[2], d.z);
  return 0;
}

// The child rotation is valid for this tic only: the brain pass clears flag
// bit 3 before the brains run.
int32_t child_rot(int32_t e, int32_t p, int32_t rx, int32_t ry, int32_t rz) {
  ElementState* child = record_of(e);
  ElementState* parent = record_of(p);
  if (!child || !parent) return 0;
  child->flags |= kFlagChildRotation;
  child->child_rotation[0] = rx, child->child_rotation[1] = ry, child->child_rotation[2] = rz;
  for (int i = 0; i < 3; ++i) child->rotation[i] = parent->rotation[i];
  return 0;
}

}  // namespace routines
