// The sound instructions: playing, stopping, re-pitching and re-moding an
// element's sound, choosing the listener, and suspending the sound system.
// Depends on the routine signature; the work is done by the scene's sounds.
#pragma once
#include <cstdint>

#include "simulation/routine.h"

namespace routines {

// Element arguments are element references; a bad reference, an element
// without a sound or a missing sound system make the routine do nothing
// and give 0.
GLIMMER_ROUTINE(play_sound);            // (e): from the beginning, at e's position and velocity
GLIMMER_ROUTINE(stop_sound);            // (e): only while e is on
GLIMMER_ROUTINE(sound_status);          // (e): -1 while e's sound plays, else 0
GLIMMER_ROUTINE(sound_mode_set);        // (e, m): flag bit 4 := m AND 1 (plays once)
GLIMMER_ROUTINE(samplerate_set);        // (e, f): rate factor f / 4096 of the own frequency; also sound_rate_set
GLIMMER_ROUTINE(listener);              // (e): also hearer
GLIMMER_ROUTINE(stop_sound_system);     // (): notes the playing sounds, releases everything
GLIMMER_ROUTINE(restart_sound_system);  // (): reloads the sounds, plays again those noted

}  // namespace routines
