// Instruction routines whose families are not built yet. Each name below
// stands for pending_routine, which returns 0 and changes nothing. Building a
// family means deleting its names here and declaring the real routines in the
// public header of the folder that owns them; the table rows stay as they are.
// Included by instruction_table.cpp only.
#pragma once
#include "brain/instruction_table.h"

namespace routines {

GLIMMER_ROUTINE(pending_routine);

#define GLIMMER_PENDING(name) inline constexpr Routine name = pending_routine;

// element_state
// run_control
GLIMMER_PENDING(display_mode)
// appearance
GLIMMER_PENDING(clip_distance)
GLIMMER_PENDING(fog_color_set)
GLIMMER_PENDING(fog_end)
GLIMMER_PENDING(fog_set)
GLIMMER_PENDING(fog_start)
GLIMMER_PENDING(h_animation_range_end)
GLIMMER_PENDING(h_animation_range_set)
GLIMMER_PENDING(h_animation_range_start)
GLIMMER_PENDING(h_animation_speed)
GLIMMER_PENDING(h_animation_speed_set)
GLIMMER_PENDING(h_animation_tick)
GLIMMER_PENDING(h_animation_tick_set)
// network
GLIMMER_PENDING(disable)
GLIMMER_PENDING(element_find)
GLIMMER_PENDING(enable)
GLIMMER_PENDING(host)
GLIMMER_PENDING(machine_element)
GLIMMER_PENDING(machine_element_find)
GLIMMER_PENDING(machine_number)
GLIMMER_PENDING(machine_number_set)
GLIMMER_PENDING(machine_status)
GLIMMER_PENDING(network_mismatch)
GLIMMER_PENDING(network_mode)

#undef GLIMMER_PENDING

}  // namespace routines
