// Element runtime records and the checked conversion of element references.
#include "core/element_state.h"

#include "core/arena.h"

ElementState* element_states() { return reinterpret_cast<ElementState*>(area_base(Area::element_states)); }

uint32_t element_ref(int i) { return arena_addr(element_states()) + uint32_t(i) * kRecordSize; }

int element_index_of(uint32_t ref) {
  const uint32_t base = arena_addr(element_states());
  if (ref < base) return -1;
  const uint32_t off = ref - base;
  if (off % kRecordSize != 0 || off / kRecordSize >= uint32_t(kElements)) return -1;
  return int(off / kRecordSize);
}

ElementState* element_from_ref(uint32_t ref) {
  const int i = element_index_of(ref);
  return i < 0 ? nullptr : &element_states()[i];
}
