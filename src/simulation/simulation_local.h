// Shared helpers of the simulation routines: the checked record of an
// element argument and the angle measures several families use.
// Depends on core (element records, math tables).
#pragma once
#include <cstdint>

#include "core/element_state.h"

namespace simulation_detail {

// The record an element argument names, or nullptr for anything that is not
// one of the 256 record addresses.
inline ElementState* record_of(int32_t ref) { return element_from_ref(static_cast<uint32_t>(ref)); }

// Bisection in the arc-tangent table (tangent x 1024 per 1/8 degree):
// the 1/8-degree step whose entry r falls at, 0 .. 718.
int32_t arctan_lookup(int32_t r);

// Direction of the vector with numerator n and denominator d, in 1/8 degree
// (0 .. 2879 before any offset): the base angle from the ratio n / d, the
// quadrant from the sign bits of d and n. 64-bit operands, so that callers
// may double a 32-bit coordinate difference without wrapping.
int32_t direction_angle(int64_t n, int64_t d);

}  // namespace simulation_detail
