// Engine-wide brain state that the compiler writes and the brain pass and
// routines read: the tic counter and the compiler's flags.
// Depends on core (text values).
#include "brain/brain.h"

uint32_t tic_counter = 0;
bool picking_flag = false;
bool brain_error_flag = false;
bool editor_mode_flag = false;
TextValue brain_error_text{};
