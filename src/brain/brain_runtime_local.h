// Helpers shared by the brain runtime's sources: checked element arguments
// and the table of processes started by run_task.
// Depends on core (element records).
#pragma once
#include <cstdint>

#include "brain/brain_runtime.h"
#include "core/element_state.h"
#include "core/text_value.h"

// The trampoline into compiled code (brain_call.cpp): saves rbx, sets it to
// the record and calls code with the stack as brain code expects it. The
// caller has checked both.
extern "C" int32_t glimmer_brain_enter(void* record, const void* code);
// The brain pass's loop over records in the same way (brain_call.cpp): returns
// the number of records left when it finds the pass stopped or a record that
// is to run with an entry word other than the compiled one (0 at the end).
extern "C" int32_t glimmer_brain_run(ElementState* record, int32_t count, const uint32_t* compiled, uintptr_t code,
                                     const bool* stopped);

namespace brain_runtime_local {

// The record an element argument names, or nullptr for anything that is not
// one of the 256 record addresses.
inline ElementState* record_of(int32_t ref) { return element_from_ref(static_cast<uint32_t>(ref)); }

// The 32-bit word n of a record.
inline int32_t* record_word(ElementState& s, uint32_t n) { return reinterpret_cast<int32_t*>(&s) + n; }

// A string-statement literal: the NUL-terminated bytes at an arena address
// inside the string pool, cut at 1020 bytes. False when the address is not in
// the pool.
bool string_literal(int32_t addr, TextValue& out);

// True while a process started by run_task has not been reaped.
bool tasks_running();
// Collects the processes of run_task that have ended.
void tasks_reap();

}  // namespace brain_runtime_local
