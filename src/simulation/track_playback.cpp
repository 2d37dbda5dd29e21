// Playback of TRACK elements: the steps of the track's .i3d data become an
// element's velocity and spin, forwards, looping or backwards, from the play
// position kept in word 36 of the track element's record.
// Depends on core (element records, resource table, arena) and the scene's
// track entry.
#include <cstdint>

#include "core/arena.h"
#include "core/resource_table.h"
#include "scene/scene.h"
#include "simulation/races.h"
#include "simulation/simulation_local.h"

using simulation_detail::record_of;

namespace {

constexpr uint32_t kStep = sizeof(TrackStep);

// A track element with the start S and end E of its data.
struct Track {
  ElementState* state;
  uint32_t start, end;
};

// t's track when its current resource is a track entry.
bool track_of(int32_t t, Track* out) {
  ElementState* s = record_of(t);
  if (!s) return false;
  const int slot = resource_index_of(s->current_picture);
  if (slot < 0 || !resource_has_tag(resource_entry(slot), "d3i.")) return false;
  const TrackEntry& entry = reinterpret_cast<const TrackEntry&>(resource_entry(slot));
  if (entry.end < entry.start) return false;
  *out = Track{s, entry.start, entry.end};
  return true;
}

// The step at p when a whole step starts there inside the track's data (the
// loader pads the data to whole steps). The play position is a word brains
// can write, so anything else is no step.
const TrackStep* step_at(const Track& t, uint32_t p) {
  if (p < t.start || p >= t.end || (p - t.start) % kStep != 0) return nullptr;
  if (!arena_contains(p, kStep)) return nullptr;
  return arena_ptr<const TrackStep>(p);
}

void play_step(ElementState* e, const TrackStep& step, bool negated) {
  for (int i = 0; i < 3; ++i) {
    e->velocity[i] = negated ? int32_t(0u - uint32_t(step.position[i])) : step.position[i];
    e->spin[i] = negated ? int32_t(0u - uint32_t(step.rotation[i])) : step.rotation[i];
  }
}

}  // namespace

namespace routines {

int32_t track_play(int32_t e, int32_t t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  Track track;
  if (!s || !track_of(t, &track)) return 0;
  uint32_t& p = track.state->track_position;
  const TrackStep* step = step_at(track, p);
  if (!step) return -1;  // past the end (or nowhere in the track)
  play_step(s, *step, false);
  p += kStep;
  return 0;
}

int32_t track_play_loop(int32_t e, int32_t t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  Track track;
  if (!s || !track_of(t, &track)) return 0;
  uint32_t& p = track.state->track_position;
  int32_t result = 0;
  const TrackStep* step = step_at(track, p);
  if (!step) {
    // Again from step 1: step 0 holds absolute values.
    p = track.start + kStep;
    result = -1;
    step = step_at(track, p);
    if (!step) return result;  // a track of its first step only has nothing to loop
  }
  play_step(s, *step, false);
  p += kStep;
  return result;
}

int32_t track_play_back(int32_t e, int32_t t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  Track track;
  if (!s || !track_of(t, &track)) return 0;
  uint32_t& p = track.state->track_position;
  int32_t result = 0;
  const TrackStep* step = nullptr;
  if (p <= track.start) result = -1;
  else step = step_at(track, p);
  if (!step) {
    // Again from the last step. A position at the end (after forward play)
    // or off the steps also starts there rather than reading past the data.
    // Step 0 holds absolute values and is never played backwards, so a track
    // of that step only has nothing to play.
    const uint32_t size = track.end - track.start;
    const uint32_t last = size == 0 ? 0 : (size - 1) / kStep * kStep;
    if (last == 0) return -1;
    p = track.start + last;
    step = step_at(track, p);
    if (!step) return -1;
  }
  play_step(s, *step, true);
  p -= kStep;
  return result;
}

int32_t track_play_reset(int32_t t, int32_t n, int32_t, int32_t, int32_t) {
  Track track;
  if (!track_of(t, &track) || n < 0) return 0;
  const uint64_t p = uint64_t(track.start) + uint64_t(kStep) * uint64_t(n);
  if (p < track.end) track.state->track_position = uint32_t(p);
  return 0;
}

}  // namespace routines
