// Arithmetic and number instructions: integer helpers, the table-driven
// angle measure, and the floating-point trigonometry in 512ths.
// Depends on core (math tables); owns the tic counter that oscillate reads.
#include <cmath>
#include <cstdint>

#include "core/math_tables.h"
#include "simulation/simulation.h"
#include "simulation/simulation_local.h"

uint32_t tic_counter = 0;

namespace simulation_detail {

int32_t arctan_lookup(int32_t r) {
  const int32_t* table = atan_table();
  int32_t low = 0, high = kAtanEntries - 1;
  for (;;) {
    const int32_t mid = (low + high) / 2;
    if (mid == low || table[mid] == r) return mid;
    if (r > table[mid]) low = mid;
    else high = mid;
  }
}

int32_t direction_angle(int64_t n, int64_t d) {
  int32_t base = 720;
  if (d != 0) {
    const int64_t q = n / d;  // callers' operands stay far inside 64 bits
    const int64_t aq = q < 0 ? -q : q;
    if (aq < 512000) base = arctan_lookup(int32_t(aq));
  }
  if (d < 0 && n < 0) return base + 1440;
  if (n < 0) return 2880 - base;
  if (d < 0) return 1440 - base;
  return base;
}

}  // namespace simulation_detail

namespace {

constexpr double kAngleUnitsPerRadian = 29335.0;  // 512 x 180 / pi, as the engine rounds it

// A floating-point result rounded to the nearest integer and held inside the
// 32-bit range (tan near a quarter turn).
int32_t round_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(std::lround(v));
}

double radians_of(int32_t a) { return angle_normalise(a) / kAngleUnitsPerRadian; }

int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrapping_sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t wrapping_mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

}  // namespace

namespace routines {

int32_t abs(int32_t a, int32_t, int32_t, int32_t, int32_t) { return a < 0 ? int32_t(0u - uint32_t(a)) : a; }

// b x 512 is formed in 64 bits: a and b are often coordinate differences,
// and b x 512 passes 32 bits from about 8 metres on.
int32_t angle(int32_t a, int32_t b, int32_t, int32_t, int32_t) {
  return (simulation_detail::direction_angle(int64_t(b) * 512, a) - 720) * 64;
}

int32_t atan_512(int32_t a, int32_t, int32_t, int32_t, int32_t) {
  return round_to_int(std::atan2(double(a), 512.0) * kAngleUnitsPerRadian);
}

int32_t between(int32_t x, int32_t lo, int32_t hi, int32_t, int32_t) { return (lo <= x && x <= hi) ? -1 : 0; }

int32_t cos_512(int32_t a, int32_t, int32_t, int32_t, int32_t) { return round_to_int(std::cos(radians_of(a)) * 512.0); }

int32_t divide(int32_t a, int32_t b, int32_t, int32_t, int32_t) {
  if (b == 0) return INT32_MAX;
  if (b == -1) return int32_t(0u - uint32_t(a));  // INT_MIN / -1 wraps to INT_MIN
  return a / b;
}

int32_t factor_512(int32_t a, int32_t b, int32_t, int32_t, int32_t) {
  const int32_t r = wrapping_mul(a, b) >> 9;
  return r == -1 ? 0 : r;
}

int32_t interpolate(int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  const int32_t dx = wrapping_sub(x2, x1);
  if (dx == 0) return 0;
  const int64_t q = int64_t(wrapping_sub(x, x1)) * int64_t(wrapping_sub(y2, y1)) / dx;
  return wrapping_add(y1, int32_t(uint32_t(uint64_t(q))));
}

int32_t limit(int32_t x, int32_t lo, int32_t hi, int32_t, int32_t) { return ::clamp(x, lo, hi); }

int32_t multiply(int32_t a, int32_t b, int32_t, int32_t, int32_t) { return wrapping_mul(a, b); }

int32_t oscillate(int32_t amplitude, int32_t speed, int32_t phase, int32_t, int32_t) {
  const int32_t a = wrapping_add(wrapping_mul(speed, int32_t(tic_counter)), phase);
  return wrapping_mul(amplitude, cos_512(a, 0, 0, 0, 0)) >> 9;
}

int32_t random(int32_t a, int32_t b, int32_t, int32_t, int32_t) { return a > b ? ::random(b, a) : ::random(a, b); }

int32_t sin_512(int32_t a, int32_t, int32_t, int32_t, int32_t) { return round_to_int(std::sin(radians_of(a)) * 512.0); }

int32_t sqrt_512(int32_t a, int32_t, int32_t, int32_t, int32_t) {
  if (a <= 0) return 0;
  return round_to_int(std::sqrt(double(a)) * 512.0);
}

int32_t subtract(int32_t a, int32_t b, int32_t, int32_t, int32_t) { return wrapping_sub(a, b); }

int32_t sum(int32_t a, int32_t b, int32_t, int32_t, int32_t) { return wrapping_add(a, b); }

// At a quarter and three quarters of a turn the tangent has no value; the
// result is the largest integer with the sign of the sine there.
int32_t tan_512(int32_t a, int32_t, int32_t, int32_t, int32_t) {
  const int32_t n = angle_normalise(a);
  if (n == kFullTurn / 4) return INT32_MAX;
  if (n == kFullTurn / 4 * 3) return INT32_MIN;
  return round_to_int(std::tan(radians_of(n)) * 512.0);
}

int32_t wrap(int32_t x, int32_t min, int32_t max, int32_t, int32_t) { return ::wrap(x, min, max); }

}  // namespace routines
