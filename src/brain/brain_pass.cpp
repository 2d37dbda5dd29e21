// The brain pass and the engine-wide brain state: every element's brain once
// per tic in index order, and the reset at the start of a run.
// Depends on core (arena, element records and the last element index, quality
// word) and brain_call.
#include <cstring>

#include "brain/brain.h"
#include "brain/brain_local.h"
#include "brain_runtime_local.h"
#include "core/arena.h"
#include "core/config_files.h"
#include "core/element_record.h"
#include "simulation/simulation.h"

static_assert(sizeof(BrainRuntime) <= 737280, "the brain state must fit the brain_globals area");

BrainRuntimeHooks brain_runtime_hooks{};

BrainRuntime& brain_runtime() { return *reinterpret_cast<BrainRuntime*>(area_base(Area::brain_globals)); }

namespace {

constexpr uint32_t kRuns = kFlagOn | kFlagDisabled;

// The last element the pass runs: the project's last, kept inside the records.
int32_t pass_last() { return elements.last < kElements ? elements.last : kElements - 1; }

bool network_hooks_set() {
  const BrainRuntimeHooks& h = brain_runtime_hooks;
  return h.net_apply_received || h.net_before_brain || h.net_after_brain || h.net_after_pass;
}

// Record i runs its brain when its entry word is a brain the last compile
// produced (at once when it is the one it gave this element).
void run_element(int32_t i, ElementState& s) {
  const uint32_t entry = s.brain_entry;
  if (brain_entry_valid_for(i, entry)) glimmer_brain_enter(&s, arena_ptr<const uint8_t>(entry));
  ++s.run_count;
}

// The pass of a game on one machine, its cost kept to the flag test for an
// element that is off and, for one that runs, the comparison of its entry
// word with the entry its compile gave it and the call: glimmer_brain_run
// makes that loop, and an entry word a brain changed takes run_element's
// full check here before the loop goes on.
void local_pass(int32_t last) {
  ElementState* records = element_states();
  const BrainStopReport& stop = brain_stop_report();
  // No brain compiles while the pass runs: the code stays runnable.
  if (!brain_detail::code_runnable) {
    for (int32_t i = 0; i <= last && !stop.stopped; ++i)
      if ((records[i].flags & kRuns) == kFlagOn) run_element(i, records[i]);
    return;
  }
  const uintptr_t code = reinterpret_cast<uintptr_t>(arena_state.base) - arena_state.base_addr;
  int32_t i = 0;
  while (i <= last && !stop.stopped) {
    const int32_t left = glimmer_brain_run(records + i, last + 1 - i, brain_detail::compiled_entry + i, code,
                                           &stop.stopped);
    i = last + 1 - left;
    if (i > last || stop.stopped) break;
    run_element(i, records[i]);
    ++i;
  }
}

// The pass of a network game: the same order with the synchronisation
// around each element's brain.
void networked_pass(int32_t last) {
  const BrainRuntimeHooks& h = brain_runtime_hooks;
  ElementState* records = element_states();
  for (int32_t i = 0; i <= last && !brain_stop_report().stopped; ++i) {
    if (h.net_before_brain) h.net_before_brain(i);
    if ((records[i].flags & kRuns) == kFlagOn) run_element(i, records[i]);
    if (h.net_after_brain) h.net_after_brain(i);
  }
}

}  // namespace

void brain_pass() {
  const BrainRuntimeHooks& h = brain_runtime_hooks;
  const bool networked = network_hooks_set();
  if (networked && h.net_apply_received) h.net_apply_received();
  if (brain_compile.picking_flag && h.visual_picked_get) {
    const uint32_t picked = h.visual_picked_get();
    if (picked != 0 && element_index_of(picked) >= 0) brain_runtime().picked_element = picked;
  }
  const int32_t last = pass_last();
  ElementState* records = element_states();
  // Only a record whose flag is set is written: the records share a few
  // cache sets, and a store to each would cost a miss each.
  for (int32_t i = 0; i <= last; ++i)
    if (records[i].flags & kFlagChildRotation) records[i].flags &= ~kFlagChildRotation;
  brain_stop_pass_begin();
  if (networked) {
    networked_pass(last);
  } else {
    local_pass(last);
  }
  brain_stop_pass_end();
  ++tic_counter;
  if (networked && h.net_after_pass) h.net_after_pass();
  if (brain_runtime_local::tasks_running()) brain_runtime_local::tasks_reap();
}

void video_window_defaults() { brain_runtime().video = VideoWindow{0, 0, 640, 480, 1}; }

void brain_runtime_reset() {
  BrainRuntime& rt = brain_runtime();
  std::memset(&rt, 0, sizeof rt);
  rt.exit_code = kExitContinue;
  rt.engine_flags = config_state.quality_word;
  video_window_defaults();
  brain_stop_clear();
  brain_runtime_local::tasks_reap();
}
