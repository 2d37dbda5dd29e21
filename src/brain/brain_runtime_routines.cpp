// Run-control and system routines, and the routines that reach a record's
// words for brains: execute, the state stack, register, local and timer.
// Depends on core (element records, host input, files, dispatcher state).
#include <cstring>

#include "brain/brain.h"
#include "brain_runtime_local.h"
#include "core/dispatcher.h"
#include "core/files.h"
#include "core/host_input.h"
#include "simulation/simulation.h"

using brain_runtime_local::record_of;
using brain_runtime_local::record_word;

int32_t resume_slot = 0;
const int32_t* exemode_setting = nullptr;

namespace {

constexpr uint32_t kRecordWords = kRecordSize / 4;
constexpr uint32_t kLocals = 128;

// The 48 bytes that push and pop copy: position, rotation, velocity and spin lie side by side in
// the record, so one memcpy moves all four.
uint8_t* stacked_words(ElementState& s) { return reinterpret_cast<uint8_t*>(&s) + kOffsetStackedWords; }

// The frame shown and the sound silenced around a wait, and the tic
// deadline moved on afterwards so that the waiting time is not caught up.
template <class Work> void with_run_held(Work work) {
  const BrainRuntimeHooks& h = brain_runtime_hooks;
  if (h.render_frame) h.render_frame();
  // Silencing needs both hooks, because sound_unsilence must later take back the volume that
  // sound_silence returned.
  const bool silenced = h.sound_silence && h.sound_unsilence;
  const int32_t volume = silenced ? h.sound_silence() : 0;
  work();
  if (silenced) h.sound_unsilence(volume);
  if (h.next_tic_reset) h.next_tic_reset();
  // Time spent waiting would otherwise count towards the two seconds after which a pass is marked
  // as running too long.
  brain_stop_watch_restart();
}

// Does nothing outside the standalone player. Without a player_save hook the frame is still drawn
// and the tic deadline still moved on.
void save_game(int32_t n) {
  if (!dispatcher_state.standalone_player) return;
  with_run_held([n] {
    if (brain_runtime_hooks.player_save) brain_runtime_hooks.player_save(n);
  });
}

// Only asks for the resume: it sets the exit code and the slot, and loads nothing itself. Slot 3
// looks for "curr3.dat" in the base folder; if that file is missing, the run simply goes on.
void resume_game(int32_t n) {
  if (!dispatcher_state.standalone_player) return;
  TextValue path, part;
  text_copy(path, file_state.base_folder);
  text_assign(part, "curr");
  text_append(path, part);
  text_append(path, int_to_text(n));
  text_assign(part, ".dat");
  text_append(path, part);
  if (file_exists(path)) {
    brain_runtime().exit_code = kExitResume;
    resume_slot = n;
  }
}

}  // namespace

namespace routines {

int32_t every_tics(int32_t n, int32_t limit, int32_t, int32_t, int32_t) {
  const uint32_t t = tic_counter;
  // The mask makes n a period only when it is a power of two: n = 8 gives mask 7, so tics 0, 8, 16
  // and so on answer -1 while below limit. The limit is compared unsigned, so -1 is the largest
  // one, and 0 never answers -1.
  return t < uint32_t(limit) && (t & (uint32_t(n) - 1u)) == 0 ? -1 : 0;
}

int32_t exit(int32_t c, int32_t, int32_t, int32_t, int32_t) {
  // The calling brain is not interrupted here; the code is just stored, and kExitContinue (-1)
  // lets the run go on.
  brain_runtime().exit_code = c;
  return 0;
}

int32_t exemode(int32_t m, int32_t, int32_t, int32_t, int32_t) {
  // Bit 0 is the standalone player, bit 1 a setting equal to 1. With both set the mode is 3, and m
  // = 2 picks out 2.
  const int32_t mode = (dispatcher_state.standalone_player ? 1 : 0) | (exemode_setting && *exemode_setting == 1 ? 2 : 0);
  return mode & m;
}

int32_t pause(int32_t, int32_t, int32_t, int32_t, int32_t) {
  with_run_held([] { wait_press(); });
  return 0;
}

int32_t save(int32_t, int32_t, int32_t, int32_t, int32_t) {
  save_game(0);
  return 0;
}

int32_t save_x(int32_t n, int32_t, int32_t, int32_t, int32_t) {
  save_game(n);
  return 0;
}

int32_t resume(int32_t, int32_t, int32_t, int32_t, int32_t) {
  resume_game(0);
  return 0;
}

int32_t resume_x(int32_t n, int32_t, int32_t, int32_t, int32_t) {
  resume_game(n);
  return 0;
}

int32_t debug(int32_t v, int32_t, int32_t, int32_t, int32_t) {
  BrainRuntime& rt = brain_runtime();
  rt.debug_value = v;
  // A separate mark, since 0 is also a value a brain may show.
  rt.debug_shown = 1;
  return v;
}

int32_t engine_get(int32_t, int32_t, int32_t, int32_t, int32_t) { return int32_t(brain_runtime().engine_flags); }

int32_t engine_set(int32_t v, int32_t, int32_t, int32_t, int32_t) {
  // Changes the run's own copy; brain_runtime_reset fills it again from the quality word.
  brain_runtime().engine_flags = uint32_t(v);
  return v;
}

int32_t stop_task(int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (brain_runtime_hooks.video_stop) brain_runtime_hooks.video_stop();
  return 0;
}

int32_t play_task_status(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return brain_runtime_hooks.video_playing && brain_runtime_hooks.video_playing() ? -1 : 0;
}

int32_t play_set(int32_t left, int32_t top, int32_t width, int32_t height, int32_t repeat) {
  brain_runtime().video = VideoWindow{left, top, width, height, repeat};
  return 0;
}

// The :: is needed in these six: inside this namespace the plain name finds the five-argument
// routine itself.
int32_t year(int32_t, int32_t, int32_t, int32_t, int32_t) { return ::year(); }
int32_t month(int32_t, int32_t, int32_t, int32_t, int32_t) { return ::month(); }
int32_t day(int32_t, int32_t, int32_t, int32_t, int32_t) { return ::day(); }
int32_t hour(int32_t, int32_t, int32_t, int32_t, int32_t) { return ::hour(); }
int32_t minute(int32_t, int32_t, int32_t, int32_t, int32_t) { return ::minute(); }
int32_t second(int32_t, int32_t, int32_t, int32_t, int32_t) { return ::second(); }

int32_t input_b(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t input_w(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t input_d(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t output_b(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t output_w(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t output_d(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

int32_t execute(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  BrainRuntime& rt = brain_runtime();
  // Once a stop is reported no further brain is started, so nested calls unwind quickly.
  if (!s || rt.execute_depth >= uint32_t(kExecuteDepthLimit) || brain_stop_report().stopped) return 0;
  ++rt.execute_depth;
  // The depth is raised around the call so that a brain executing itself counts each level. The
  // run count is left alone, so timer does not see these runs.
  const int32_t result = brain_call(s, s->brain_entry);
  --rt.execute_depth;
  return result;
}

// All elements share one stack and an entry does not name its element, so a pop may give one
// element's words to another. A push onto a full stack is dropped.
int32_t push(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  BrainRuntime& rt = brain_runtime();
  if (!s || rt.stack_count >= uint32_t(kStateStackEntries)) return 0;
  std::memcpy(&rt.stack[rt.stack_count++], stacked_words(*s), sizeof(StateStackEntry));
  return 0;
}

int32_t pop(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  BrainRuntime& rt = brain_runtime();
  // An empty stack leaves the record as it was; a count above 128 would read past the array.
  if (!s || rt.stack_count == 0 || rt.stack_count > uint32_t(kStateStackEntries)) return 0;
  std::memcpy(stacked_words(*s), &rt.stack[--rt.stack_count], sizeof(StateStackEntry));
  return 0;
}

int32_t register_word(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  // The unsigned cast turns a negative n into a huge one, so a single comparison covers both ends.
  if (!s || uint32_t(n) >= kRecordWords) return 0;
  return *record_word(*s, uint32_t(n));
}

int32_t register_set(int32_t e, int32_t n, int32_t v, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s || uint32_t(n) >= kRecordWords) return 0;
  *record_word(*s, uint32_t(n)) = v;
  return v;
}

// Variable n (0 = the first declared) is the word at byte 1020 - 4n.
int32_t local(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s || uint32_t(n) >= kLocals) return 0;
  // Variables run downwards from byte 1020: n = 0 is word 255 and n = 127 is word 128.
  return *record_word(*s, kOffsetFirstVariable / 4 - uint32_t(n));
}

int32_t local_set(int32_t e, int32_t n, int32_t v, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s || uint32_t(n) >= kLocals) return 0;
  *record_word(*s, kOffsetFirstVariable / 4 - uint32_t(n)) = v;
  return v;
}

int32_t timer(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  return s ? int32_t(s->run_count) : 0;
}

int32_t timer_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  // The pass adds 1 after an element's brain returns, so a brain that sets its own timer to 0
  // reads 1 on its next run.
  s->run_count = uint32_t(v);
  return v;
}

int32_t visual_picked(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  // The record check comes first because picked_element is 0 when nothing is picked, and e = 0
  // must not match that.
  return record_of(e) && uint32_t(e) == brain_runtime().picked_element ? -1 : 0;
}

}  // namespace routines
