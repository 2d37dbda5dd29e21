// The brain runtime: the brain pass that runs every element's compiled brain
// once per tic, the engine-wide brain state (globals, state stack, picked
// element, exit code, engine flags, debug value, video window settings) in the
// brain_globals area, the hooks other subsystems fill, and the run-control,
// globals and system routines. Depends on core and the compiler's brain_call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brain/instruction_table.h"
#include "core/element_state.h"
#include "core/text_value.h"

constexpr int kGlobals = 2048;
constexpr uint32_t kGlobalMask = kGlobals - 1;
constexpr int kStateStackEntries = 128;
// execute may nest this deep (a brain executing itself would otherwise recurse
// until the machine stack is gone); a deeper call runs nothing and gives 0.
constexpr int kExecuteDepthLimit = 64;
// The exit code while the run goes on; -4 asks the player to resume a saved game.
constexpr int32_t kExitContinue = -1;
constexpr int32_t kExitResume = -4;
// The save slot that resume asked for when it set kExitResume.
extern int32_t resume_slot;

// One entry of the state stack: the 12 words from byte 12 of a record
// (position, rotation, velocity, spin).
struct StateStackEntry {
  int32_t words[12];
};
static_assert(sizeof(StateStackEntry) == 48);
constexpr uint32_t kOffsetStackedWords = offsetof(ElementState, position);
static_assert(offsetof(ElementState, spin) + 12 == kOffsetStackedWords + sizeof(StateStackEntry));

// Where and how often play shows a video; play_set changes it.
struct VideoWindow {
  int32_t left, top, width, height, repeat;
};

// The engine-wide brain state, at the start of the brain_globals area. The
// tic counter and the compile's flags are the compiler's (brain.h).
struct BrainRuntime {
  int32_t globals[kGlobals];       //    0
  int32_t io_first;                // 8192 range of globals_save / globals_load
  int32_t io_last;                 // 8196
  uint32_t stack_count;            // 8200 entries on the state stack
  uint32_t picked_element;         // 8204 element reference, 0 for none
  int32_t exit_code;               // 8208 kExitContinue while the run goes on
  uint32_t engine_flags;           // 8212 copy of the display quality flags
  int32_t debug_value;             // 8216
  uint32_t debug_shown;            // 8220 1 once debug was called
  uint32_t execute_depth;          // 8224 brains running inside execute
  VideoWindow video;               // 8228
  uint32_t stop_watch;             // 8248 non-zero while a pass has run too long: brain code polls
  int32_t stop_saved_eax;          // 8252 the value a stop poll keeps for the brain
  StateStackEntry stack[kStateStackEntries];  // 8256
};
static_assert(offsetof(BrainRuntime, io_first) == 8192);
static_assert(offsetof(BrainRuntime, io_last) == 8196);
static_assert(offsetof(BrainRuntime, stack_count) == 8200);
static_assert(offsetof(BrainRuntime, picked_element) == 8204);
static_assert(offsetof(BrainRuntime, exit_code) == 8208);
static_assert(offsetof(BrainRuntime, engine_flags) == 8212);
static_assert(offsetof(BrainRuntime, debug_value) == 8216);
static_assert(offsetof(BrainRuntime, debug_shown) == 8220);
static_assert(offsetof(BrainRuntime, execute_depth) == 8224);
static_assert(offsetof(BrainRuntime, video) == 8228);
static_assert(offsetof(BrainRuntime, stop_watch) == 8248);
static_assert(offsetof(BrainRuntime, stop_saved_eax) == 8252);
static_assert(offsetof(BrainRuntime, stack) == 8256);
static_assert(sizeof(BrainRuntime) == 8256 + 128 * 48);

// The state in the arena (valid once the work areas are set up).
BrainRuntime& brain_runtime();

// What other subsystems plug into the runtime. Every slot may stay empty:
// the step that needs it is then skipped.
struct BrainRuntimeHooks {
  // Scene: the element under the mouse pointer in the 3D view, 0 for none.
  // Asked once per pass, before any brain runs, while the compile's picking
  // flag is set; an answer of 0 keeps the previous picked element.
  uint32_t (*visual_picked_get)();
  // Run loop: render the current frame (pause, save), and make the next tic
  // due one tic from now so that the time spent waiting is not caught up.
  void (*render_frame)();
  void (*next_tic_reset)();
  // Sound: silences everything and returns the master volume, which
  // sound_unsilence gives back once the wait is over.
  int32_t (*sound_silence)();
  void (*sound_unsilence)(int32_t master_volume);
  // Player: writes the running game to base folder + "curr" + n + ".dat".
  void (*player_save)(int32_t n);
  // Video layer. start returns false when the file cannot be played;
  // playing advances a video that runs beside the engine and tells whether it
  // still plays; stop closes it.
  bool (*video_start)(const TextValue& file, bool background, const VideoWindow& window);
  bool (*video_playing)();
  void (*video_stop)();
  // Network game: received globals applied before the pass; each element's
  // synchronised fields remembered before and published or replaced after its
  // brain; the published state sent after the pass; a global_set forwarded.
  void (*net_apply_received)();
  void (*net_before_brain)(int32_t element);
  void (*net_after_brain)(int32_t element);
  void (*net_after_pass)();
  void (*net_global_set)(int32_t n, int32_t v);
  // Network game: the words the network brain functions read and set (the
  // own machine number, a machine number's status, the mismatch flag, the
  // network mode, the host flag). An empty slot reads as 0.
  int32_t (*net_machine_number)();
  void (*net_machine_number_set)(int32_t n);
  int32_t (*net_machine_status)(int32_t n);
  int32_t (*net_mismatch)();
  int32_t (*net_mode)();
  int32_t (*net_host)();
};
extern BrainRuntimeHooks brain_runtime_hooks;
// The editor setting that exemode reports (line 14 of kelpo.ini, which the
// project subsystem reads and owns): the engine's wiring points this at it.
// Null reads as 0.
extern const int32_t* exemode_setting;

// Runs the brain of every element 0 .. elements.last whose flags have bit 0
// set and bit 1 clear, in index order, each through brain_call with the
// entry of its record's word 21 (an entry the last compile did not produce
// runs nothing), and adds 1 to its run count; clears flag bit 3 of every
// element first; then adds 1 to the tic counter.
void brain_pass();

// The start of a run: globals cleared, input/output range 0..0, state stack
// empty, no picked element, exit code -1, engine flags copied from the
// display quality flags, no debug value, the video window defaults, and any
// task started by run_task that has ended reaped.
void brain_runtime_reset();
// Video window defaults: 0, 0, 640 x 480, played once.
void video_window_defaults();

// Globals files: one decimal value per line (CR LF) for each global of the
// input/output range. Saving writes the file safely; loading a missing file
// changes nothing, missing lines read as 0.
void globals_save_file(const TextValue& path);
void globals_load_file(const TextValue& path);

// Starts a command line as a new process without a shell: split at blanks,
// a double-quoted part kept whole, the program searched on the PATH. With
// wait the window keeps pumping its messages until the process ends. A
// command that cannot be started does nothing. Returns true when started.
bool run_command_line(std::string_view command_line, bool wait);
// The arguments of a command line as run_command_line splits it.
int command_line_split(std::string_view command_line, std::string* args, int max_args);

// Plays a video file through the video layer: background returns at once;
// otherwise waits until it ends or any key, mouse button or joystick button
// is held. Nothing happens for a file that cannot be opened.
void video_play(const TextValue& file, bool background);

// A brain pass that runs for more than two seconds can be left: brain code
// then asks brain_stop_poll at every goto back and after every execute, and
// returns at once when Escape was typed, the engine was asked to end or an
// automated run has a tic limit. The pass is marked by begin and end; a wait
// inside it (pause, save, run, play) restarts its two seconds.
struct BrainStopReport {
  bool stopped = false;
  int32_t element = -1;  // the element whose brain was stopped
  int32_t line = 0;      // its brain line where it was
};
void brain_stop_pass_begin();
void brain_stop_pass_end();
void brain_stop_watch_restart();
const BrainStopReport& brain_stop_report();
// Forgets a stop (the start of every run).
void brain_stop_clear();

namespace routines {

// The question brain code asks at a stop check: (line, element) of the
// check; 1 when the brain is to return at once.
GLIMMER_ROUTINE(brain_stop_poll);

// Run control, globals and system. Arguments as the instruction rows name them.
GLIMMER_ROUTINE(every_tics);       // (n, limit)
GLIMMER_ROUTINE(exit);             // (c)
GLIMMER_ROUTINE(exemode);          // (m)
GLIMMER_ROUTINE(pause);
GLIMMER_ROUTINE(save);
GLIMMER_ROUTINE(save_x);           // (n)
GLIMMER_ROUTINE(resume);
GLIMMER_ROUTINE(resume_x);         // (n)
GLIMMER_ROUTINE(global);           // (n)
GLIMMER_ROUTINE(global_set);       // (n, v)
GLIMMER_ROUTINE(global_add);       // (n, v)
GLIMMER_ROUTINE(globals_io_set);   // (first, last)
GLIMMER_ROUTINE(globals_sort);     // (first, last)
GLIMMER_ROUTINE(debug);            // (v)
GLIMMER_ROUTINE(engine_get);
GLIMMER_ROUTINE(engine_set);       // (v)
GLIMMER_ROUTINE(stop_task);
GLIMMER_ROUTINE(play_task_status);
GLIMMER_ROUTINE(play_set);         // (left, top, width, height, repeat)
GLIMMER_ROUTINE(year);
GLIMMER_ROUTINE(month);
GLIMMER_ROUTINE(day);
GLIMMER_ROUTINE(hour);
GLIMMER_ROUTINE(minute);
GLIMMER_ROUTINE(second);
// Port input and output: a user program here may not touch I/O ports, so
// reads give 0 and writes do nothing.
GLIMMER_ROUTINE(input_b);          // (p)
GLIMMER_ROUTINE(input_w);
GLIMMER_ROUTINE(input_d);
GLIMMER_ROUTINE(output_b);         // (p, v)
GLIMMER_ROUTINE(output_w);
GLIMMER_ROUTINE(output_d);

// Network play (network_routines.cpp): through the network hooks above.
GLIMMER_ROUTINE(machine_number);      // ()
GLIMMER_ROUTINE(machine_number_set);  // (n)
GLIMMER_ROUTINE(machine_status);      // (n)
GLIMMER_ROUTINE(network_mismatch);    // ()
GLIMMER_ROUTINE(network_mode);        // ()
GLIMMER_ROUTINE(host);                // ()

// The brain-facing words of a record.
GLIMMER_ROUTINE(execute);          // (e)
GLIMMER_ROUTINE(push);             // (e)
GLIMMER_ROUTINE(pop);              // (e)
GLIMMER_ROUTINE(register_word);    // (e, n): the instruction `register`
GLIMMER_ROUTINE(register_set);     // (e, n, v)
GLIMMER_ROUTINE(local);            // (e, n)
GLIMMER_ROUTINE(local_set);        // (e, n, v)
GLIMMER_ROUTINE(timer);            // (e)
GLIMMER_ROUTINE(timer_set);        // (e, v)
// -1 when e is the picked element the brain pass keeps (brain_pass).
GLIMMER_ROUTINE(visual_picked);    // (e)

// The routines of the string statements: the literal's arena address (a
// NUL-terminated string in the string pool) and, for run and play, the
// flag 1 for run_task / play_task.
GLIMMER_ROUTINE(run_program);      // (literal, background)
GLIMMER_ROUTINE(play_video);       // (literal, background)
GLIMMER_ROUTINE(save_globals);     // (literal)
GLIMMER_ROUTINE(load_globals);     // (literal)

}  // namespace routines
