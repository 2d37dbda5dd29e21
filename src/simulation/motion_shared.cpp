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
  const int64_t dz = difference(e.position[2], z), dx = difference(e.position[0], x);
  return (simulation_detail::direction_angle(2 * dz, dx >> 9) - 720) * 64;
}

int32_t pitch_to_point(const ElementState& e, int32_t x, int32_t y, int32_t z) {
  const int32_t h = rounded_length(difference(e.position[0], x) / 512.0, 0.0, difference(e.position[2], z) / 512.0);
  if (h == 0) return e.position[1] >= y ? 46080 : -46080;
  const int64_t dy = difference(e.position[1], y) >> 9;
  if (dy == 0) return 0;
  const int32_t a = 64 * simulation_detail::arctan_lookup(ratio_for_lookup((dy < 0 ? -dy : dy) * 1024, h));
  return dy > 0 ? -a : a;
}

int32_t direction_xz(const ElementState& e1, const ElementState& e2) {
  if (&e1 == &e2) return 0;
  return direction_to_point(e1, e2.position[0], e2.position[2]);
}

int32_t pitch_angle(const ElementState& e1, const ElementState& e2) {
  if (&e1 == &e2) return 0;
  return pitch_to_point(e1, e2.position[0], e2.position[1], e2.position[2]);
}

int32_t distance_512(const ElementState& e1, const ElementState& e2) {
  return rounded_length(difference(e1.position[0], e2.position[0]) / 512.0,
                        difference(e1.position[1], e2.position[1]) / 512.0,
                        difference(e1.position[2], e2.position[2]) / 512.0);
}

int32_t distance_xz_512(const ElementState& e1, const ElementState& e2) {
  return rounded_length(difference(e1.position[0], e2.position[0]) / 512.0, 0.0,
                        difference(e1.position[2], e2.position[2]) / 512.0);
}

int32_t velocity_512(const ElementState& e) {
  return rounded_length(e.velocity[0] >> 9, e.velocity[1] >> 9, e.velocity[2] >> 9);
}

int32_t velocity_xz_512(const ElementState& e) { return rounded_length(e.velocity[0] >> 9, 0, e.velocity[2] >> 9); }

bool is_camera(const ElementState& e) {
  const int i = resource_index_of(e.current_picture);
  return i >= 0 && resource_has_tag(resource_entry(i), "d30.");
}

int32_t rounded_length(double x, double y, double z) { return int32_t(std::lround(std::sqrt(x * x + y * y + z * z))); }

int32_t ratio_for_lookup(int64_t numerator, int64_t denominator) {
  const int64_t q = numerator / denominator;
  return q > INT32_MAX ? INT32_MAX : int32_t(q);
}

}  // namespace motion
