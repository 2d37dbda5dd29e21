// The simulation subsystem's contract: the instruction routines that brains
// call through the instruction table. Every routine has the one routine
// signature; element arguments are element references, checked with
// element_from_ref: a bad reference gives 0 and changes nothing.
// Depends on core, ui, scene and the routine signature (simulation/routine.h).
#pragma once
#include <cstdint>

#include "simulation/collisions.h"  // collisions, ground and volumes
#include "simulation/element_routines.h"  // element state, input, animation frames, appearance, picking
#include "simulation/motion.h"  // motion instructions, shared turns and measures
#include "simulation/races.h"  // races, recorded tracks and splines
#include "simulation/routine.h"  // the one routine signature
#include "simulation/scene_routines.h"  // fog, clip distance, background colour, display mode, .x animation
#include "simulation/sound_routines.h"  // the sound instructions

namespace routines {

// Arithmetic and numbers (arithmetic_routines.cpp). Arguments a, b, ... as
// the instruction rows name them.
GLIMMER_ROUTINE(abs);          // (a)
GLIMMER_ROUTINE(angle);        // (a, b)
GLIMMER_ROUTINE(atan_512);     // (a)
GLIMMER_ROUTINE(between);      // (x, lo, hi)
GLIMMER_ROUTINE(cos_512);      // (a)
GLIMMER_ROUTINE(divide);       // (a, b)
GLIMMER_ROUTINE(factor_512);   // (a, b)
GLIMMER_ROUTINE(interpolate);  // (x, x1, x2, y1, y2)
GLIMMER_ROUTINE(limit);        // (x, lo, hi)
GLIMMER_ROUTINE(multiply);     // (a, b)
GLIMMER_ROUTINE(oscillate);    // (amplitude, speed, phase)
GLIMMER_ROUTINE(random);       // (a, b)
GLIMMER_ROUTINE(sin_512);      // (a)
GLIMMER_ROUTINE(sqrt_512);     // (a)
GLIMMER_ROUTINE(subtract);     // (a, b)
GLIMMER_ROUTINE(sum);          // (a, b)
GLIMMER_ROUTINE(tan_512);      // (a)
GLIMMER_ROUTINE(wrap);         // (x, min, max)

// Position, rotation, velocity and spin words (motion_state_routines.cpp).
// Getters (e); setters and adders (e, v) return the new word; copies (e1, e2)
// copy e1 into e2.
GLIMMER_ROUTINE(position_x);
GLIMMER_ROUTINE(position_y);
GLIMMER_ROUTINE(position_z);
GLIMMER_ROUTINE(position_x_set);
GLIMMER_ROUTINE(position_y_set);
GLIMMER_ROUTINE(position_z_set);
GLIMMER_ROUTINE(position_x_add);
GLIMMER_ROUTINE(position_y_add);
GLIMMER_ROUTINE(position_z_add);
GLIMMER_ROUTINE(position_copy);
GLIMMER_ROUTINE(random_position_xz);  // (e, x1, x2, z1, z2)
GLIMMER_ROUTINE(rotation_x);          // normalised to 0..184,319
GLIMMER_ROUTINE(rotation_y);
GLIMMER_ROUTINE(rotation_z);
GLIMMER_ROUTINE(rotation_x_set);      // stored as given
GLIMMER_ROUTINE(rotation_y_set);
GLIMMER_ROUTINE(rotation_z_set);
GLIMMER_ROUTINE(rotation_x_add);
GLIMMER_ROUTINE(rotation_y_add);
GLIMMER_ROUTINE(rotation_z_add);
GLIMMER_ROUTINE(rotation_copy);       // adds e1's child rotation when it has one
GLIMMER_ROUTINE(velocity_x);
GLIMMER_ROUTINE(velocity_y);
GLIMMER_ROUTINE(velocity_z);
GLIMMER_ROUTINE(velocity_x_set);
GLIMMER_ROUTINE(velocity_y_set);
GLIMMER_ROUTINE(velocity_z_set);
GLIMMER_ROUTINE(velocity_x_add);
GLIMMER_ROUTINE(velocity_y_add);
GLIMMER_ROUTINE(velocity_z_add);
GLIMMER_ROUTINE(velocity_copy);
GLIMMER_ROUTINE(velocity_update);     // (e): position += velocity
GLIMMER_ROUTINE(spin_x);
GLIMMER_ROUTINE(spin_y);
GLIMMER_ROUTINE(spin_z);
GLIMMER_ROUTINE(spin_x_set);
GLIMMER_ROUTINE(spin_y_set);
GLIMMER_ROUTINE(spin_z_set);
GLIMMER_ROUTINE(spin_x_add);
GLIMMER_ROUTINE(spin_y_add);
GLIMMER_ROUTINE(spin_z_add);
GLIMMER_ROUTINE(spin_copy);
GLIMMER_ROUTINE(spin_update);         // (e): rotation += spin

}  // namespace routines
