// The scene instructions: fog, clip distance and background colour of the
// run's scene, the display mode, and the animation speed, time and range of
// a .x model element. Depends on the routine signature; the work is done on
// the scene settings and the scene's root frames.
#pragma once
#include <cstdint>

#include "simulation/routine.h"

namespace routines {

// Lengths are thousandths of engine units (position units).
GLIMMER_ROUTINE(fog_set);          // (start, end): start := min(start, end) / 1000, end := end / 1000, applied at once
GLIMMER_ROUTINE(fog_start);        // (): fog start x 1000
GLIMMER_ROUTINE(fog_end);          // (): fog end x 1000
GLIMMER_ROUTINE(clip_distance);    // (): clip distance x 512,000
GLIMMER_ROUTINE(fog_color_set);    // (r, g, b): through the display pixel format, fog and background of every scene
GLIMMER_ROUTINE(display_mode);     // (): the display-mode code

// The element's current resource must be a .x model ("d3x."): for any other
// kind the getters give 0 and the setters change nothing. Times in
// thousandths of animation time.
GLIMMER_ROUTINE(h_animation_speed);        // (e)
GLIMMER_ROUTINE(h_animation_speed_set);    // (e, v): thousandths per rendered frame
GLIMMER_ROUTINE(h_animation_tick);         // (e)
GLIMMER_ROUTINE(h_animation_tick_set);     // (e, v)
GLIMMER_ROUTINE(h_animation_range_set);    // (e, start, end): equal ends stop the wrapping
GLIMMER_ROUTINE(h_animation_range_start);  // (e)
GLIMMER_ROUTINE(h_animation_range_end);    // (e)

}  // namespace routines
