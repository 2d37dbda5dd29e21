// Shared helpers of the element-state, animation, appearance and picking
// routines: the checked record of an element argument, its current resource
// slot and kind, the project's last element and the run's scene objects.
// Depends on core (records, resource table) and the project's element count.
#pragma once
#include <cstdint>

#include "core/element_state.h"
#include "core/resource_table.h"
#include "simulation/element_routines.h"
#include "simulation/simulation_local.h"

namespace element_detail {

using simulation_detail::record_of;

// Slot of the element's current resource, or -1 when word 0 is not the
// address of a resource entry.
inline int32_t slot_of(const ElementState& e) { return resource_index_of(e.current_picture); }

// The current resource entry, or nullptr.
inline const ResourceEntry* entry_of(const ElementState& e) {
  const int32_t s = slot_of(e);
  return s < 0 ? nullptr : &resource_entry(s);
}

// True when the current resource carries the kind tag.
inline bool shows(const ElementState& e, const char* tag) {
  const ResourceEntry* r = entry_of(e);
  return r && resource_has_tag(*r, tag);
}

// Drawn and picked: flag bits 0 and 6 both set.
inline bool active(const ElementState& e) {
  return (e.flags & (kFlagOn | kFlagVisible)) == (kFlagOn | kFlagVisible);
}

// Index of the project's last element, within the 256 records; -1 for none.
int32_t last_index();

// The entries are kResourceEntries long; a null table reads as empty.
const ElementScene& scene();
RmFrame* slot_frame(int32_t slot);

// Elements whose current resource is slot s: the first in element order, or
// -1. Elements up to the last one of the project are searched.
int32_t element_showing_slot(int32_t slot);

// A float as a truncated 32-bit integer: NaN gives 0, values beyond the range
// the nearest end.
int32_t truncate_to_int(double v);

}  // namespace element_detail
