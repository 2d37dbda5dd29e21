// Element runtime records: where the 256 records lie in the arena.
#include "core/element_state.h"

#include "core/arena.h"

namespace element_detail {
ElementState* records = nullptr;
uint32_t records_addr = 0;
}  // namespace element_detail

void element_states_init() {
  element_detail::records = reinterpret_cast<ElementState*>(area_base(Area::element_states));
  element_detail::records_addr = arena_addr(element_detail::records);
}
