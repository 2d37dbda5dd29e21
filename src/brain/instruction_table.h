// The instruction table: the 348 brain instructions, each with kind, name,
// argument count, flag, routine and a one-line meaning, written once in
// instruction_table.cpp. Depends on core (arena) and the routine signature.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "simulation/routine.h"

// Every instruction routine has the one signature of simulation/routine.h.

enum class InstructionFamily : uint8_t {
  arithmetic,
  motion_state,
  motion,
  ground,
  element_state,
  run_control,
  input,
  sound,
  appearance,
  race,
  splines,
  network,
};

struct InstructionRow {
  InstructionFamily family;
  uint8_t kind;       // 1 marks most value-returning instructions; nothing reads it
  const char* name;   // lower case
  uint8_t args;       // 0 to 5
  uint8_t flag;       // carried, never read
  Routine routine;
  const char* meaning;
};

constexpr int kInstructionCount = 348;

// The stored entry form: "kind|name|count|flag|" NUL-padded to 32 bytes, then
// the routine's address (the arena address of its routine-table slot, which
// is what generated code calls through). An entry whose text is "END" closes
// the table.
struct InstructionEntry {
  char text[32];
  uint32_t routine;
};
static_assert(sizeof(InstructionEntry) == 36);
static_assert(offsetof(InstructionEntry, routine) == 32);

// The routines the string statements call, after the 348 rows in the routine
// table. Each receives the literal's arena address and a wait flag.
enum class StringRoutine : int { run_program, play_video, save_globals, load_globals };
constexpr int kStringRoutines = 4;

const InstructionRow& instruction_row(int index);
const char* instruction_family_title(InstructionFamily family);
// Row index by exact (case-sensitive) name, first to last; -1 when none.
int instruction_find(std::string_view name);

// Fills the routine table in the arena and the 36-byte entries. Called by the
// compiler before each compile; cheap and idempotent.
void instruction_table_init();
// The kInstructionCount + 1 entries (the last is "END").
const InstructionEntry* instruction_entries();
// Arena address of the routine-table slot of a row or of a string routine.
uint32_t routine_slot_addr(int row);
uint32_t string_routine_slot_addr(StringRoutine r);
// The slot of brain_stop_poll, which brain code calls at its stop checks.
uint32_t stop_poll_slot_addr();
// The routine stored in a slot (tests and the code dump use it).
Routine routine_in_slot(uint32_t slot_addr);
