// Engine-wide brain state that the compiler writes and the brain pass and
// routines read: the compiler's flags.
// Depends on core (text values).
#include "brain/brain.h"

bool picking_flag = false;
bool brain_error_flag = false;
bool editor_mode_flag = false;
TextValue brain_error_text{};
