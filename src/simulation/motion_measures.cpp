// Measures of motion: speeds, the speed along the element's own axis,
// headings, distances and the line-of-sight test. Depends on core (element
// records) and the shared turns and measures of motion_shared.cpp.
#include <cmath>
#include <cstdint>

#include "simulation/motion.h"
#include "simulation/motion_local.h"
#include "simulation/simulation.h"
#include "simulation/simulation_local.h"

using motion::wrapping_add;
using motion::wrapping_mul;
using simulation_detail::record_of;

namespace {

struct Point {
  double x, y, z;
};
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length_of(Point p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// Position in millimetres (position / 512, an arithmetic shift).
Point millimetres(const ElementState& s) {
  return {double(s.position[0] >> 9), double(s.position[1] >> 9), double(s.position[2] >> 9)};
}

int32_t two_elements(int32_t e1, int32_t e2, int32_t (*measure)(const ElementState&, const ElementState&)) {
  const ElementState* a = record_of(e1);
  const ElementState* b = record_of(e2);
  return a && b ? measure(*a, *b) : 0;
}

}  // namespace

namespace routines {

int32_t velocity(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? motion::velocity_512(*s) : 0;
}

int32_t speed(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? wrapping_mul(motion::velocity_512(*s), 512) : 0;
}

int32_t velocity_xz(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? motion::velocity_xz_512(*s) : 0;
}

int32_t speed_xz(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? wrapping_mul(motion::velocity_xz_512(*s), 512) : 0;
}

int32_t speed_lz(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  return motion::to_local(*s, {s->velocity[0], s->velocity[1], s->velocity[2]}).z;
}

int32_t direction_xz(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  return two_elements(e1, e2, motion::direction_xz);
}

int32_t distance(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  return wrapping_mul(two_elements(e1, e2, motion::distance_512), 512);
}

int32_t distance_xz(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  return wrapping_mul(two_elements(e1, e2, motion::distance_xz_512), 512);
}

// A ray of range / 512 millimetres along e1's facing (with its child
// rotation when it has one) against e2's sphere of k / 128 times its radius:
// 1 when the sphere lies on the ray within its length, -1 otherwise.
int32_t sight(int32_t e1, int32_t range, int32_t k, int32_t e2, int32_t) {
  const ElementState* viewer = record_of(e1);
  const ElementState* target = record_of(e2);
  if (!viewer || !target) return 0;
  if (!(viewer->flags & kFlagOn) || !(target->flags & kFlagOn)) return -1;
  int32_t facing[3] = {viewer->rotation[0], viewer->rotation[1], viewer->rotation[2]};
  if (viewer->flags & kFlagChildRotation)
    for (int i = 0; i < 3; ++i) facing[i] = wrapping_add(facing[i], viewer->child_rotation[i]);
  const motion::MotionVector r = motion::rotate_to_world(facing, {0, 0, range >> 9});
  const Point ray{double(r.x), double(r.y), double(r.z)};
  const Point start = millimetres(*viewer);
  const Point end{start.x + ray.x, start.y + ray.y, start.z + ray.z};
  const Point centre = millimetres(*target);
  const double radius = double(int64_t(k) * target->radius / 128);
  const double length = std::round(length_of(ray));
  const Point to_target = minus(centre, start);
  if (length < length_of(to_target)) return -1;
  // Distance of the centre from the ray's line: |to_target x ray| / |ray|.
  const double ray_length = length_of(ray);
  const Point cross{to_target.y * ray.z - to_target.z * ray.y, to_target.z * ray.x - to_target.x * ray.z,
                    to_target.x * ray.y - to_target.y * ray.x};
  const double off_line = ray_length > 0 ? length_of(cross) / ray_length : length_of(to_target);
  if (off_line > radius) return -1;
  return length_of(minus(centre, end)) <= length ? 1 : -1;
}

}  // namespace routines
