// Start-up of the fixed work areas.
#include "core/work_areas.h"

#include "core/arena.h"
#include "core/element_state.h"
#include "core/text_value.h"

bool work_areas_init() {
  if (arena_ready()) return true;
  if (!arena_init()) return false;
  text_system_init();
  element_states_init();
  return true;
}
