// The audio layer on OpenAL Soft: the device, the listener and the sounds,
// with 3D parameters held back until the frame's commit and sounds muted
// beyond their maximum distance (OpenAL only clamps there).
#include "platform/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The slot part of a handle runs from 1 to this count. 1024 itself needs 11 bits, so raising the
// count means checking kSlotBits as well.
constexpr int kSoundSlots = 1024;
// A handle is (generation << kSlotBits) | (slot + 1), so that a handle kept
// after its sound was released never reaches the sound that reuses the slot.
constexpr int kSlotBits = 11;
// 31 - 11 leaves 20 bits for the generation. Bit 31 stays clear, so a handle is always a positive
// int32_t.
constexpr uint32_t kGenerationMask = (1u << (31 - kSlotBits)) - 1;
// OpenAL treats a zero reference distance as "no attenuation at all", which
// is the opposite of a zero minimum distance; the smallest positive one is used.
constexpr float kSmallestMinDistance = 1e-6f;
constexpr float kFactorMax = 10.0f;
// The stream's buffers: 8 of 2,048 stereo frames, about 0.4 s at 44,100 Hz.
constexpr int kStreamBuffers = 8;
constexpr int32_t kStreamChunkFrames = 2048;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Each 3D parameter exists twice: the value in effect, which OpenAL and the muting test use, and a
// next value that counts only while its pending flag is set. The getters report the value in
// effect.
struct SoundSlot {
  bool used = false;
  // This outlives the sound. slot_release() raises it and sound_create() carries it over, which is
  // what makes old handles fail.
  uint32_t generation = 0;
  uint64_t serial = 0;  // creation order, for release newest first
  ALuint buffer = 0;
  ALuint source = 0;
  int32_t own_frequency = 0;
  int32_t frequency = 0;
  int32_t volume = kVolumeFull;
  // The 3D parameters in effect ...
  float min_distance = kDefaultMinDistance;
  float max_distance = kDefaultMaxDistance;
  SoundMode mode = SoundMode::normal;
  Vec3 position, velocity;
  // ... and those waiting for the commit.
  bool min_pending = false, max_pending = false, mode_pending = false;
  bool position_pending = false, velocity_pending = false;
  float min_next = 0, max_next = 0;
  SoundMode mode_next = SoundMode::normal;
  Vec3 position_next, velocity_next;
};

// The same scheme of effective and pending values as for a sound. Vectors are kept in the scene's
// left-handed axes and turned only when handed to OpenAL.
struct ListenerState {
  Vec3 position;
  Vec3 front{0, 0, 1};
  Vec3 top{0, 1, 0};
  float doppler = 1.0f;
  float rolloff = 1.0f;
  bool position_pending = false, orientation_pending = false;
  bool doppler_pending = false, rolloff_pending = false;
  Vec3 position_next, front_next, top_next;
  float doppler_next = 0, rolloff_next = 0;
};

// The audio layer's work area.
struct AudioSystem {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // The rate the device really mixes at, which can differ from the one asked for.
  int32_t rate = 0;
  int32_t master_volume = kVolumeFull;
  ListenerState listener;
  LPALDEFERUPDATESSOFT defer_updates = nullptr;
  LPALPROCESSUPDATESSOFT process_updates = nullptr;
  uint64_t next_serial = 1;
  SoundSlot slots[kSoundSlots];
  // The one stream fed as it plays (a video's sound): its source and the
  // buffers not queued on it.
  ALuint stream_source = 0;
  // stream_buffers keeps all the names for deletion. stream_free is a stack of those not queued,
  // with stream_free_count as its height.
  ALuint stream_buffers[kStreamBuffers] = {};
  ALuint stream_free[kStreamBuffers] = {};
  int stream_free_count = 0;
};

AudioSystem audio;

bool finite3(float x, float y, float z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

// NaN and infinity fail here, so they never reach the distance comparison or OpenAL.
bool distance_valid(float d) { return std::isfinite(d) && d >= 0; }
bool factor_valid(float f) { return std::isfinite(f) && f >= 0 && f <= kFactorMax; }

int32_t volume_clamp(int32_t v) { return std::clamp(v, kVolumeSilent, kVolumeFull); }

// Volumes are in hundredths of a decibel and OpenAL wants an amplitude factor: -2000 is -20 dB and
// gives 10^-1 = 0.1. The silent end is cut to a true 0, which the formula alone would never reach.
float volume_gain(int32_t v) {
  if (v <= kVolumeSilent) return 0.0f;
  return float(std::pow(10.0, double(v) / 2000.0));
}

// The scene is left-handed with z forward; OpenAL is right-handed with -z
// forward, so z changes sign on the way in.
void al_vector(ALuint source, ALenum param, const Vec3& v) { alSource3f(source, param, v.x, v.y, -v.z); }

// Turns a handle back into its slot, or null when it is zero, negative, out of range, released or
// used with no device open. Handle 6147 is 3 * 2048 + 3: the low 11 bits give slot 2, and the rest
// must equal generation 3.
SoundSlot* slot_of(int32_t sound) {
  if (!audio.device || sound <= 0) return nullptr;
  const int index = (sound & ((1 << kSlotBits) - 1)) - 1;
  if (index < 0 || index >= kSoundSlots) return nullptr;
  SoundSlot& s = audio.slots[index];
  if (!s.used || (s.generation & kGenerationMask) != (uint32_t(sound) >> kSlotBits)) return nullptr;
  return &s;
}

// The distance is measured from the listener in normal mode and from the origin in head-relative
// mode, where the position is already an offset. A sound exactly at the maximum is still heard:
// with a maximum of 100, an offset of (60, 80, 0) plays and (60, 81, 0) does not.
bool sound_muted(const SoundSlot& s) {
  if (s.mode == SoundMode::disabled) return false;
  double dx = s.position.x, dy = s.position.y, dz = s.position.z;
  if (s.mode == SoundMode::normal) {
    dx -= audio.listener.position.x;
    dy -= audio.listener.position.y;
    dz -= audio.listener.position.z;
  }
  return std::sqrt(dx * dx + dy * dy + dz * dz) > double(s.max_distance);
}

// Muting changes just the OpenAL gain. The slot keeps its volume, so the sound returns at the
// right level once it is back in range.
void apply_gain(const SoundSlot& s) {
  alSourcef(s.source, AL_GAIN, sound_muted(s) ? 0.0f : volume_gain(s.volume));
}

// Hands the sound's placement in effect to OpenAL.
void apply_placement(const SoundSlot& s) {
  // The maximum handed over is never below the reference distance, so the clamped range cannot
  // turn inside out. The muting test goes on using the slot's own maximum.
  const float ref = std::max(s.min_distance, kSmallestMinDistance);
  alSourcef(s.source, AL_REFERENCE_DISTANCE, ref);
  alSourcef(s.source, AL_MAX_DISTANCE, std::max(s.max_distance, ref));
  // With 3D off the sound sits on the listener with no rolloff, so neither distance nor direction
  // affects it. The stored position is kept for a later change of mode.
  if (s.mode == SoundMode::disabled) {
    alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s.source, AL_POSITION, 0, 0, 0);
    alSource3f(s.source, AL_VELOCITY, 0, 0, 0);
    alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
    return;
  }
  alSourcei(s.source, AL_SOURCE_RELATIVE, s.mode == SoundMode::head_relative ? AL_TRUE : AL_FALSE);
  al_vector(s.source, AL_POSITION, s.position);
  al_vector(s.source, AL_VELOCITY, s.velocity);
  // OpenAL holds the rolloff per source, not per listener, so a change of the listener's factor
  // has to be carried to every sound in use.
  alSourcef(s.source, AL_ROLLOFF_FACTOR, audio.listener.rolloff);
}

void apply_listener() {
  const ListenerState& l = audio.listener;
  alListener3f(AL_POSITION, l.position.x, l.position.y, -l.position.z);
  // OpenAL takes both directions in one array, front first and then up, each with z reversed like
  // the positions.
  const ALfloat orientation[6] = {l.front.x, l.front.y, -l.front.z, l.top.x, l.top.y, -l.top.z};
  alListenerfv(AL_ORIENTATION, orientation);
  alDopplerFactor(l.doppler);
}

// Each call needs a matching batch_end(). audio_open() keeps both extension functions or neither,
// so the two ends take the same branch.
void batch_begin() {
  if (audio.defer_updates)
    audio.defer_updates();
  else
    alcSuspendContext(audio.context);
}

void batch_end() {
  if (audio.process_updates)
    audio.process_updates();
  else
    alcProcessContext(audio.context);
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, so the source
// is stopped, detached and deleted before it.
void slot_release(SoundSlot& s) {
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  alDeleteSources(1, &s.source);
  alDeleteBuffers(1, &s.buffer);
  // The reset would put the generation back to 0, so the next one is worked out before it and
  // restored after it. Handles given out for this sound then no longer match.
  const uint32_t generation = s.generation + 1;
  s = SoundSlot{};
  s.generation = generation;
}

}  // namespace

// An unknown quality gives 0, a rate audio_open() refuses.
int32_t audio_rate_for_quality(int32_t quality) {
  switch (quality) {
    case 0:
    case 1:
      return 11025;
    case 2:
      return 22050;
    case 3:
      return 44100;
    default:
      return 0;
  }
}

// Whatever was open is closed first, even when the new rate is then refused. audio.device is set
// only after device and context are both ready, and each failure undoes the steps before it; the
// other functions take a set device as proof of a current context.
bool audio_open(int32_t rate) {
  audio_close();
  if (rate <= 0) return false;
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return false;
  // The list is pairs ended by a 0, and the frequency is a request. The rate in force is read back
  // below.
  const ALCint attributes[] = {ALC_FREQUENCY, rate, 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  if (!context) {
    alcCloseDevice(device);
    return false;
  }
  if (!alcMakeContextCurrent(context)) {
    alcDestroyContext(context);
    alcCloseDevice(device);
    return false;
  }
  audio.device = device;
  audio.context = context;
  ALCint mixing_rate = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &mixing_rate);
  audio.rate = mixing_rate > 0 ? mixing_rate : rate;
  audio.master_volume = kVolumeFull;
  audio.listener = ListenerState{};
  audio.next_serial = 1;
  // The extension is looked up after the context is made current, since OpenAL answers for the
  // current context.
  if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
    audio.defer_updates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    audio.process_updates =
        reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
    if (!audio.defer_updates || !audio.process_updates) {
      audio.defer_updates = nullptr;
      audio.process_updates = nullptr;
    }
  }
  // The attenuation of the old 3D sound API: 6 dB per doubling of distance
  // times the rolloff factor, flat inside the minimum distance, held at the
  // maximum (where this layer mutes instead).
  alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, 1.0f);
  apply_listener();
  // Drops any error left by the setup, so that it is not blamed on a later call.
  alGetError();
  return true;
}

bool audio_present() { return audio.device != nullptr; }
int32_t audio_rate() { return audio.device ? audio.rate : 0; }

// Sounds and the stream go while the context is still current, because deleting them needs it. The
// context is then released, destroyed and followed by the device. Without a device nothing
// happens, so a second call does no harm.
void audio_close() {
  if (!audio.device) return;
  SoundSlot* order[kSoundSlots];
  int count = 0;
  for (SoundSlot& s : audio.slots)
    if (s.used) order[count++] = &s;
  // Highest serial first, which releases the sounds in reverse order of creation.
  std::sort(order, order + count, [](const SoundSlot* a, const SoundSlot* b) { return a->serial > b->serial; });
  for (int i = 0; i < count; ++i) slot_release(*order[i]);
  audio_stream_close();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(audio.context);
  alcCloseDevice(audio.device);
  audio.context = nullptr;
  audio.device = nullptr;
  audio.rate = 0;
  audio.defer_updates = nullptr;
  audio.process_updates = nullptr;
}

int32_t audio_master_volume() { return audio.device ? audio.master_volume : 0; }

// This is the listener's gain, which OpenAL multiplies into every source. The sounds' own gains
// need no update.
void audio_master_volume_set(int32_t volume) {
  if (!audio.device) return;
  audio.master_volume = volume_clamp(volume);
  alListenerf(AL_GAIN, volume_gain(audio.master_volume));
}

void listener_position_set(float x, float y, float z, SoundApply apply) {
  if (!audio.device || !finite3(x, y, z)) return;
  ListenerState& l = audio.listener;
  if (apply == SoundApply::deferred) {
    l.position_next = {x, y, z};
    l.position_pending = true;
    return;
  }
  l.position = {x, y, z};
  // An immediate change also drops a waiting one. Otherwise the next commit would bring back the
  // older deferred position.
  l.position_pending = false;
  apply_listener();
  // Moving the listener changes its distance to every sound in normal mode, so each may cross its
  // maximum and its gain is worked out again.
  for (const SoundSlot& s : audio.slots)
    if (s.used) apply_gain(s);
}

void listener_orientation_set(float front_x, float front_y, float front_z, float top_x, float top_y,
                              float top_z, SoundApply apply) {
  if (!audio.device || !finite3(front_x, front_y, front_z) || !finite3(top_x, top_y, top_z)) return;
  const double fl = std::sqrt(double(front_x) * front_x + double(front_y) * front_y + double(front_z) * front_z);
  const double tl = std::sqrt(double(top_x) * top_x + double(top_y) * top_y + double(top_z) * top_z);
  // The length of the cross product is both lengths times the sine of the angle between them, so
  // comparing it with 1e-6 * fl * tl tests the angle whatever the lengths. Front (0,0,1) with top
  // (0,0,2) gives 0 and is refused; with top (0,1,0) it gives 1 and passes.
  const double cx = double(front_y) * top_z - double(front_z) * top_y;
  const double cy = double(front_z) * top_x - double(front_x) * top_z;
  const double cz = double(front_x) * top_y - double(front_y) * top_x;
  if (!(fl > 0) || !(tl > 0) || std::sqrt(cx * cx + cy * cy + cz * cz) <= 1e-6 * fl * tl) return;
  ListenerState& l = audio.listener;
  if (apply == SoundApply::deferred) {
    l.front_next = {front_x, front_y, front_z};
    l.top_next = {top_x, top_y, top_z};
    l.orientation_pending = true;
    return;
  }
  l.front = {front_x, front_y, front_z};
  l.top = {top_x, top_y, top_z};
  l.orientation_pending = false;
  // Turning the head changes no distance, so the sounds' gains stay as they are.
  apply_listener();
}

void listener_doppler_factor_set(float factor, SoundApply apply) {
  if (!audio.device || !factor_valid(factor)) return;
  ListenerState& l = audio.listener;
  if (apply == SoundApply::deferred) {
    l.doppler_next = factor;
    l.doppler_pending = true;
    return;
  }
  l.doppler = factor;
  l.doppler_pending = false;
  apply_listener();
}

// An immediate change goes out through apply_placement() for each sound, which leaves those with
// 3D disabled at a rolloff of 0.
void listener_rolloff_factor_set(float factor, SoundApply apply) {
  if (!audio.device || !factor_valid(factor)) return;
  ListenerState& l = audio.listener;
  if (apply == SoundApply::deferred) {
    l.rolloff_next = factor;
    l.rolloff_pending = true;
    return;
  }
  l.rolloff = factor;
  l.rolloff_pending = false;
  for (const SoundSlot& s : audio.slots)
    if (s.used) apply_placement(s);
}

void audio_commit() {
  if (!audio.device) return;
  ListenerState& l = audio.listener;
  // Read before the flags are cleared below. Sounds with nothing pending of their own still need
  // the new rolloff.
  const bool rolloff_changed = l.rolloff_pending;
  if (l.position_pending) l.position = l.position_next;
  if (l.orientation_pending) l.front = l.front_next, l.top = l.top_next;
  if (l.doppler_pending) l.doppler = l.doppler_next;
  if (l.rolloff_pending) l.rolloff = l.rolloff_next;
  l.position_pending = l.orientation_pending = l.doppler_pending = l.rolloff_pending = false;
  // Everything reaches the mixer in one step, so that no mixed block sees
  // half of a frame's changes. Gains are recomputed for every sound, since
  // the listener may have moved across a maximum distance.
  batch_begin();
  // The listener's effective values are already updated at this point, so the muting tests in the
  // loop use the new position.
  apply_listener();
  for (SoundSlot& s : audio.slots) {
    if (!s.used) continue;
    // Noted before the flags are cleared. It spares unmoved sounds the placement calls, while the
    // gain is set for each sound in use.
    const bool moved = s.min_pending || s.max_pending || s.mode_pending || s.position_pending || s.velocity_pending;
    if (s.min_pending) s.min_distance = s.min_next;
    if (s.max_pending) s.max_distance = s.max_next;
    if (s.mode_pending) s.mode = s.mode_next;
    if (s.position_pending) s.position = s.position_next;
    if (s.velocity_pending) s.velocity = s.velocity_next;
    s.min_pending = s.max_pending = s.mode_pending = s.position_pending = s.velocity_pending = false;
    if (moved || rolloff_changed) apply_placement(s);
    apply_gain(s);
  }
  batch_end();
}

// Returns a handle, or 0 on any failure with nothing left allocated. The slot is filled only after
// every OpenAL step has worked, so a failure never leaves one half used.
int32_t sound_create(const WaveSound& wave) {
  if (!audio.device) return 0;
  if ((wave.channels != 1 && wave.channels != 2) || (wave.bits != 8 && wave.bits != 16) || wave.rate <= 0)
    return 0;
  const size_t frame = size_t(wave.channels) * size_t(wave.bits / 8);
  // Cuts off an incomplete last frame: 16-bit stereo has frames of 4 bytes, so 1003 bytes become
  // 1000. Less than one frame is refused, and so is a size too large for OpenAL's int.
  const size_t bytes = wave.data.size() / frame * frame;
  if (bytes == 0 || bytes > size_t(INT_MAX)) return 0;
  // Looked for before any OpenAL object is made, so a full table leaves nothing to undo.
  int index = 0;
  while (index < kSoundSlots && audio.slots[index].used) ++index;
  if (index == kSoundSlots) return 0;

  ALenum format;
  if (wave.channels == 1)
    format = wave.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  else
    format = wave.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
  // OpenAL keeps an error until it is read. Clearing it here makes the checks below speak for
  // their own calls.
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return 0;
  // OpenAL copies the samples, so the wave need not outlive this call.
  alBufferData(buffer, format, wave.data.data(), ALsizei(bytes), wave.rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  ALuint source = 0;
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  alSourcei(source, AL_BUFFER, ALint(buffer));
  alSourcei(source, AL_LOOPING, AL_FALSE);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    return 0;
  }

  SoundSlot& s = audio.slots[index];
  const uint32_t generation = s.generation;
  s = SoundSlot{};
  s.used = true;
  s.generation = generation;
  s.serial = audio.next_serial++;
  s.buffer = buffer;
  s.source = source;
  s.own_frequency = wave.rate;
  s.frequency = wave.rate;
  // Placement and gain follow the defaults at once. The new sound is in normal mode at the scene's
  // origin, so it starts muted if the listener is beyond the default maximum distance from there.
  apply_placement(s);
  apply_gain(s);
  // The low part is at least 1, so a valid handle is never 0. Slot 2 at generation 3 gives 3 *
  // 2048 + 3 = 6147.
  return int32_t(((generation & kGenerationMask) << kSlotBits) | uint32_t(index + 1));
}

// A stale or zero handle is ignored, so releasing twice does no harm even when the slot has a new
// sound.
void sound_release(int32_t sound) {
  if (SoundSlot* s = slot_of(sound)) slot_release(*s);
}

int32_t sound_frequency(int32_t sound) {
  const SoundSlot* s = slot_of(sound);
  return s ? s->frequency : 0;
}

int32_t sound_own_frequency(int32_t sound) {
  const SoundSlot* s = slot_of(sound);
  return s ? s->own_frequency : 0;
}

void sound_frequency_set(int32_t sound, int32_t frequency) {
  SoundSlot* s = slot_of(sound);
  if (!s) return;
  // 0 returns the sound to its recorded rate; other values are held to the allowed range.
  s->frequency = frequency == 0 ? s->own_frequency : std::clamp(frequency, kFrequencyMin, kFrequencyMax);
  // OpenAL takes a ratio: a sound recorded at 22050 and set to 33075 plays at pitch 1.5. The
  // divisor is above 0 because sound_create() refuses other rates.
  alSourcef(s->source, AL_PITCH, float(double(s->frequency) / double(s->own_frequency)));
}

int32_t sound_volume(int32_t sound) {
  const SoundSlot* s = slot_of(sound);
  return s ? s->volume : 0;
}

void sound_volume_set(int32_t sound, int32_t volume) {
  SoundSlot* s = slot_of(sound);
  if (!s) return;
  // The volume is stored even while the sound is muted by distance, and takes effect when it comes
  // back in range.
  s->volume = volume_clamp(volume);
  apply_gain(*s);
}

float sound_min_distance(int32_t sound) {
  const SoundSlot* s = slot_of(sound);
  return s ? s->min_distance : 0.0f;
}

float sound_max_distance(int32_t sound) {
  const SoundSlot* s = slot_of(sound);
  return s ? s->max_distance : 0.0f;
}

void sound_min_distance_set(int32_t sound, float distance, SoundApply apply) {
  SoundSlot* s = slot_of(sound);
  if (!s || !distance_valid(distance)) return;
  if (apply == SoundApply::deferred) {
    s->min_next = distance;
    s->min_pending = true;
    return;
  }
  s->min_distance = distance;
  s->min_pending = false;
  // The muting test does not look at the minimum distance, so the gain needs no update here.
  apply_placement(*s);
}

void sound_max_distance_set(int32_t sound, float distance, SoundApply apply) {
  SoundSlot* s = slot_of(sound);
  if (!s || !distance_valid(distance)) return;
  if (apply == SoundApply::deferred) {
    s->max_next = distance;
    s->max_pending = true;
    return;
  }
  s->max_distance = distance;
  s->max_pending = false;
  apply_placement(*s);
  // A new maximum can mute the sound or bring it back where it stands, which the placement alone
  // does not do.
  apply_gain(*s);
}

void sound_mode_set(int32_t sound, SoundMode mode, SoundApply apply) {
  SoundSlot* s = slot_of(sound);
  if (!s) return;
  if (mode != SoundMode::normal && mode != SoundMode::head_relative && mode != SoundMode::disabled) return;
  if (apply == SoundApply::deferred) {
    s->mode_next = mode;
    s->mode_pending = true;
    return;
  }
  s->mode = mode;
  s->mode_pending = false;
  apply_placement(*s);
  // The mode decides what the distance is measured from, or whether it counts at all, so the
  // muting is decided anew.
  apply_gain(*s);
}

void sound_position_set(int32_t sound, float x, float y, float z, SoundApply apply) {
  SoundSlot* s = slot_of(sound);
  if (!s || !finite3(x, y, z)) return;
  if (apply == SoundApply::deferred) {
    s->position_next = {x, y, z};
    s->position_pending = true;
    return;
  }
  s->position = {x, y, z};
  s->position_pending = false;
  apply_placement(*s);
  apply_gain(*s);
}

void sound_velocity_set(int32_t sound, float x, float y, float z, SoundApply apply) {
  SoundSlot* s = slot_of(sound);
  if (!s || !finite3(x, y, z)) return;
  if (apply == SoundApply::deferred) {
    s->velocity_next = {x, y, z};
    s->velocity_pending = true;
    return;
  }
  s->velocity = {x, y, z};
  s->velocity_pending = false;
  // Velocity affects Doppler but not distance, so the gain stays as it is.
  apply_placement(*s);
}

void sound_play(int32_t sound, bool looping) {
  SoundSlot* s = slot_of(sound);
  if (!s) return;
  // Set before the state is looked at, so a call on a sound already playing still changes whether
  // it loops.
  alSourcei(s->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  ALint state = AL_INITIAL;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  // OpenAL restarts a playing source from its beginning; the old API lets
  // it play on. A paused source resumes where it was stopped.
  if (state != AL_PLAYING) alSourcePlay(s->source);
}

void sound_stop(int32_t sound) {
  SoundSlot* s = slot_of(sound);
  if (!s) return;
  ALint state = AL_INITIAL;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  // Pausing keeps the place, so sound_play() goes on from there. Call sound_rewind() as well to
  // start again from the beginning.
  if (state == AL_PLAYING) alSourcePause(s->source);
}

void sound_rewind(int32_t sound) {
  SoundSlot* s = slot_of(sound);
  if (!s) return;
  // Moves the place without starting or stopping anything: a playing sound jumps back and plays
  // on.
  alSourcei(s->source, AL_SAMPLE_OFFSET, 0);
}

// False for a paused, finished or never started sound as well as for a dead handle.
bool sound_playing(int32_t sound) {
  const SoundSlot* s = slot_of(sound);
  if (!s) return false;
  ALint state = AL_INITIAL;
  alGetSourcei(s->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// ---- The fed stream -------------------------------------------------------------------

bool audio_stream_open() {
  // There is one stream at most, so opening again gives up the earlier one and whatever it had
  // queued.
  audio_stream_close();
  if (!audio.device) return false;
  alGetError();
  alGenSources(1, &audio.stream_source);
  if (alGetError() != AL_NO_ERROR) {
    audio.stream_source = 0;
    return false;
  }
  alGenBuffers(kStreamBuffers, audio.stream_buffers);
  if (alGetError() != AL_NO_ERROR) {
    // Source 0 is what marks the stream as closed, so it is both deleted and zeroed when the
    // buffers cannot be had.
    alDeleteSources(1, &audio.stream_source);
    audio.stream_source = 0;
    return false;
  }
  // Played as it is, without 3D placement.
  alSourcei(audio.stream_source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(audio.stream_source, AL_POSITION, 0, 0, 0);
  alSourcef(audio.stream_source, AL_ROLLOFF_FACTOR, 0);
  for (int i = 0; i < kStreamBuffers; ++i) audio.stream_free[i] = audio.stream_buffers[i];
  audio.stream_free_count = kStreamBuffers;
  return true;
}

bool audio_stream_opened() { return audio.device && audio.stream_source != 0; }

// Takes as many stereo frames as the free buffers hold and returns that number; the caller keeps
// the rest for a later call. The samples must already be at audio_rate(), since they are queued at
// that rate without conversion.
int32_t audio_stream_feed(const int16_t* frames, int32_t count) {
  if (!audio_stream_opened() || !frames || count <= 0) return 0;
  ALint processed = 0;
  alGetSourcei(audio.stream_source, AL_BUFFERS_PROCESSED, &processed);
  // Played buffers are taken back first, as they stay on the source's queue until removed and
  // could not be refilled.
  while (processed-- > 0 && audio.stream_free_count < kStreamBuffers) {
    ALuint b = 0;
    alSourceUnqueueBuffers(audio.stream_source, 1, &b);
    audio.stream_free[audio.stream_free_count++] = b;
  }
  int32_t fed = 0;
  while (fed < count && audio.stream_free_count > 0) {
    // With three buffers free, 5000 frames go in as 2048, 2048 and 904. A short chunk uses up a
    // whole buffer, so many small feeds fill the queue with little sound.
    const int32_t n = std::min(kStreamChunkFrames, count - fed);
    ALuint b = audio.stream_free[--audio.stream_free_count];
    // A frame is two 16-bit samples: the pointer moves by 2 values per frame and the size counts 4
    // bytes.
    alBufferData(b, AL_FORMAT_STEREO16, frames + size_t(fed) * 2, ALsizei(n * 4), audio.rate);
    alSourceQueueBuffers(audio.stream_source, 1, &b);
    fed += n;
  }
  ALint state = 0;
  alGetSourcei(audio.stream_source, AL_SOURCE_STATE, &state);
  // A source that has played out its queue stops by itself, and queueing more does not wake it.
  // This starts it both the first time and after such a gap.
  if (fed > 0 && state != AL_PLAYING) alSourcePlay(audio.stream_source);
  alGetError();
  return fed;
}

int32_t audio_stream_room() {
  if (!audio_stream_opened()) return 0;
  ALint processed = 0;
  alGetSourcei(audio.stream_source, AL_BUFFERS_PROCESSED, &processed);
  // Played buffers are counted but not taken back here; audio_stream_feed() does that. With 3 free
  // and 2 played the room is 5 * 2048 = 10240 frames, reached only if the buffers are filled
  // completely.
  return (audio.stream_free_count + processed) * kStreamChunkFrames;
}

// Tests the source rather than the device. A nonzero source implies a living context, because
// audio_close() calls this before it destroys the context.
void audio_stream_close() {
  if (!audio.stream_source) return;
  alSourceStop(audio.stream_source);
  // Setting buffer 0 empties the stopped source's queue, which frees the buffers for deletion.
  alSourcei(audio.stream_source, AL_BUFFER, 0);
  alDeleteSources(1, &audio.stream_source);
  alDeleteBuffers(kStreamBuffers, audio.stream_buffers);
  audio.stream_source = 0;
  audio.stream_free_count = 0;
  alGetError();
}
