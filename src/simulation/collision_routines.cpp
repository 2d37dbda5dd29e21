// The collision instructions (collision words of this tic, the pair list's
// hit values, channels of the collision table, the flags that put elements
// in and out of collisions), the two-element bounces, the area test and the
// radius measures. Depends on core (records, arena, math tables), the
// element count and the motion turns.
#include <algorithm>
#include <cmath>

#include "core/arena.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "simulation/collisions.h"
#include "simulation/collisions_local.h"
#include "simulation/motion.h"
#include "simulation/simulation_local.h"

using namespace collision_detail;
using simulation_detail::record_of;

namespace {

int32_t last_index() { return std::clamp<int32_t>(elements.last, -1, kElements - 1); }

// The index of an element argument inside the project, or -1.
int32_t project_index(int32_t ref) {
  const int32_t i = element_index_of(uint32_t(ref));
  return i >= 0 && i <= last_index() ? i : -1;
}

bool collides_by_channel(const ElementState& e) {
  const int32_t slot = resource_index_of(e.current_picture);
  if (slot < 0) return false;
  const ResourceEntry& r = resource_entry(slot);
  return resource_has_tag(r, "d3x.") || resource_has_tag(r, "d3v.") || resource_has_tag(r, "d3b.") ||
         resource_has_tag(r, "d30.");
}

int32_t set_flag(int32_t e, uint32_t bit, bool on) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->flags = on ? s->flags | bit : s->flags & ~bit;
  return 0;
}

int32_t rise(int64_t v) { return int32_t(std::clamp<int64_t>(v >> 9, -(1 << 21) + 1, (1 << 21) - 1)); }

}  // namespace

namespace routines {

int32_t collision(int32_t e, int32_t m, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? int32_t(s->collision_word & uint32_t(m)) : 0;
}

// The mask of collision_list is not among its arguments: every bit counts.
int32_t collision_list(int32_t e, int32_t count, int32_t step, int32_t, int32_t) {
  const int32_t first = project_index(e);
  if (first < 0 || step == 0) return 0;
  uint32_t word = 0;
  for (int64_t k = 0; k <= count; ++k) {
    const int64_t i = first + k * step;
    if (i < 0 || i > last_index()) break;
    word |= element_state(int32_t(i)).collision_word;
  }
  return int32_t(word);
}

int32_t collision_range(int32_t e1, int32_t e2, int32_t m, int32_t, int32_t) {
  const int32_t a = project_index(e1), b = element_index_of(uint32_t(e2));
  if (a < 0 || b < 0) return 0;
  const int32_t last = b < a ? last_index() : std::min(b, last_index());
  uint32_t word = 0;
  for (int32_t i = a; i <= last; ++i) word |= element_state(i).collision_word;
  return int32_t(word & uint32_t(m));
}

int32_t collision_color(int32_t c, int32_t, int32_t, int32_t, int32_t) {
  if (!collision_state.pair_list) return 0;
  for (const PairEntry* p = collision_state.pair_list; p->higher != kPairListEnd; ++p)
    if (p->hit == c) return -1;
  return 0;
}

int32_t collision_check(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  const ElementState* a = record_of(e1);
  const ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  return pair_touches(*a, *b) ? -1 : 0;
}

int32_t collision_map(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  const int32_t a = element_index_of(uint32_t(e1)), b = element_index_of(uint32_t(e2));
  if (a < 0 || b < 0) return 0;
  return area_base(Area::collision_table)[256 * std::min(a, b) + std::max(a, b)];
}

// Sets the channel of a pair of models, visuals, flat shapes or cameras and
// rebuilds the pair list in its place; -1 when the channel was set.
int32_t collision_map_set(int32_t e1, int32_t e2, int32_t c, int32_t, int32_t) {
  const int32_t a = project_index(e1), b = project_index(e2);
  if (a < 0 || b < 0 || a == b || uint32_t(c) >= uint32_t(kCollisionChannels)) return 0;
  if (!collides_by_channel(element_state(a)) || !collides_by_channel(element_state(b))) return 0;
  area_base(Area::collision_table)[256 * std::min(a, b) + std::max(a, b)] = uint8_t(c);
  pair_list_rebuild();
  return -1;
}

int32_t collisions_on(int32_t e, int32_t, int32_t, int32_t, int32_t) { return set_flag(e, kFlagCollisions, true); }
int32_t collisions_off(int32_t e, int32_t, int32_t, int32_t, int32_t) { return set_flag(e, kFlagCollisions, false); }
int32_t box_collisions_on(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  return set_flag(e, kFlagBoxCollisions, true);
}
int32_t box_collisions_off(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  return set_flag(e, kFlagBoxCollisions, false);
}

int32_t rebound(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  ElementState* b = record_of(e2);
  if (!a || !b) return 0;
  const int32_t theta = atan2(rise(int64_t(b->position[2]) - a->position[2]),
                              clamp_word((int64_t(b->position[0]) - a->position[0]) >> 9));
  // Along the line between the two the velocities are exchanged: an elastic
  // bounce of equal masses; across it they stay.
  motion::MotionPair va = motion::turn_vector(angle_normalise(-theta), a->velocity[0], a->velocity[2]);
  motion::MotionPair vb = motion::turn_vector(angle_normalise(-theta), b->velocity[0], b->velocity[2]);
  std::swap(va.a, vb.a);
  va = motion::turn_vector(angle_normalise(theta), va.a, va.b);
  vb = motion::turn_vector(angle_normalise(theta), vb.a, vb.b);
  a->velocity[0] = va.a, a->velocity[2] = va.b;
  b->velocity[0] = vb.a, b->velocity[2] = vb.b;
  return 0;
}

// A rebound factor of 0 changes no spin.
int32_t rebound_yr(int32_t e1, int32_t e2, int32_t, int32_t, int32_t) {
  ElementState* a = record_of(e1);
  const ElementState* b = record_of(e2);
  if (!a || !b || collision_state.rebound_factor == 0) return 0;
  const int32_t turn = angle_normalise(-angle_normalise(a->rotation[1]));
  const motion::MotionPair dp = motion::turn_vector(turn, clamp_word((int64_t(b->position[0]) - a->position[0]) >> 9),
                                                    clamp_word((int64_t(b->position[2]) - a->position[2]) >> 9));
  const motion::MotionPair dv = motion::turn_vector(turn, add_word(b->velocity[0], -int64_t(a->velocity[0])),
                                                    add_word(b->velocity[2], -int64_t(a->velocity[2])));
  const int64_t m = std::llround(std::sqrt(double(dv.a) * dv.a + double(dv.b) * dv.b));
  const int64_t k = m / collision_state.rebound_factor;
  int32_t spin = int32_t(uint32_t(a->spin[1]) & ~0xFFu);
  spin = (int64_t(dv.a >> 9) * dp.b < 0) ? add_word(spin, k) : add_word(spin, -k);
  a->spin[1] = spin;
  return 0;
}

int32_t rebound_yr_factor(int32_t f, int32_t, int32_t, int32_t, int32_t) {
  collision_state.rebound_factor = f;
  return 0;
}

int32_t inside_area_xz(int32_t e, int32_t x1, int32_t x2, int32_t z1, int32_t z2) {
  const ElementState* s = record_of(e);
  if (!s) return 0;
  const int32_t x = s->position[0], z = s->position[2];
  return x1 <= x && x <= x2 && z1 <= z && z <= z2 ? -1 : 0;
}

int32_t radius(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? int32_t(uint32_t(s->radius) * 512u) : 0;
}

int32_t radius_max(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? int32_t(uint32_t(s->radius_max) * 512u) : 0;
}

}  // namespace routines
