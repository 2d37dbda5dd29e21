// Races, recorded tracks and splines: the checkpoint and racer tables with the
// per-tic race update, the track recording buffer with its saving, playback
// of TRACK elements, and the 50 spline paths on scene-library animations.
// Depends on core (records, resource table, arena, files, math tables), the
// scene's track entry and platform/rm's animations.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/text_value.h"
#include "simulation/routine.h"

struct DispatcherTasks;
struct RmFrame;

// ---- Races ------------------------------------------------------------------

constexpr int kCheckpoints = 1000;
constexpr int kRacerEntries = 256;
constexpr int kRacersMax = 255;

// A gate: a line segment on the ground from (x1, z1) to (x2, z2) with a height
// range, all in millimetres. Entries not in use hold 0, 0, 0, 0 and the widest
// range.
struct Checkpoint {
  int32_t x1, z1, x2, z2;
  int32_t top, bottom;
};
static_assert(sizeof(Checkpoint) == 24);
static_assert(offsetof(Checkpoint, z1) == 4);
static_assert(offsetof(Checkpoint, x2) == 8);
static_assert(offsetof(Checkpoint, z2) == 12);
static_assert(offsetof(Checkpoint, top) == 16);
static_assert(offsetof(Checkpoint, bottom) == 20);

struct Racer {
  uint32_t element;         //  0 element reference
  int32_t lap;              //  4
  int32_t next_checkpoint;  //  8
  int32_t unused;           // 12 always 0
};
static_assert(sizeof(Racer) == 16);
static_assert(offsetof(Racer, lap) == 4);
static_assert(offsetof(Racer, next_checkpoint) == 8);
static_assert(offsetof(Racer, unused) == 12);

// Checkpoints are numbered from 0 in the order they were added; checkpoint 0
// is the start and finish line. Racers fill the front of their table.
struct RaceTables {
  Checkpoint checkpoints[kCheckpoints];
  int32_t checkpoint_count;  // 0 .. 1000
  Racer racers[kRacerEntries];
  int32_t racer_count;       // 0 .. 255
};
const RaceTables& race_tables();

// Scene initialisation: both tables to their initial values, both counts 0.
void race_init();
// Once per tic, before the collision pass: every racer that passes its next
// checkpoint heads for the one after it; passing the last one counts a lap.
void race_update();
// -1 when e's centre is within its radius of gate n, between the gate's ends
// and inside its height range; else 0 (also for a bad e or n).
int32_t checkpoint_passed(int32_t e, int32_t n);

// ---- Recorded tracks ----------------------------------------------------------

// One step of a track: the position and rotation words, absolute for the first
// step of a track and changes from the previous step after it.
struct TrackStep {
  int32_t position[3];
  int32_t rotation[3];
};
static_assert(sizeof(TrackStep) == 24);
static_assert(offsetof(TrackStep, rotation) == 12);

// Scene initialisation and track_record_reset: the recording starts again.
void track_recording_reset();
// Bytes recorded so far (the pending step after them is not counted).
int32_t track_recorded_bytes();
// Writes the recorded steps to file (a failed write keeps the old file).
// Returns false when nothing could be written.
bool track_save(const TextValue& file);
// The test run's recorded-track message and save.
void track_tasks_fill(DispatcherTasks& tasks);

// ---- Splines ----------------------------------------------------------------

constexpr int kSplines = 50;

// Scene set-up: spline animation n bound to its own frame n, a child of the
// main scene, for n = 0 .. 49. Scene teardown releases them, 49 down to 0.
// Without them the spline instructions do nothing.
void splines_create(RmFrame* main_scene);
void splines_release();

namespace routines {

// Race instructions.
GLIMMER_ROUTINE(race_on);                   // (e)
GLIMMER_ROUTINE(race_off);                  // (e)
GLIMMER_ROUTINE(race_lap);                  // (e)
GLIMMER_ROUTINE(race_lap_set);              // (e, n)
GLIMMER_ROUTINE(race_next_checkpoint);      // (e)
GLIMMER_ROUTINE(race_next_checkpoint_set);  // (e, n)
GLIMMER_ROUTINE(race_position);             // (e)
GLIMMER_ROUTINE(checkpoint);                // (e, n)
GLIMMER_ROUTINE(checkpoint_add);            // (x1, z1, x2, z2) position units
GLIMMER_ROUTINE(checkpoint_height_set);     // (top, bottom) position units
GLIMMER_ROUTINE(checkpoint_reset);          // ()

// Track recording and playback (t is a TRACK element).
GLIMMER_ROUTINE(track_record);        // (e)
GLIMMER_ROUTINE(track_record_reset);  // ()
GLIMMER_ROUTINE(track_play);          // (e, t): 0, or -1 past the end
GLIMMER_ROUTINE(track_play_loop);     // (e, t): -1 when it started again at step 1
GLIMMER_ROUTINE(track_play_back);     // (e, t): -1 when it started again at the end
GLIMMER_ROUTINE(track_play_reset);    // (t, n): play position to step n

// Splines 0 .. 49; mode 1 straight lines between the keys, other modes curves.
GLIMMER_ROUTINE(spline_key_add);     // (n, t, e)
GLIMMER_ROUTINE(spline_key_set);     // (n, t, x, y, z)
GLIMMER_ROUTINE(spline_key_remove);  // (n, t)
GLIMMER_ROUTINE(spline);             // (n, t, e, mode)
GLIMMER_ROUTINE(spline_pos_x);       // (n, t, mode)
GLIMMER_ROUTINE(spline_pos_y);
GLIMMER_ROUTINE(spline_pos_z);

}  // namespace routines
