// The motion instructions (thrust, speed, drag and friction, gravity and
// attraction, chasing, steering, lift, bouncing, orientation and the measures)
// and the fixed-point turns and measures they share with other families.
// Depends on core (element records, math tables) and the routine signature.
#pragma once
#include <cstdint>

#include "core/element_state.h"
#include "core/math_tables.h"
#include "simulation/routine.h"

namespace motion {

// MotionPair, MotionVector, turn_vector, rotate_to_world and rotate_to_local
// are core's fixed-point turns (core/math_tables.h).

// The same with the element's own rotation.
MotionVector to_world(const ElementState& e, MotionVector v);
MotionVector to_local(const ElementState& e, MotionVector v);

// Heading from a position to a point in the x-z plane, angle units between
// -46,080 and 138,240 (not normalised): +z is 0, -x 46,080, -z 92,160,
// +x -46,080; the same place gives 0.
int32_t direction_to_point(const ElementState& e, int32_t x, int32_t z);
// Pitch from a position to a point: a point above gives a negative x
// rotation; straight above or below is -46,080 or 46,080.
int32_t pitch_to_point(const ElementState& e, int32_t x, int32_t y, int32_t z);
// The element measures built on those: 0 when e1 is e2.
int32_t direction_xz(const ElementState& e1, const ElementState& e2);
int32_t pitch_angle(const ElementState& e1, const ElementState& e2);

// The length of a difference of two 32-bit coordinate triples in units of
// 512 position units, rounded to the nearest integer (halves up), computed
// in integers with the result the double-precision formula gives.
int32_t length_512(int64_t dx, int64_t dy, int64_t dz);
// Distances in units of 512 position units: length_512 of the differences.
int32_t distance_512(const ElementState& e1, const ElementState& e2);
int32_t distance_xz_512(const ElementState& e1, const ElementState& e2);
// Lengths of the velocity in units of 512 from its components shifted right
// by 9, rounded to the nearest integer.
int32_t velocity_512(const ElementState& e);
int32_t velocity_xz_512(const ElementState& e);

// True when the element's current picture is a camera resource ("d30.").
bool is_camera(const ElementState& e);

}  // namespace motion

namespace routines {

// Children and joins (motion_joins.cpp).
GLIMMER_ROUTINE(join);             // (e1, e2): position, rotation, velocity, spin, child rotation
GLIMMER_ROUTINE(join_pos);         // (e1, e2): position and velocity
GLIMMER_ROUTINE(child_pos);        // (e, p, dx, dy, dz)
GLIMMER_ROUTINE(child_rot);        // (e, p, rx, ry, rz)

// Thrust, speed, drag, friction, gravity, attraction, bouncing
// (motion_forces.cpp).
GLIMMER_ROUTINE(thrust);           // (e, f)
GLIMMER_ROUTINE(thrust_xz);        // (e, f)
GLIMMER_ROUTINE(speed_set);        // (e, s), also velocity_set
GLIMMER_ROUTINE(speed_xz_set);     // (e, s), also velocity_set_xz
GLIMMER_ROUTINE(speed_xz_limit);   // (e, max)
GLIMMER_ROUTINE(drag);             // (e, k)
GLIMMER_ROUTINE(drag_xz);
GLIMMER_ROUTINE(drag_y);
GLIMMER_ROUTINE(friction);         // (e, f)
GLIMMER_ROUTINE(friction_xz);
GLIMMER_ROUTINE(friction_y);
GLIMMER_ROUTINE(friction_xr);
GLIMMER_ROUTINE(friction_yr);
GLIMMER_ROUTINE(friction_zr);
GLIMMER_ROUTINE(gravity);          // (e, gx, gy, gz)
GLIMMER_ROUTINE(attract);          // (e1, e2, f)
GLIMMER_ROUTINE(attract_xz);
GLIMMER_ROUTINE(attract_y);
GLIMMER_ROUTINE(attract_point);    // (e, x, y, z, f)
GLIMMER_ROUTINE(attract_xr);       // (e, a, f)
GLIMMER_ROUTINE(attract_yr);
GLIMMER_ROUTINE(attract_zr);
GLIMMER_ROUTINE(boing_x);          // (e), also rebound_x
GLIMMER_ROUTINE(boing_y);
GLIMMER_ROUTINE(boing_z);

// Chasing, steering, lift and orientation (motion_steering.cpp).
GLIMMER_ROUTINE(follow);           // (e, t, height, distance, k)
GLIMMER_ROUTINE(steer);            // (e, a, grip): the signed speed along the steered direction
GLIMMER_ROUTINE(steer_angle_to);   // (e1, e2, limit)
GLIMMER_ROUTINE(lift);             // (e, k, stall): the lift force
GLIMMER_ROUTINE(track);            // (e1, e2)
GLIMMER_ROUTINE(track_yr);
GLIMMER_ROUTINE(track_smooth);     // (e1, e2, s)
GLIMMER_ROUTINE(track_yr_smooth);
GLIMMER_ROUTINE(orient_straight);  // (e, ax, ay)
GLIMMER_ROUTINE(orient_forward);   // (e, ax, ay, k, f)

// Measures (motion_measures.cpp).
GLIMMER_ROUTINE(speed);            // (e): position units per tic, resolution 512
GLIMMER_ROUTINE(velocity);         // (e): units of 512 per tic
GLIMMER_ROUTINE(speed_xz);
GLIMMER_ROUTINE(velocity_xz);
GLIMMER_ROUTINE(speed_lz);         // (e): signed speed along the element's forward axis
GLIMMER_ROUTINE(direction_xz);     // (e1, e2)
GLIMMER_ROUTINE(distance);         // (e1, e2)
GLIMMER_ROUTINE(distance_xz);
GLIMMER_ROUTINE(sight);            // (e1, range, k, e2): 1 seen, -1 not

}  // namespace routines
