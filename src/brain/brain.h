// The brain subsystem's contract: the instruction table (instruction_table.h),
// the compiler that turns every element's brain into x86-64 code in the code
// area, and the one entry through which brain code is run.
// Depends on core (arena, text values, files, element records, messages).
#pragma once
#include <cstdint>
#include <string>

#include "brain/brain_runtime.h"  // the brain pass, engine-wide brain state, run-control routines
#include "brain/instruction_table.h"
#include "core/element_state.h"
#include "core/text_value.h"

// ---- Engine-wide brain state written by the compiler ----------------------

// The tic counter (simulation/routine.h) is reset by compile_all_brains and
// counted by the brain pass.
struct BrainCompileState {
  // Set when any brain calls visual_picked: the brain pass then updates the
  // picked visual every tic. Cleared at the start of compile_all_brains.
  bool picking_flag = false;
  // Set when any brain fails to compile; cleared only by its reader (the builder).
  bool error_flag = false;
  // Set by the virtual editor around its compile: only the lines ending in
  // ") editor" are compiled, and variables read as 0.
  bool editor_mode_flag = false;
  // The error text of the brain compiled last; empty when it compiled.
  TextValue error_text{};
  // Set only by measurements of what the stop checks cost: brains compiled
  // while it is set have none, so a pass of theirs that does not end cannot
  // be left.
  bool stop_checks_omitted = false;
};
extern BrainCompileState brain_compile;

// Code area use. Brains are written one after the other from the start of the
// code area; a brain that does not fit is a compile error of that brain.
constexpr uint32_t kCodeAreaBytes = 2 * 1024 * 1024;
// The last bytes stay free so that a failing brain can always be given its
// single return instruction.
constexpr uint32_t kCodeAreaReserve = 16;
constexpr uint32_t kCodeAreaLimit = kCodeAreaBytes - kCodeAreaReserve;
// Variables per brain, element included: a brain may declare 127 of its own.
constexpr int kVariablesPerBrain = 128;
constexpr int kLabelsPerBrain = 102;
constexpr int kGotosPerBrain = 4096;

// ---- Compiling ------------------------------------------------------------

// Compiles the brain of elements 0 .. element_count - 1 of the element table
// (record field 4 names the brain file, field 1 the element's name): elements
// whose brain files have the same content checksum share one compiled copy.
// Each element's runtime record receives its entry address. A brain that
// fails is reported in one " OK " message box and runs as an empty brain.
// The code area is writable only while this runs. Resets the tic counter.
void compile_all_brains(int32_t element_count);

// Compiles one element's brain on its own to check it: no message box, and
// the code is not kept (every compiled entry is dropped, so brains compile
// again before anything runs). Returns 0 when it compiles; otherwise
// brain_compile.error_text holds the compiler's message and the result is the number
// of the line it stopped at (from 1), or -1 when no line is to blame.
int32_t compile_brain_alone(int32_t element);

// Bytes of the code area used by the last compile.
uint32_t brain_code_used();
// Entry address of an element's compiled brain after the last compile (0 when
// the element was not compiled).
uint32_t brain_entry_of(int32_t element);

// The value the compiler gives a constant operand («5», «-3», «1.5mt»,
// «90dg», «2ms», «33rm»): used for start values of declarations. ok is false
// when the text is not a constant.
int32_t brain_constant_value(const TextValue& text, bool* ok);

// Checksum of a brain file's content: the wrapping sum of its little-endian
// 32-bit words, a tail of 1 to 3 bytes ignored; 0 for a missing or short file.
uint32_t brain_file_checksum(const TextValue& path);

// Debug listing: while a sink is set, every compile appends each brain's code
// to it, source line by source line, each instruction with its address, bytes
// and mnemonic. nullptr turns it off.
void set_brain_code_dump(std::string* sink);

// ---- Running --------------------------------------------------------------

// Runs compiled brain code with e as the current element and returns what the
// code left as its result. Only entry addresses produced by the last compile
// are called; any other value, a record that is not one of the 256, or a code
// area that is not executable (during a compile) gives 0 and runs nothing.
int32_t brain_call(ElementState* e, uint32_t entry);
// True when entry is the start of a brain compiled by the last compile.
bool brain_entry_valid(uint32_t entry);
