// The per-frame 3D update of the element sounds: which sounds play, the
// nearest playing ones selected for full-range mixing, the listener moved to
// its element, the others muted by shrinking their maximum distance.
// Depends on the element sounds (sound.h), the audio layer and core's turns.
#include <cstdlib>

#include "core/element_state.h"
#include "core/math_tables.h"
#include "platform/audio/audio.h"
#include "scene/sound.h"

namespace {

constexpr int32_t kMaxSelected = 16;
constexpr float kMaxDistance = 1e8f;
constexpr int32_t kUnit = 65536;  // length of the orientation vectors

struct SelectedSound {
  int32_t element;
  int64_t distance;
};

struct SoundSelection {
  SelectedSound entry[kMaxSelected];
  int32_t count;
  // Set when the last status pass found the element's sound stopped.
  bool stopped[kElements];
};
SoundSelection selection;

int64_t distance_apart(const ElementState& a, const ElementState& b) {
  int64_t d = 0;
  for (int k = 0; k < 3; ++k) d += std::llabs(int64_t(a.position[k]) - int64_t(b.position[k]));
  return d;
}

// The first entry farther than d gives its place to the new sound: not a
// full sort, so which sounds are mixed depends on the element order too.
void select_sound(int32_t e, int64_t d, int32_t limit) {
  if (selection.count < limit) {
    selection.entry[selection.count++] = {e, d};
    return;
  }
  for (int32_t j = 0; j < selection.count; ++j) {
    if (selection.entry[j].distance > d) {
      selection.entry[j] = {e, d};
      return;
    }
  }
}

bool is_selected(int32_t e) {
  for (int32_t j = 0; j < selection.count; ++j)
    if (selection.entry[j].element == e) return true;
  return false;
}

// The listener at the element, facing along its direction vector with its up
// vector on top: the integer orientation the scene gives the element's frame.
void place_listener(const ElementState& s) {
  listener_position_set(float(s.position[0] / 512000.0), float(s.position[1] / 512000.0),
                        float(s.position[2] / 512000.0), SoundApply::deferred);
  motion::MotionVector front{0, 0, kUnit}, top{0, kUnit, 0};
  if (s.flags & kFlagChildRotation) {
    front = motion::rotate_to_world(s.child_rotation, front);
    top = motion::rotate_to_world(s.child_rotation, top);
  }
  front = motion::rotate_to_world(s.rotation, front);
  top = motion::rotate_to_world(s.rotation, top);
  listener_orientation_set(float(front.x) / kUnit, float(front.y) / kUnit, float(front.z) / kUnit,
                           float(top.x) / kUnit, float(top.y) / kUnit, float(top.z) / kUnit, SoundApply::deferred);
}

}  // namespace

void sound_frame_update() {
  selection.count = 0;
  if (!sound_system_present()) return;

  int32_t playing = 0;
  for (int32_t e = 0; e < kElements; ++e) {
    if (!(element_state(e).flags & kFlagOn) || !element_has_sound(e)) continue;
    selection.stopped[e] = !sound_playing(element_sound_handle(e));
    if (!selection.stopped[e]) ++playing;
  }
  const int32_t limit = sound_mixing_limit(sound_mixing());
  if (playing == 0 || limit == 0) return;

  const int32_t listener = sound_listener();
  const ElementState& heard_at = element_state(listener);
  for (int32_t e = 0; e < kElements; ++e) {
    if (!(element_state(e).flags & kFlagOn) || !element_has_sound(e) || selection.stopped[e]) continue;
    select_sound(e, distance_apart(element_state(e), heard_at), limit);
  }

  for (int32_t e = 0; e < kElements; ++e) {
    const ElementState& s = element_state(e);
    if (!(s.flags & kFlagOn)) continue;
    if (e == listener) place_listener(s);
    if (!element_has_sound(e)) continue;
    const int32_t handle = element_sound_handle(e);
    if (is_selected(e)) {
      sound_max_distance_set(handle, kMaxDistance, SoundApply::deferred);
      element_sound_place(e);
    } else {
      // Muted beyond its own minimum distance, but still playing, so that it
      // resumes where it is once it is selected again.
      sound_max_distance_set(handle, sound_min_distance(handle), SoundApply::deferred);
    }
  }
}

int32_t sound_selected_count() { return selection.count; }

int32_t sound_selected_element(int32_t i) {
  return i >= 0 && i < selection.count ? selection.entry[i].element : -1;
}

int64_t sound_selected_distance(int32_t i) {
  return i >= 0 && i < selection.count ? selection.entry[i].distance : 0;
}
