// Element sounds: the sound system's start and stop, each element's sound
// loaded from its record, the run's start, the per-frame 3D update that mixes
// only the nearest playing sounds, and what the sound instructions, on/off and
// pause do. Depends on the audio layer, the element runtime records and the
// element table.
//
// Elements are element indices 0..255. Without a sound system (SOUND QUALITY
// OFF, no sound device, or after stop_sound_system) every operation below
// does nothing and every getter gives 0 (false).
#pragma once
#include <cstdint>

// The sound bits of the display quality word: bits 9-10 the sound quality
// (0 OFF, 1 NORMAL, 2 HIGH, 3 ULTRA-HIGH), bits 11-12 the mixing quality
// (0 LOW, 1 NORMAL, 2 HIGH, 3 ULTRA-HIGH).
constexpr int32_t sound_quality_of(uint32_t quality_flags) { return int32_t((quality_flags >> 9) & 3); }
constexpr int32_t sound_mixing_of(uint32_t quality_flags) { return int32_t((quality_flags >> 11) & 3); }
// How many playing sounds are mixed at full range per frame: 2, 4 or 16 for
// mixing NORMAL, HIGH, ULTRA-HIGH; 0 at LOW, where there is no 3D at all.
int32_t sound_mixing_limit(int32_t mixing);
// The playback frequency of a rate factor: (factor x own frequency) >> 12,
// kept within 100..100,000 Hz; 4096 plays at the file's own frequency.
int32_t sound_rate_frequency(int32_t rate_factor, int32_t own_frequency);

// --- Lifecycle of a run's sound (scene set-up, run start, frames, teardown) --

// Starts the sound system from the quality word: the device mixing at 11,025,
// 22,050 or 44,100 Hz, the listener with doppler factor 1.2 and rolloff 0.7,
// listener element 0, no element sounds. SOUND QUALITY OFF or a missing
// device leave no sound system. A running system is stopped first.
void sound_system_start(uint32_t quality_flags);
bool sound_system_present();
// Loads element e's sound from its record: field 3 names the file ("...null_.wav"
// or a missing or unreadable file: no sound; the name is mapped while resources
// are packed), field 39 "rate/min distance/-/flags/volume" gives the rate
// factor, the minimum distance (the maximum is 1e8), the once flag (flag bit 4)
// and the volume in dB (x 100 on the buffer). Sets the record's sound number
// (-1 none, 0 present), rate factor and own frequency. The sound number is
// set to -1 first, also without a sound system.
void sound_load_element(int32_t e);
// sound_load_element for every element 0..elements.last; called once after
// sound_system_start in the scene set-up.
void sound_load_elements();
// Run start: every element sound is placed far away (silent until the first
// frame update) and plays looping when its element is on and not "once";
// the others are stopped.
void sound_run_start();
// The per-frame update (after the brain pass, in the scene's per-frame
// update): refreshes which sounds play, selects the nearest playing ones,
// moves the listener to its element and positions the selected sounds, and
// mutes the others by shrinking their maximum distance to their minimum. All
// of it is deferred until sound_commit.
void sound_frame_update();
// The render pass's last step: makes the frame's deferred 3D changes take
// effect together (only when 3D sound is on: not at mixing LOW).
void sound_commit();
// Teardown: restores the master volume saved at load, releases the element
// sounds from the last element to the first, then the device.
void sound_system_stop();

// --- The sound instructions ------------------------------------------------

// stop_sound_system: notes in the sound marks area which element sounds are
// playing, then stops the sound system. restart_sound_system: starts it again
// with the quality word of the last start, reloads every element's sound and
// plays again those noted (a running system is suspended first, so its
// playing sounds are the ones noted).
void sound_system_suspend();
void sound_system_resume();

// True when e has a loaded sound (and its record's sound number is not -1).
bool element_has_sound(int32_t e);
// play_sound: from the beginning, looping unless e's sound plays once (flag
// bit 4), at e's position and velocity, committed at once.
void element_sound_play(int32_t e);
// stop_sound: stops e's sound, only while e is on (flag bit 0).
void element_sound_stop(int32_t e);
// Places e's sound at e's position (metres) and velocity (metres per second),
// deferred until the next commit.
void element_sound_place(int32_t e);
// sound_status: whether e's sound plays (also while muted by distance).
bool element_sound_playing(int32_t e);
// samplerate_set: rate factor := factor; the frequency follows from the
// record's own frequency with sound_rate_frequency.
void element_sound_rate_set(int32_t e, int32_t rate_factor);
// sound_mode_set: flag bit 4 := mode AND 1 (1: plays once, is not looped and
// is not started with the run).
void element_sound_mode_set(int32_t e, int32_t mode);
// listener: the element the 3D listener follows each frame (0 after start).
void sound_listener_set(int32_t e);
int32_t sound_listener();

// --- What on, off and pause do to sounds -------------------------------------

// on(e), after it has set the on bit: e's sound starts from the beginning as
// play_sound starts it. Also the network step's restart of an element.
void element_sound_started(int32_t e);
// off(e), before it clears the on bit: e's sound stops unless it plays once
// (a sound that plays once runs to its end). An element already off keeps
// its sound as it is.
void element_sound_stopped(int32_t e);
// pause and save: silences everything (master volume -10000) and returns the
// master volume to give back to sound_unsilence once the wait is over.
int32_t sound_silence();
void sound_unsilence(int32_t master_volume);

// --- Inspection --------------------------------------------------------------

// The audio layer's handle of e's sound (0 when none), for the audio getters.
int32_t element_sound_handle(int32_t e);
// The mixing quality of the running sound system (0 without one).
int32_t sound_mixing();
// The sounds the last frame update positioned, in the order of the selection
// list, and their distances to the listener element (|dx| + |dy| + |dz|).
int32_t sound_selected_count();
int32_t sound_selected_element(int32_t i);
int64_t sound_selected_distance(int32_t i);
