// The 2048 brain globals: reading, setting and adding, sorting a range, and
// the text files of globals_save and globals_load over the input/output range.
// Depends on core (files, text values) and the brain state area.
#include <algorithm>

#include "brain_runtime_local.h"
#include "core/arena.h"
#include "core/files.h"

namespace {

constexpr int kGlobalsFile = 7;

// A string-statement literal: the NUL-terminated bytes at addr inside the
// string pool, cut at 1020 bytes. False when addr is not in the pool.
bool literal_text(int32_t addr, TextValue& out) {
  const uint32_t a = uint32_t(addr);
  if (!area_contains(Area::string_pool, a, 1)) return false;
  const uint8_t* pool = area_base(Area::string_pool);
  const uint32_t start = a - arena_addr(pool);
  const uint32_t size = area_size(Area::string_pool);
  out.len = 0;
  for (uint32_t i = start; i < size && pool[i] != 0; ++i)
    if (out.len < kTextCapacity) out.bytes[out.len++] = pool[i];
  return true;
}

}  // namespace

namespace brain_runtime_local {
bool string_literal(int32_t addr, TextValue& out) { return literal_text(addr, out); }
}  // namespace brain_runtime_local

void globals_save_file(const TextValue& path) {
  const BrainRuntime& rt = brain_runtime();
  if (!file_usable(path) || !open_write_safe(kGlobalsFile, path)) return;
  select_output(kGlobalsFile);
  for (int32_t n = rt.io_first; n <= rt.io_last; ++n) print_line(int_to_text(rt.globals[n & kGlobalMask]));
  deselect_output();
  file_close(kGlobalsFile);
}

void globals_load_file(const TextValue& path) {
  BrainRuntime& rt = brain_runtime();
  if (!file_usable(path) || !open_read(kGlobalsFile, path)) return;
  select_input(kGlobalsFile);
  bool ended = false;
  for (int32_t n = rt.io_first; n <= rt.io_last; ++n) {
    int32_t v = 0;
    if (!ended) {
      const TextValue& line = line_input();
      // The last line may end without CR LF; after it every line reads as 0.
      v = text_to_int(line);
      ended = file_state.end_of_file;
    }
    rt.globals[n & kGlobalMask] = v;
  }
  deselect_input();
  file_close(kGlobalsFile);
}

namespace routines {

int32_t global(int32_t n, int32_t, int32_t, int32_t, int32_t) {
  return uint32_t(n) < uint32_t(kGlobals) ? brain_runtime().globals[n] : 0;
}

int32_t global_set(int32_t n, int32_t v, int32_t, int32_t, int32_t) {
  const int32_t i = int32_t(uint32_t(n) & kGlobalMask);
  brain_runtime().globals[i] = v;
  if (brain_runtime_hooks.net_global_set) brain_runtime_hooks.net_global_set(i, v);
  return v;
}

int32_t global_add(int32_t n, int32_t v, int32_t, int32_t, int32_t) {
  int32_t& g = brain_runtime().globals[uint32_t(n) & kGlobalMask];
  g = int32_t(uint32_t(g) + uint32_t(v));
  return g;
}

int32_t globals_io_set(int32_t first, int32_t last, int32_t, int32_t, int32_t) {
  BrainRuntime& rt = brain_runtime();
  rt.io_first = int32_t(uint32_t(first) & kGlobalMask);
  rt.io_last = int32_t(uint32_t(last) & kGlobalMask);
  return 0;
}

int32_t globals_sort(int32_t first, int32_t last, int32_t, int32_t, int32_t) {
  if (first < 0 || first > last || last >= kGlobals) return 0;
  int32_t* g = brain_runtime().globals;
  std::sort(g + first, g + last + 1);
  return 0;
}

int32_t save_globals(int32_t literal, int32_t, int32_t, int32_t, int32_t) {
  TextValue path;
  if (literal_text(literal, path)) globals_save_file(path);
  return 0;
}

int32_t load_globals(int32_t literal, int32_t, int32_t, int32_t, int32_t) {
  TextValue path;
  if (literal_text(literal, path)) globals_load_file(path);
  return 0;
}

}  // namespace routines
