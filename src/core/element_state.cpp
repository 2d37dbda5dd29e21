// Element runtime records: where the 256 records lie in the arena.
#include "core/element_state.h"

#include "core/arena.h"

ElementStatesArea element_states_area{};

void element_states_init() {
  element_states_area.records = reinterpret_cast<ElementState*>(area_base(Area::element_states));
  element_states_area.records_addr = arena_addr(element_states_area.records);
}
