// The sound instructions over the scene's element sounds.
// Depends on core (element references) and the scene's sound operations.
#include "simulation/sound_routines.h"

#include "core/element_state.h"
#include "scene/sound.h"

namespace routines {

// The element index goes on without a check here, so a bad reference is left to the scene's sound
// operation; the 0 returned does not tell whether a sound started.
int32_t play_sound(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  element_sound_play(element_index_of(uint32_t(e)));
  return 0;
}

int32_t stop_sound(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  element_sound_stop(element_index_of(uint32_t(e)));
  return 0;
}

int32_t sound_status(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  return element_sound_playing(element_index_of(uint32_t(e))) ? -1 : 0;
}

int32_t sound_mode_set(int32_t e, int32_t m, int32_t, int32_t, int32_t) {
  // m is passed whole and only its lowest bit counts, so 3 acts like 1 and 2 like 0.
  element_sound_mode_set(element_index_of(uint32_t(e)), m);
  return 0;
}

int32_t samplerate_set(int32_t e, int32_t f, int32_t, int32_t, int32_t) {
  // f is passed on unscaled: 4096 keeps the sound's own frequency, 8192 doubles it and 2048 halves
  // it.
  element_sound_rate_set(element_index_of(uint32_t(e)), f);
  return 0;
}

int32_t listener(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  sound_listener_set(element_index_of(uint32_t(e)));
  return 0;
}

int32_t stop_sound_system(int32_t, int32_t, int32_t, int32_t, int32_t) {
  sound_system_suspend();
  return 0;
}

int32_t restart_sound_system(int32_t, int32_t, int32_t, int32_t, int32_t) {
  // What plays again depends on what stop_sound_system noted before.
  sound_system_resume();
  return 0;
}

}  // namespace routines
