// Engine-wide brain state that the compiler writes and the brain pass and
// routines read: the compiler's flags.
// Depends on core (text values).
#include "brain/brain.h"

BrainCompileState brain_compile;
