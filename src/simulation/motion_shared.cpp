// The turns and measures the motion instructions share: rotations by an
// element's own rotation, headings and pitches towards points, distances and velocity
// lengths. Depends on core (element records, math tables, resource table).
#include <cmath>
#include <cstdint>

#include "core/math_tables.h"
#include "core/resource_table.h"
#include "simulation/motion.h"
#include "simulation/motion_local.h"
#include "simulation/simulation_local.h"

namespace motion {

MotionVector to_world(const ElementState& e, MotionVector v) { return rotate_to_world(e.rotation, v); }
MotionVector to_local(const ElementState& e, MotionVector v) { return rotate_to_local(e.rotation, v); }

// The arc tangent of 2 dz against dx / 512 compares tangent x 1024 with the
// table; 720 eighths are taken off so that +z is heading 0.
int32_t direction_to_point(const ElementState& e, int32_t x, int32_t z) {
  // The 64-bit differences keep the true direction even when the coordinates lie more than half
  // the 32-bit range apart.
  const int64_t dz = difference(e.position[2], z), dx = difference(e.position[0], x);
  return (simulation_detail::direction_angle(2 * dz, dx >> 9) - 720) * 64;
}

// Positive pitch points towards smaller y, matching how rotate_to_world turns the +z axis.
int32_t pitch_to_point(const ElementState& e, int32_t x, int32_t y, int32_t z) {
  const int32_t h = rounded_length(difference(e.position[0], x) / 512.0, 0.0, difference(e.position[2], z) / 512.0);
  // With no horizontal distance there is no quotient to form, so the answer is a quarter turn down
  // or up; equal heights count as down.
  if (h == 0) return e.position[1] >= y ? 46080 : -46080;
  const int64_t dy = difference(e.position[1], y) >> 9;
  if (dy == 0) return 0;
  // The lookup takes only the size of the slope, times 1024, and the sign returns below. Height
  // and distance both 100 give 1024, which is 45 degrees or 23040 units.
  const int32_t a = 64 * simulation_detail::arctan_lookup(ratio_for_lookup((dy < 0 ? -dy : dy) * 1024, h));
  return dy > 0 ? -a : a;
}

int32_t direction_xz(const ElementState& e1, const ElementState& e2) {
  if (&e1 == &e2) return 0;
  return direction_to_point(e1, e2.position[0], e2.position[2]);
}

int32_t pitch_angle(const ElementState& e1, const ElementState& e2) {
  // Without this test an element measured against itself would get 46080, because its horizontal
  // distance is 0.
  if (&e1 == &e2) return 0;
  return pitch_to_point(e1, e2.position[0], e2.position[1], e2.position[2]);
}

namespace {

using Wide = unsigned __int128;

// The floor of the square root of s < 2^66: the hardware square root's guess,
// corrected in integers.
uint64_t floor_sqrt(Wide s) {
  uint64_t q = uint64_t(std::sqrt(double(s)));
  while (Wide(q) * q > s) --q;
  while (Wide(q + 1) * (q + 1) <= s) ++q;
  return q;
}

// Differences of 2^25 and more: out of line, so that the usual case needs
// nothing saved.
[[gnu::noinline]] int32_t long_length_512(int64_t dx, int64_t dy, int64_t dz) {
  const uint64_t ax = uint64_t(dx < 0 ? -dx : dx), ay = uint64_t(dy < 0 ? -dy : dy),
                 az = uint64_t(dz < 0 ? -dz : dz);
  const Wide s = Wide(ax) * ax + Wide(ay) * ay + Wide(az) * az;
  const uint64_t n = (floor_sqrt(s) + 256) >> 9;
  const Wide low = 512 * n - 256, high = 512 * n + 256;
  const Wide margin = s >> 50;
  if (s - low * low > margin && high * high - s > margin) return int32_t(n);
  return rounded_length(double(dx) / 512.0, double(dy) / 512.0, double(dz) / 512.0);
}

}  // namespace

// The length is n = floor(sqrt(s) / 512 + 1/2) with s the exact sum of the
// squares, which is (floor(sqrt(s)) + 256) >> 9. Lengths have always been
// the double-precision sqrt(x'^2 + y'^2 + z'^2) of x' = x / 512, rounded
// half away from zero, and that gives the same n unless the roundings of its
// five steps (together less than 2^-50 of s) carry s across a boundary
// (512 n +- 256)^2, which only sums of 2^52 and more can come near:
//  - every difference below 2^25: s < 2^52, so the double steps are exact
//    but the square root, whose floor is then exact too and never reaches
//    a boundary it is not on;
//  - larger ones: n from the exact sum, unless s lies within 2^-50 s of a
//    boundary, where the double steps decide as they always have.
int32_t length_512(int64_t dx, int64_t dy, int64_t dz) {
  constexpr int64_t kExactBelow = int64_t(1) << 25;
  if (dx < kExactBelow && dx > -kExactBelow && dy < kExactBelow && dy > -kExactBelow && dz < kExactBelow &&
      dz > -kExactBelow) {
    // Below 2^52: the signed conversions are single instructions.
    const int64_t s = dx * dx + dy * dy + dz * dz;
    return int32_t((int64_t(std::sqrt(double(s))) + 256) >> 9);
  }
  return long_length_512(dx, dy, dz);
}

int32_t distance_512(const ElementState& e1, const ElementState& e2) {
  return length_512(difference(e1.position[0], e2.position[0]), difference(e1.position[1], e2.position[1]),
                    difference(e1.position[2], e2.position[2]));
}

int32_t distance_xz_512(const ElementState& e1, const ElementState& e2) {
  return length_512(difference(e1.position[0], e2.position[0]), 0, difference(e1.position[2], e2.position[2]));
}

// Unlike the distances, each word is shifted first and so rounded down: 511 counts as 0, but -1
// counts as -1.
int32_t velocity_512(const ElementState& e) {
  return rounded_length(e.velocity[0] >> 9, e.velocity[1] >> 9, e.velocity[2] >> 9);
}

int32_t velocity_xz_512(const ElementState& e) { return rounded_length(e.velocity[0] >> 9, 0, e.velocity[2] >> 9); }

bool is_camera(const ElementState& e) {
  const int i = resource_index_of(e.current_picture);
  // A negative index means the picture has no resource, and the entry must not be looked up.
  return i >= 0 && resource_has_tag(resource_entry(i), "d30.");
}

int32_t rounded_length(double x, double y, double z) { return int32_t(std::lround(std::sqrt(x * x + y * y + z * z))); }

// The denominator must not be 0; pitch_to_point returns early for that case. A quotient such as
// 4,000,000 x 1024 / 1 exceeds 32 bits and is held at INT32_MAX instead of wrapping negative.
int32_t ratio_for_lookup(int64_t numerator, int64_t denominator) {
  const int64_t q = numerator / denominator;
  return q > INT32_MAX ? INT32_MAX : int32_t(q);
}

}  // namespace motion
