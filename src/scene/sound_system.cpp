// Element sounds on the audio layer: the sound system's start and stop, each
// element's sound loaded from its record, the run's start, suspension and
// restart, and the per-element operations of the sound instructions.
// Depends on the audio layer, core (records, files, texts) and the element table.
#include <cstdlib>
#include <string>

#include "core/arena.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/text_value.h"
#include "platform/audio/audio.h"
#include "platform/host/host.h"
#include "scene/scene.h"
#include "scene/sound.h"

namespace {

constexpr float kMaxDistance = 1e8f;
// Far enough that a sound is muted (beyond its maximum distance) until the
// first frame update positions it.
constexpr float kFarAway = 1e11f;
constexpr uint32_t kSoundFileLimit = 64u << 20;

// The sound work area: everything the element sounds keep between calls.
struct SoundWork {
  bool present = false;
  uint32_t quality_flags = 0;  // of the last start; restart uses it again
  int32_t mixing = 0;          // 0 LOW .. 3 ULTRA-HIGH
  int32_t saved_volume = kVolumeFull;
  int32_t listener = 0;
  int32_t handle[kElements] = {};
};
SoundWork sound;

bool valid_index(int32_t e) { return e >= 0 && e < kElements; }

// The marks of stop_sound_system: one byte per element, 1 when its sound was
// playing.
uint8_t* sound_marks() { return area_base(Area::sound_marks); }

// Sub-field n of field 39 ("rate/min distance/-/flags/volume"), as text in
// the taken value `out`.
void sound_parameter(int32_t e, int32_t n, TextValue& out) {
  text_copy(out, field_get(text_values.element_table[e], kFieldSoundParameters, '|'));
  text_copy(out, field_get(out, n, '/'));
}
// Integers read their digits up to a decimal point, so "3.7" is 3.
int32_t sound_parameter_int(int32_t e, int32_t n) {
  TextValue* t = text_take();
  sound_parameter(e, n, *t);
  const int32_t v = text_to_int(*t);
  text_release(t);
  return v;
}
// The minimum distance may carry decimals (scene units).
float sound_parameter_distance(int32_t e, int32_t n) {
  TextValue* t = text_take();
  sound_parameter(e, n, *t);
  const int32_t v = text_to_thousandths(*t);
  text_release(t);
  return float(v / 1000.0);
}

// True for the kit's "no sound" file: a name ending in "null_.wav", in any case.
bool is_null_sound(const TextValue& name) {
  static const char kNull[] = "null_.wav";
  constexpr int32_t n = sizeof(kNull) - 1;
  if (name.len < n) return false;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t c = name.bytes[name.len - n + i];
    if (c >= 'A' && c <= 'Z') c = uint8_t(c - 'A' + 'a');
    if (c != uint8_t(kNull[i])) return false;
  }
  return true;
}

// Reads the element's sound file into a new audio sound; 0 when it has none.
int32_t create_element_sound(int32_t e) {
  TextValue* name = text_take();
  text_copy(*name, field_get(text_values.element_table[e], kFieldSound, '|'));
  int32_t handle = 0;
  if (!is_null_sound(*name) && file_exists(*name)) {
    text_copy(*name, map_resource_name(*name));
    std::string bytes;
    WaveSound wave;
    if (read_whole_file(*name, bytes, kSoundFileLimit) &&
        wave_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave))
      handle = sound_create(wave);
  }
  text_release(name);
  return handle;
}

}  // namespace

int32_t sound_mixing_limit(int32_t mixing) {
  switch (mixing) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 16;
    default: return 0;
  }
}

int32_t sound_rate_frequency(int32_t rate_factor, int32_t own_frequency) {
  // 64-bit, so that a large factor gives the top frequency instead of a
  // product that wrapped round.
  const int64_t f = (int64_t(rate_factor) * own_frequency) >> 12;
  if (f < kFrequencyMin) return kFrequencyMin;
  if (f > kFrequencyMax) return kFrequencyMax;
  return int32_t(f);
}

void sound_system_start(uint32_t quality_flags) {
  sound_system_stop();
  sound = SoundWork{};
  sound.quality_flags = quality_flags;
  const int32_t quality = sound_quality_of(quality_flags);
  if (quality == 0) return;
  // A headless engine mixes into OpenAL Soft's null device instead of asking
  // the machine's sound card, unless OpenAL was told otherwise.
  if (host_headless() && !std::getenv("ALSOFT_DRIVERS") && !std::getenv("ALSOFT_CONF"))
    ::setenv("ALSOFT_DRIVERS", "null", 0);
  if (!audio_open(audio_rate_for_quality(quality))) return;
  listener_doppler_factor_set(1.2f, SoundApply::immediate);
  listener_rolloff_factor_set(0.7f, SoundApply::immediate);
  sound.present = true;
  sound.mixing = sound_mixing_of(quality_flags);
  sound.saved_volume = audio_master_volume();
}

bool sound_system_present() { return sound.present; }

void sound_load_element(int32_t e) {
  if (!valid_index(e)) return;
  ElementState& s = element_state(e);
  s.sound_number = -1;
  if (!sound.present) return;
  if (sound.handle[e]) {
    sound_release(sound.handle[e]);
    sound.handle[e] = 0;
  }
  const int32_t handle = create_element_sound(e);
  if (!handle) return;
  sound.handle[e] = handle;

  const int32_t own = sound_own_frequency(handle);
  const int32_t rate_factor = sound_parameter_int(e, 1);
  s.sound_number = 0;
  if (sound_parameter_int(e, 4) & 1)
    s.flags |= kFlagSoundOnce;
  else
    s.flags &= ~kFlagSoundOnce;
  s.sound_rate_factor = rate_factor;
  s.sound_frequency = own;
  sound_frequency_set(handle, sound_rate_frequency(rate_factor, own));

  sound_min_distance_set(handle, sound_parameter_distance(e, 2), SoundApply::immediate);
  sound_max_distance_set(handle, kMaxDistance, SoundApply::immediate);
  sound_mode_set(handle, sound.mixing == 0 ? SoundMode::disabled : SoundMode::normal, SoundApply::immediate);

  sound.saved_volume = audio_master_volume();
  const int64_t volume = int64_t(sound_parameter_int(e, 5)) * 100;
  sound_volume_set(handle, volume < kVolumeSilent ? kVolumeSilent : int32_t(volume > 0 ? 0 : volume));
}

void sound_load_elements() {
  for (int32_t e = 0; e <= elements.last && e < kElements; ++e) sound_load_element(e);
}

void sound_run_start() {
  if (!sound.present) return;
  for (int32_t e = 0; e < kElements; ++e) {
    if (!element_has_sound(e)) continue;
    const int32_t handle = sound.handle[e];
    sound_position_set(handle, 0, kFarAway, 0, SoundApply::immediate);
    const uint32_t flags = element_state(e).flags;
    if ((flags & kFlagOn) && !(flags & kFlagSoundOnce))
      sound_play(handle, true);
    else
      sound_stop(handle);
  }
}

void sound_commit() {
  if (sound.present && sound.mixing != 0) audio_commit();
}

void sound_system_stop() {
  if (!sound.present) return;
  audio_master_volume_set(sound.saved_volume);
  for (int32_t e = kElements - 1; e >= 0; --e) {
    if (!sound.handle[e]) continue;
    sound_stop(sound.handle[e]);
    sound_release(sound.handle[e]);
    sound.handle[e] = 0;
  }
  audio_close();
  sound.present = false;
}

void sound_system_suspend() {
  if (!sound.present) return;
  uint8_t* marks = sound_marks();
  for (int32_t e = 0; e < kElements; ++e) marks[e] = sound_playing(sound.handle[e]) ? 1 : 0;
  sound_system_stop();
}

void sound_system_resume() {
  sound_system_suspend();
  sound_system_start(sound.quality_flags);
  if (!sound.present) return;
  sound_load_elements();
  const uint8_t* marks = sound_marks();
  for (int32_t e = 0; e < kElements; ++e)
    if (marks[e]) element_sound_play(e);
}

bool element_has_sound(int32_t e) {
  return sound.present && valid_index(e) && sound.handle[e] != 0 && element_state(e).sound_number != -1;
}

void element_sound_play(int32_t e) {
  if (!element_has_sound(e)) return;
  const int32_t handle = sound.handle[e];
  const ElementState& s = element_state(e);
  sound_rewind(handle);
  sound_play(handle, !(s.flags & kFlagSoundOnce));
  element_sound_place(e);
  audio_commit();
}

void element_sound_place(int32_t e) {
  if (!element_has_sound(e)) return;
  const int32_t handle = sound.handle[e];
  const ElementState& s = element_state(e);
  sound_position_set(handle, float(s.position[0] / 512000.0), float(s.position[1] / 512000.0),
                     float(s.position[2] / 512000.0), SoundApply::deferred);
  sound_velocity_set(handle, float(s.velocity[0] / 17067.0), float(s.velocity[1] / 17067.0),
                     float(s.velocity[2] / 17067.0), SoundApply::deferred);
}

void element_sound_stop(int32_t e) {
  if (!element_has_sound(e) || !(element_state(e).flags & kFlagOn)) return;
  sound_stop(sound.handle[e]);
}

bool element_sound_playing(int32_t e) { return element_has_sound(e) && sound_playing(sound.handle[e]); }

void element_sound_rate_set(int32_t e, int32_t rate_factor) {
  if (!element_has_sound(e)) return;
  ElementState& s = element_state(e);
  s.sound_rate_factor = rate_factor;
  sound_frequency_set(sound.handle[e], sound_rate_frequency(rate_factor, s.sound_frequency));
}

void element_sound_mode_set(int32_t e, int32_t mode) {
  if (!element_has_sound(e)) return;
  ElementState& s = element_state(e);
  if (mode & 1)
    s.flags |= kFlagSoundOnce;
  else
    s.flags &= ~kFlagSoundOnce;
}

void sound_listener_set(int32_t e) {
  if (sound.present && valid_index(e)) sound.listener = e;
}

int32_t sound_listener() { return sound.present ? sound.listener : 0; }

void element_sound_started(int32_t e) { element_sound_play(e); }

void element_sound_stopped(int32_t e) {
  if (valid_index(e) && !(element_state(e).flags & kFlagSoundOnce)) element_sound_stop(e);
}

int32_t sound_silence() {
  if (!sound.present) return 0;
  const int32_t volume = audio_master_volume();
  audio_master_volume_set(kVolumeSilent);
  return volume;
}

void sound_unsilence(int32_t master_volume) {
  if (sound.present) audio_master_volume_set(master_volume);
}

int32_t element_sound_handle(int32_t e) { return sound.present && valid_index(e) ? sound.handle[e] : 0; }

int32_t sound_mixing() { return sound.present ? sound.mixing : 0; }
