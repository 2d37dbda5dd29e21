// What the brain's own sources share beyond its contract: the compiler's
// control-stack and temporary limits, and the entries of the last compile,
// which brain_call and the brain pass check before they run code.
// Depends on brain.h.
#pragma once
#include <cstdint>

#include "brain/brain.h"

constexpr int kControlStackEntries = 1024;
constexpr int kTemporarySlots = 1024;

namespace brain_detail {
// The entry address the last compile gave each element (0 for none), and
// whether the code area is executable (not during a compile).
extern uint32_t compiled_entry[kElements];
extern bool code_runnable;
}  // namespace brain_detail

// The same as brain_entry_valid, answered at once when entry is what the last
// compile gave the element (the brain pass's usual case).
inline bool brain_entry_valid_for(int32_t element, uint32_t entry) {
  if (element < 0 || element >= kElements || !brain_detail::code_runnable) return false;
  return (entry != 0 && entry == brain_detail::compiled_entry[element]) || brain_entry_valid(entry);
}
