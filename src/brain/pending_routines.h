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

#undef GLIMMER_PENDING

}  // namespace routines
