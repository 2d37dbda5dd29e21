// Scene initialisation and the test run: the resource phase that loads every
// element's resources into the resource table, the object phase that fills
// the runtime records from the element records and builds the run's scene,
// and the run loop with its fixed schedule of 30 steps a second, its ending
// and the message that tells what the run's exit code would do.
// Depends on core, the scene's loaders, set-up and render pass, the brain
// compiler and runtime, the simulation's races and collisions, and the 2D layer.
#pragma once
#include <cstdint>

#include "core/element_state.h"
#include "core/text_value.h"

struct DispatcherTasks;

// ---- Scene initialisation ---------------------------------------------------

// The resource phase, for elements 0 .. elements.last in project order: input
// flushed, the per-slot tables and the loaders' buffers reset, the data area,
// the resource count, every runtime record and the resource table cleared;
// then each element's loader fills consecutive slots and the element's frame
// count goes into sub-field 2 of field 38 of its record. Words 0 and 1 of an
// element's record name its first entry; an element that makes no entry
// (3D shapes, shadows, unknown types, a full table) gets 0 there, so it never
// names the next element's resource.
void scene_load_resources();

// The object phase: every runtime record filled from its element record
// (positions, rotations, velocities, spins, credits, identifier, scales and
// radius in that reading order, flags, brain parameters, the display area of
// field 37 scaled to the display mode, frame counts, track data, network
// words, default boxes), the scene set up, the ground element chosen,
// collisions and the track recording initialised, the box table saved and
// the boxes scaled, the last element's finished record copied into every
// record above it, the video window defaults and the races initialised.
void scene_init_objects();

// The box table's words per element (run_state.box_table).
constexpr int kBoxTableWords = 8;
constexpr int kBoxRadius = 6;
constexpr int kBoxRadiusMax = 7;

// The network synchronisation list of the settings line, parsed by the
// object phase: items «n(m)» separated by «,», global n (n AND 2047) owned by
// machine m (0 when no number is given). Each item is two words, global and
// machine, at byte offset item index x 8; at most kNetworkListItems are kept.
constexpr int kNetworkListItems = 2048;
struct NetworkListItem {
  int32_t global;
  int32_t machine;
};
static_assert(sizeof(NetworkListItem) == 8);
// The parse fills run_state.network_list and its count; the computation
// run_state.network_consistency.
void network_list_parse(const TextValue& list);
void network_consistency_compute();

// The display-mode scaling of 640 x 480 coordinates: x 125 / 100 in the
// 800 x 600 modes (codes 4 and 8), x 160 / 100 in the 1024 x 768 modes
// (16 and 32), unchanged otherwise.
int32_t display_scaled(int32_t value, int32_t mode_code);

// ---- The test run --------------------------------------------------------------

// One step is 150 ticks of the 4,500 Hz clock: 30 steps a second.
constexpr uint32_t kStepTicks = 150;

// Runs the loaded project until a brain sets an exit code or Escape is typed,
// then restores what the run may have changed (collision table, fog,
// background colour, overlay flag) and releases the run's scene.
void test_run();

// The stand-alone player's run of the loaded project: the test run without
// its status notices, ended only by a brain's exit code (Escape does
// nothing), with the player's own globals and the steps between the
// compile and the first brain pass (pictures, a resumed position).
struct PlayerRunSteps {
  void (*globals_load)();    // after the runtime reset, instead of temp\globvars.dat
  void (*after_compile)();
};
void player_run(const PlayerRunSteps& steps);

// After a run: nothing when it ended by Escape (exit code -1); otherwise a
// message box with " OK " that tells what the exit code does in a stand-alone
// game: "When compiled, exit to end screen" (-2), "When compiled, exit
// directly to Windows" (-3), "When compiled, exit to sub-project N".
void run_result_message();

// Draws one picture of the run: the scene's render pass with the 2D overlay,
// the debug line and the flip. Also what pause and save render.
void run_picture();
// The debug line, drawn by every picture once a brain called debug: rows 470
// to 479 of the canvas in colour 0 with "Debug value: V (HEX: 0xHHHHHHHH)"
// at their left in colour 255, shown over the picture on the back surface.
void debug_line_draw();
// The next step is due one step from now (pause and save: the time spent
// waiting is not caught up).
void run_next_step_reset();

// What the last run did, for diagnostics and measurements: steps made,
// pictures drawn, and the tick count and monotonic clock (ns) at the start of
// the first and of the last step.
struct RunStatistics {
  uint32_t steps = 0;
  uint32_t pictures = 0;
  uint64_t first_step_tick = 0;
  uint64_t last_step_tick = 0;
  uint64_t first_step_ns = 0;
  uint64_t last_step_ns = 0;
};
const RunStatistics& run_statistics();

// The routine that draws a picture (run_picture unless replaced; null puts
// run_picture back). Measurements and timing checks replace it.
using PictureRoutine = void (*)();
void run_picture_routine_set(PictureRoutine routine);

// Fills the dispatcher's test run (run mode 1) and its run-result message.
void run_loop_tasks_fill(DispatcherTasks& tasks);

// ---- State ----------------------------------------------------------------------

// What scene initialisation and the test run leave for the others to read.
struct RunState {
  // Set while the virtual editor builds its scene: only the first animation
  // frame of flat shapes, sprites and visuals is loaded (the frame count of
  // flat shapes and sprites becomes 0) and only the first mesh of a sequence.
  bool editor_scene = false;
  // Set from the preparation of a run to its ending.
  bool run_active = false;
  // The box table: per element index the unscaled bounding box (maximum x, y,
  // z, minimum x, y, z, millimetres), the radius and the largest radius, as the
  // object phase left them before scaling. scale_set rescales boxes from it.
  int32_t box_table[kElements][kBoxTableWords] = {};
  // The network synchronisation list and its length.
  NetworkListItem network_list[kNetworkListItems] = {};
  int32_t network_list_count = 0;
  // What machines compare to know they run the same project: the sum of the
  // network words (offset 148) of elements 0 .. elements.last and of the list's
  // words, set by the object phase.
  uint32_t network_consistency = 0;
};
extern RunState run_state;
