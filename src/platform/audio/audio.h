// The audio layer: one sound device with its listener and one static buffer
// per sound, placed in 3D. Built on OpenAL Soft, whose headers stay inside.
//
// Coordinates are those of the scene: left-handed, x to the right, y up,
// z forward, one unit a metre; velocities in metres per second. Volumes are
// in hundredths of a decibel: 0 is full volume, -10000 is silence.
//
// Without a sound system (never opened, or no device was found) every
// operation below does nothing and every getter returns 0 (false), so callers
// need no tests of their own. A sound handle that is 0, stale or was never
// returned is ignored in the same way.
#pragma once
#include <cstdint>

#include "platform/audio/wave_file.h"

constexpr int32_t kVolumeFull = 0;
constexpr int32_t kVolumeSilent = -10000;
constexpr int32_t kFrequencyMin = 100;
constexpr int32_t kFrequencyMax = 100000;
constexpr float kDefaultMinDistance = 1.0f;
constexpr float kDefaultMaxDistance = 1e9f;

// When a 3D parameter takes effect: at once, or at the next audio_commit.
// Other parameters (volume, frequency, play, stop) always act at once.
enum class SoundApply { immediate, deferred };

// How a sound is placed: in the world; relative to the listener's head;
// or without 3D processing (centred, no distance attenuation, never muted).
enum class SoundMode { normal, head_relative, disabled };

// The device output rate for a sound quality 0..3: 11,025 Hz for 0 and 1,
// 22,050 for 2, 44,100 for 3 (others read as 0).
int32_t audio_rate_for_quality(int32_t quality);

// Opens the default sound device and a context mixing at `rate` Hz, after
// closing any open sound system. False, silently, when there is no device or
// it refuses the context: there is then no sound system. The listener starts
// at the origin looking along +z with +y up, doppler and rolloff factors 1,
// master volume full.
bool audio_open(int32_t rate);
bool audio_present();
// The rate the device mixes at (0 without a sound system).
int32_t audio_rate();
// Releases every sound, newest first, then the context and the device.
void audio_close();

// The master volume of everything the device plays (the old primary buffer's
// volume); clamped to kVolumeSilent..kVolumeFull.
int32_t audio_master_volume();
void audio_master_volume_set(int32_t volume);

// The listener. Orientation: front and top vectors, which must be non-zero
// and not parallel (otherwise refused). Doppler factor 0..10 (1 is the real
// world); rolloff factor 0..10, the distance attenuation of every sound in
// multiples of the real world's 6 dB per doubling of distance beyond the
// sound's minimum distance. Non-finite or out-of-range values are refused
// and the previous value stays.
void listener_position_set(float x, float y, float z, SoundApply apply);
void listener_orientation_set(float front_x, float front_y, float front_z, float top_x, float top_y,
                              float top_z, SoundApply apply);
void listener_doppler_factor_set(float factor, SoundApply apply);
void listener_rolloff_factor_set(float factor, SoundApply apply);

// Makes every deferred parameter change of the listener and of every sound
// take effect together; called once per frame.
void audio_commit();

// Creates a static buffer holding `wave` and a source for it: stopped, at
// the origin, mode normal, full volume, at the file's own frequency, minimum
// distance kDefaultMinDistance, maximum kDefaultMaxDistance. Returns its
// handle (> 0), or 0 when there is no sound system or the device refuses
// the buffer. Stereo sounds are played with their own channel placement and
// keep the distance attenuation and muting of 3D sounds.
int32_t sound_create(const WaveSound& wave);
// Stops and releases the sound; its handle becomes invalid.
void sound_release(int32_t sound);

// Playback frequency in Hz: 0 restores the file's own frequency, other values
// are clamped to kFrequencyMin..kFrequencyMax.
int32_t sound_frequency(int32_t sound);
void sound_frequency_set(int32_t sound, int32_t frequency);
// The file's own frequency.
int32_t sound_own_frequency(int32_t sound);
// Buffer volume, clamped to kVolumeSilent..kVolumeFull.
int32_t sound_volume(int32_t sound);
void sound_volume_set(int32_t sound, int32_t volume);

// Distances: full volume up to the minimum distance, attenuated beyond it by
// the listener's rolloff factor, and silent beyond the maximum distance.
// Negative or non-finite distances are refused. The getters give the values
// in effect (deferred changes count once committed).
float sound_min_distance(int32_t sound);
void sound_min_distance_set(int32_t sound, float distance, SoundApply apply);
float sound_max_distance(int32_t sound);
void sound_max_distance_set(int32_t sound, float distance, SoundApply apply);
void sound_mode_set(int32_t sound, SoundMode mode, SoundApply apply);
// Position (relative to the listener in head_relative mode) and velocity;
// non-finite values are refused.
void sound_position_set(int32_t sound, float x, float y, float z, SoundApply apply);
void sound_velocity_set(int32_t sound, float x, float y, float z, SoundApply apply);

// Plays from the current play position, looping or once; a sound already
// playing keeps its position and takes the new looping choice. A sound that
// ended starts again from its beginning.
void sound_play(int32_t sound, bool looping);
// Stops the sound and keeps its play position.
void sound_stop(int32_t sound);
// Moves the play position back to the beginning, playing or not.
void sound_rewind(int32_t sound);
// True while the sound plays (also while muted by distance).
bool sound_playing(int32_t sound);

// One stream of 16-bit stereo sound at the device's rate, played as it is
// fed, without 3D placement (a video's sound). Opening replaces a stream
// opened before; without a sound system nothing opens.
bool audio_stream_open();
bool audio_stream_opened();
// Queues up to count frames (2 samples each); returns how many it took: the
// stream holds about 0.4 s, the rest waits for the caller's next feed.
int32_t audio_stream_feed(const int16_t* frames, int32_t count);
// How many frames the next feed can take.
int32_t audio_stream_room();
void audio_stream_close();
