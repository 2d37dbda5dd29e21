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

// ground
GLIMMER_PENDING(above_ground_level)
GLIMMER_PENDING(ground_color_rebound)
GLIMMER_PENDING(box_collisions_off)
GLIMMER_PENDING(box_collisions_on)
GLIMMER_PENDING(collision)
GLIMMER_PENDING(collision_check)
GLIMMER_PENDING(collision_color)
GLIMMER_PENDING(collision_list)
GLIMMER_PENDING(collision_map)
GLIMMER_PENDING(collision_map_set)
GLIMMER_PENDING(collision_range)
GLIMMER_PENDING(collisions_off)
GLIMMER_PENDING(collisions_on)
GLIMMER_PENDING(ground_color)
GLIMMER_PENDING(ground_level)
GLIMMER_PENDING(ground_set)
GLIMMER_PENDING(ground_slope)
GLIMMER_PENDING(inside_area_xz)
GLIMMER_PENDING(inside_volume)
GLIMMER_PENDING(over_ground)
GLIMMER_PENDING(over_ground_g)
GLIMMER_PENDING(over_ground_slope)
GLIMMER_PENDING(rebound)
GLIMMER_PENDING(rebound_yr)
GLIMMER_PENDING(rebound_yr_factor)
GLIMMER_PENDING(volume_rebound)
GLIMMER_PENDING(volume_set)
GLIMMER_PENDING(volume_slide)
// element_state
GLIMMER_PENDING(radius)
GLIMMER_PENDING(radius_max)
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
