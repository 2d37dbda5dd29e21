// The one signature of every instruction routine, shared by the routines of
// this folder and the brain runtime's, and named by the instruction table.
// Depends on nothing.
#pragma once
#include <cstdint>

// Up to five arguments (unused ones are ignored); the result is what brains
// see as the call's value.
using Routine = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t);
#define GLIMMER_ROUTINE(name) int32_t name(int32_t, int32_t, int32_t, int32_t, int32_t)
