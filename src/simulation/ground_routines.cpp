// The ground: the height under a point from the ground element's map (the
// cell of the point, the triangles of its list that hold it, the surface
// between the point and a step above it or else the highest below), the
// plane and slope of the chosen triangle, and the ground instructions that
// put elements on it, tilt them to it, push them down its slopes and bounce
// them off the map's edge.
// Depends on core (records, resource table, math tables), the scene's
// ground-map cells and the motion turns.
#include <algorithm>
#include <cmath>

#include "core/element_record.h"
#include "core/element_state.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "scene/ground.h"
#include "simulation/collisions.h"
#include "simulation/collisions_local.h"
#include "simulation/motion.h"
#include "simulation/simulation_local.h"


using simulation_detail::record_of;

namespace collision_detail {

bool shows_ground_map(const ElementState& e) {
  const int32_t slot = resource_index_of(e.current_picture);
  return slot >= 0 && resource_has_tag(resource_entry(slot), "d3m.");
}

bool map_of(uint32_t ref, GroundMapView& view) {
  const ElementState* e = element_from_ref(ref);
  if (!e) return false;
  const int32_t slot = resource_index_of(e->current_picture);
  return slot >= 0 && ground_map_view(resource_entry(slot), view);
}

Normal normal_of(const GroundTriangle& t) {
  const double ux = double(int64_t(t.x2) - t.x1), uy = double(int64_t(t.y2) - t.y1), uz = double(int64_t(t.z2) - t.z1);
  const double vx = double(int64_t(t.x3) - t.x1), vy = double(int64_t(t.y3) - t.y1), vz = double(int64_t(t.z3) - t.z1);
  return Normal{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

bool flat(const GroundTriangle& t) { return t.y1 == t.y2 && t.y2 == t.y3; }

int32_t to_word(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

int32_t clamp_word(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t add_word(int32_t a, int64_t b) { return int32_t(uint32_t(a) + uint32_t(uint64_t(b))); }

}  // namespace collision_detail

using namespace collision_detail;

void ground_init() {
  collision_state.ground_element = 0;
  const int32_t last = std::clamp<int32_t>(elements.last, -1, kElements - 1);
  for (int32_t i = 0; i <= last; ++i)
    if (shows_ground_map(element_state(i))) collision_state.ground_element = element_ref(i);
  collision_state.volume_element = 0;
  collision_state.rebound_factor = 250;
  collision_state.last_ground_triangle = nullptr;
}

bool triangle_contains(const GroundTriangle& t, int32_t px, int32_t pz, float bound) {
  return ground_triangle_contains(t, px, pz, bound);
}

int32_t plane_height(const GroundTriangle& t, int32_t px, int32_t pz) {
  if (flat(t)) return t.y1;
  const Normal n = normal_of(t);
  // Seen edge-on from above the plane gives no height of its own.
  if (n.y == 0) return t.y1;
  return to_word(double(t.y1) + (n.x * (double(t.x1) - px) + n.z * (double(t.z1) - pz)) / n.y);
}

int32_t ground_height(int32_t x, int32_t z, int32_t y, int32_t step) {
  collision_state.last_ground_triangle = nullptr;
  GroundMapView view;
  if (!map_of(collision_state.ground_element, view)) return 0;
  const int32_t px = x >> 9, pz = z >> 9;
  const uint8_t* offsets;
  const int32_t count = ground_map_cell(view, px, pz, &offsets);
  const int64_t top = int64_t(y) + int64_t(step) * 512;
  int64_t best = INT32_MAX, chosen = 0, first = 0;
  int32_t found = 0;
  for (int32_t k = 0; k < count; ++k) {
    const GroundTriangle* t = ground_map_triangle(view, offsets, k);
    if (!t || !triangle_contains(*t, px, pz, 1.01f)) continue;
    const int64_t h = int64_t(plane_height(*t, px, pz)) * 512;
    if (found++ == 0) first = h;
    if (h >= top) continue;
    const int64_t d = h > y ? h - y : top - h;
    if (d < best) {
      best = d;
      chosen = h;
      collision_state.last_ground_triangle = t;
    }
  }
  return clamp_word(found == 1 ? first : chosen);
}

namespace {

bool has_ground() {
  GroundMapView view;
  return map_of(collision_state.ground_element, view);
}

}  // namespace

void slope_force(ElementState& e, int32_t g) {
  if (g == 0 || !has_ground()) return;
  ground_height(e.position[0], e.position[2], e.position[1], e.radius);
  const GroundTriangle* t = collision_state.last_ground_triangle;
  if (!t || flat(*t)) return;
  const Normal n = normal_of(*t);
  const double k = double(g) / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  e.velocity[0] = add_word(e.velocity[0], to_word(n.x * k));
  e.velocity[2] = add_word(e.velocity[2], to_word(n.z * k));
}

namespace routines {

int32_t ground_set(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  // Only a BOUNDARY element (its current resource a ground map) or 0 changes
  // the selection; any other value leaves it as it is.
  if (e == 0) {
    collision_state.ground_element = 0;
  } else if (const ElementState* s = record_of(e); s && shows_ground_map(*s)) {
    collision_state.ground_element = uint32_t(e);
  }
  return 0;
}

int32_t ground_level(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  return ground_height(s->position[0], s->position[2], s->position[1], s->radius);
}

int32_t above_ground_level(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  return add_word(s->position[1], -int64_t(ground_level(e, 0, 0, 0, 0)));
}

int32_t over_ground(int32_t e, int32_t h, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->velocity[1] = 0;
  s->position[1] = add_word(ground_height(s->position[0], s->position[2], s->position[1], s->radius), h);
  return 0;
}

int32_t over_ground_g(int32_t e, int32_t h, int32_t g, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->velocity[1] = 0;
  slope_force(*s, g);
  s->position[1] = add_word(ground_height(s->position[0], s->position[2], s->position[1], s->radius), h);
  return 0;
}

int32_t over_ground_slope(int32_t e, int32_t h, int32_t g, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  slope_force(*s, g);
  // Four feelers in the element's own frame, on its box shrunk to 460/512.
  const int32_t* d = s->dimension;
  auto shrink = [](int32_t v) { return int64_t(v) * 460 >> 9; };
  const int64_t mx = shrink(d[0]), nx = shrink(d[3]), mz = shrink(d[2]), nz = shrink(d[5]);
  const int64_t cx = (mx + nx) >> 1, cz = (mz + nz) >> 1;
  const int64_t feelers[4][2] = {{cx, mz}, {mx, cz}, {cx, nz}, {nx, cz}};  // front, right, back, left
  int64_t heights[4];
  for (int i = 0; i < 4; ++i) {
    const motion::MotionVector local{clamp_word(feelers[i][0]), 0, clamp_word(feelers[i][1])};
    const motion::MotionVector w = motion::to_world(*s, local);
    const int64_t fx = int64_t(w.x) + (s->position[0] >> 9);
    const int64_t fy = int64_t(w.y) + (s->position[1] >> 9);
    const int64_t fz = int64_t(w.z) + (s->position[2] >> 9);
    heights[i] = ground_height(int32_t(uint32_t(uint64_t(fx) * 512u)), int32_t(uint32_t(uint64_t(fz) * 512u)),
                               int32_t(uint32_t(uint64_t(fy) * 512u)), s->radius);
  }
  const int64_t hf = heights[0], hr = heights[1], hb = heights[2], hl = heights[3];
  s->position[1] = add_word(h, (hf + hr + hb + hl) >> 2);
  // atan2 forms y x 1024 in 32 bits: the rises are held below 2^21 mm.
  auto rise = [](int64_t v) { return int32_t(std::clamp<int64_t>(v >> 9, -(1 << 21) + 1, (1 << 21) - 1)); };
  s->rotation[0] = atan2(rise(hb - hf), clamp_word(mz - nz));
  s->rotation[2] = atan2(rise(hr - hl), clamp_word(mx - nx));
  s->spin[0] = 0;
  s->spin[2] = 0;
  return 0;
}

int32_t ground_slope(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s || !has_ground()) return 0;
  ground_height(s->position[0], s->position[2], s->position[1], s->radius);
  const GroundTriangle* t = collision_state.last_ground_triangle;
  if (!t || flat(*t)) return 0;
  const Normal n = normal_of(*t);
  const double k = 46080.0 / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return to_word(std::sqrt((n.x * k) * (n.x * k) + (n.z * k) * (n.z * k)));
}

int32_t ground_color(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

int32_t ground_color_rebound(int32_t e, int32_t d, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s || !has_ground()) return 0;
  const int64_t reach64 = int64_t(d) + std::abs(int64_t(s->velocity[0])) + std::abs(int64_t(s->velocity[2]));
  const int32_t reach = clamp_word(reach64);
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t a = 23040 * k;
    const motion::MotionPair o = motion::turn_vector(a, 0, reach);
    ground_height(add_word(s->position[0], o.a), add_word(s->position[2], o.b), s->position[1], reach / 512);
    if (collision_state.last_ground_triangle) continue;
    // No ground within reach that way: the velocity's part towards it turns back.
    motion::MotionPair v = motion::turn_vector(angle_normalise(-a), s->velocity[0], s->velocity[2]);
    v.b = v.b < 0 ? v.b : int32_t(0u - uint32_t(v.b));
    v = motion::turn_vector(a, v.a, v.b);
    s->velocity[0] = v.a;
    s->velocity[2] = v.b;
    return -1;
  }
  return 0;
}

}  // namespace routines
