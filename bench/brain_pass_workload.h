// The brain-pass workload every peer runs: 256 elements in the engine's
// runtime records with their start values, the checksum gate, the peers'
// script files beside this one, and the driver that prints medians.
// Depends on core (work areas, records) and Google Benchmark.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/element_state.h"

constexpr int kWorkElements = 256;
constexpr int kWorkTics = 3000;
// Record words of the brain's declarations, in declaration order from word
// 255 down: the target element, state, timer, health, then x and z.
constexpr int kWordTarget = 255, kWordState = 254, kWordTimer = 253, kWordHealth = 252;
constexpr int32_t kWall = 10 * 512000;  // 10 m
constexpr int32_t kNear = 3 * 512000;   // 3 m

// Element i chases element (7 i + 1) mod 256.
inline int workload_target(int i) { return (7 * i + 1) % kWorkElements; }
inline int32_t* record_words(int i) { return reinterpret_cast<int32_t*>(&element_state(i)); }

// Sets up the engine's work areas once; false when that fails.
bool workload_engine_init();
// Start values of the 256 records: position, velocity, state 0, timer 0,
// health 1000, the target's reference in its word, every element on; the
// brain entry words stay as the compile left them.
void workload_start_values();
// Σ (i + 1)(x + 3y + 5z + 7vx + 11vy + 13vz + 17 state + 19 timer + 23 health).
int64_t workload_checksum();
// The text of a file of bench/ (the brain, the Lua scripts).
std::string workload_file(const std::string& name);
// The workload brain and its distinct copies: copy k differs only in a
// comment, so that no two share compiled code. about 50 lines each.
std::string workload_brain(int copy);
// The same behaviour as one Lua chunk for element copy k (distinct comments).
std::string workload_lua_chunk(const std::string& dialect, int copy);

// A 3000-tic run from the start values as one benchmark iteration: setup()
// prepares the peer before its iterations, run() performs the tics; the
// checksum of every iteration must equal the first.
void register_pass_benchmark(const std::string& name, std::function<void()> setup, std::function<void()> run);
// An operation counted in units (brains compiled) per iteration.
void register_unit_benchmark(const std::string& name, double units, std::function<void()> once);
// Runs the registered benchmarks (5 repetitions unless given) and prints,
// per benchmark, "RESULT name ns-per-unit" and, for passes, "CHECKSUM name value".
int run_benchmarks(int argc, char** argv);
