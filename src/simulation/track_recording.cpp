// The track recording buffer: one step per track_record call, the first step
// absolute and every further one the change from the call before, with the
// latest absolute values pending after the recorded steps; its saving as an
// .i3d file and the test run's recorded-track slots.
// Depends on core (arena, element records, files, dispatcher).
#include <cstdint>
#include <cstring>

#include "core/arena.h"
#include "core/dispatcher.h"
#include "core/files.h"
#include "simulation/races.h"
#include "simulation/simulation_local.h"

using simulation_detail::record_of;

namespace {

// Write position: bytes from the buffer start to the pending step.
uint32_t g_write = 0;

constexpr int kTrackSaveFile = 6;

TrackStep* step_at(uint32_t offset) { return reinterpret_cast<TrackStep*>(area_base(Area::track_buffer) + offset); }

}  // namespace

void track_recording_reset() { g_write = 0; }

int32_t track_recorded_bytes() { return int32_t(g_write); }

bool track_save(const TextValue& file) {
  if (!open_write_safe(kTrackSaveFile, file)) return false;
  select_output(kTrackSaveFile);
  write_bytes(area_base(Area::track_buffer), g_write);
  deselect_output();
  return file_close(kTrackSaveFile) == 1;
}

void track_tasks_fill(DispatcherTasks& tasks) {
  tasks.track_recorded_bytes = track_recorded_bytes;
  tasks.track_save = track_save;
}

namespace routines {

int32_t track_record(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  // The pending step after this one must fit as well.
  if (uint64_t(g_write) + 2 * sizeof(TrackStep) > area_size(Area::track_buffer)) return 0;
  TrackStep* here = step_at(g_write);
  TrackStep* next = step_at(g_write + sizeof(TrackStep));
  if (g_write == 0) *here = TrackStep{};
  for (int i = 0; i < 3; ++i) {
    next->position[i] = s->position[i];
    next->rotation[i] = s->rotation[i];
  }
  for (int i = 0; i < 3; ++i) {
    here->position[i] = int32_t(uint32_t(next->position[i]) - uint32_t(here->position[i]));
    here->rotation[i] = int32_t(uint32_t(next->rotation[i]) - uint32_t(here->rotation[i]));
  }
  g_write += sizeof(TrackStep);
  return 0;
}

int32_t track_record_reset(int32_t, int32_t, int32_t, int32_t, int32_t) {
  track_recording_reset();
  return 0;
}

}  // namespace routines
