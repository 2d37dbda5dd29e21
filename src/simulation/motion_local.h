// Helpers of the motion sources: 32-bit arithmetic that wraps as the
// engine's words do, 64-bit coordinate differences, rounded lengths.
// Depends on core (element records).
#pragma once
#include <cstdint>

#include "core/element_state.h"

namespace motion {

inline int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrapping_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrapping_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int32_t wrapping_neg(int32_t a) { return int32_t(0u - uint32_t(a)); }
// The low 32 bits of a wider result.
inline int32_t low_word(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// to - from without wrapping: elements far apart never seem close.
inline int64_t difference(int32_t from, int32_t to) { return int64_t(to) - int64_t(from); }

// sqrt(x^2 + y^2 + z^2) rounded to the nearest integer.
int32_t rounded_length(double x, double y, double z);
// A non-negative quotient for the arc-tangent lookup; anything past the
// 32-bit range finds the table's last step as the largest integer does.
int32_t ratio_for_lookup(int64_t numerator, int64_t denominator);

}  // namespace motion
