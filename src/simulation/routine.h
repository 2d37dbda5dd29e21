// What every instruction routine shares: the one signature (the routines of
// this folder and the brain runtime's, named by the instruction table) and
// the tic counter. Depends on nothing.
#pragma once
#include <cstdint>

// Up to five arguments (unused ones are ignored); the result is what brains
// see as the call's value.
using Routine = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
#define GLIMMER_ROUTINE(name) int32_t name(int32_t, int32_t, int32_t, int32_t, int32_t)

// Brain passes since the last compile: compile_all_brains sets it to 0 and the
// brain pass adds 1 after each pass; every_tics and oscillate read it.
extern uint32_t tic_counter;
