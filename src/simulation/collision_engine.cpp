// The collision engine: the pair list built from the collision table in the
// general data area, the radii completed at scene initialisation, the pass
// that tests every listed pair once per tic, and the contact tests (spheres,
// then boxes turned about the vertical axis).
// Depends on core (records, arena, math tables), the element count, the
// motion turns and the 2D layer's colour cube.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/math_tables.h"
#include "simulation/collisions.h"
#include "simulation/motion.h"
#include "ui/ui.h"

CollisionState collision_state;

namespace {

int32_t last_index() { return std::clamp<int32_t>(elements.last, -1, kElements - 1); }

uint8_t* collision_table() { return area_base(Area::collision_table); }

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

bool both(const ElementState& a, const ElementState& b, uint32_t bits) {
  return (a.flags & bits) == bits && (b.flags & bits) == bits;
}

// The radius of a box: a sixth of the sum of its three sides, truncated.
int32_t box_radius(const ElementState& e) {
  const int32_t* d = e.dimension;
  const int64_t sides = int64_t(d[0]) - d[3] + int64_t(d[1]) - d[4] + int64_t(d[2]) - d[5];
  return int32_t(std::min<int64_t>(abs64(sides / 6), INT32_MAX));
}

// The largest horizontal distance of a corner from the element's axis; a
// bound beyond 32,767 would overflow the squares, and the radius stands in.
int32_t largest_radius(const ElementState& e) {
  const int32_t* d = e.dimension;
  const int32_t xs[2] = {d[0], d[3]}, zs[2] = {d[2], d[5]};
  for (int32_t v : {d[0], d[3], d[2], d[5]})
    if (abs64(v) > 32767) return e.radius;
  uint32_t largest = 0;
  for (int32_t x : xs)
    for (int32_t z : zs) largest = std::max(largest, isqrt(uint32_t(x * x) + uint32_t(z * z)));
  return int32_t(largest);
}

struct Corner {
  float x, z;
};

// C1 (min x, max z), C2 (max x, max z), C3 (max x, min z), C4 (min x, min z),
// turned by the y rotation and moved to the element's place in millimetres.
void footprint(const ElementState& e, Corner q[4]) {
  const int32_t* d = e.dimension;
  const int32_t xs[4] = {d[3], d[0], d[0], d[3]}, zs[4] = {d[2], d[2], d[5], d[5]};
  const int32_t angle = angle_normalise(e.rotation[1]);
  const int64_t px = e.position[0] >> 9, pz = e.position[2] >> 9;
  for (int i = 0; i < 4; ++i) {
    const motion::MotionPair t = motion::turn_vector(angle, xs[i], zs[i]);
    q[i] = Corner{float(t.a + px), float(t.b + pz)};
  }
}

float footprint_det(const Corner q[4]) {
  const float ax = q[1].x - q[0].x, az = q[1].z - q[0].z;
  const float bx = q[3].x - q[0].x, bz = q[3].z - q[0].z;
  return ax * bz - bx * az;
}

bool corner_inside(Corner p, const Corner q[4], float det) {
  const float ax = q[1].x - q[0].x, az = q[1].z - q[0].z;
  const float bx = q[3].x - q[0].x, bz = q[3].z - q[0].z;
  const float dx = p.x - q[0].x, dz = p.z - q[0].z;
  const float t = (dz * ax - dx * az) / det;
  const float u = ax != 0 ? (dx - t * bx) / ax : (dz - t * bz) / az;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

}  // namespace

ChannelColour channel_colour(int32_t channel) {
  const uint32_t c = uint32_t(channel) > 11 ? 0 : uint32_t(channel);
  const int32_t k = int32_t(c % 4);
  if (c < 4) return {255 - 64 * k, 64 * k, 0};
  if (c < 8) return {0, 255 - 64 * k, 64 * k};
  return {64 * k, 0, 255 - 64 * k};
}

int32_t channel_colour_value(int32_t channel) {
  const ChannelColour c = channel_colour(channel);
  return nearest_cube_colour(c.red, c.green, c.blue);
}

namespace {

// The list from the collision table: a pair for every i < j whose channel is
// not 0, by the lower index and then the higher, and the end entry.
void pair_list_write() {
  const uint8_t* table = collision_table();
  const int32_t last = last_index();
  int32_t k = 0;
  for (int32_t i = 0; i < last; ++i)
    for (int32_t j = i + 1; j <= last; ++j) {
      const uint8_t c = table[256 * i + j];
      if (c == 0 || k >= collision_state.pair_list_room - 1) continue;
      collision_state.pair_list[k++] = PairEntry{element_ref(j), element_ref(i), channel_colour_value(c), 0};
    }
  collision_state.pair_list[k] = PairEntry{kPairListEnd, 0, 0, 0};
}

// Marks the elements of the pair list.
void listed_elements(bool listed[kElements]) {
  std::fill(listed, listed + kElements, false);
  for (const PairEntry* p = collision_state.pair_list; p->higher != kPairListEnd; ++p) {
    const int32_t a = element_index_of(p->higher), b = element_index_of(p->lower);
    if (a >= 0) listed[a] = true;
    if (b >= 0) listed[b] = true;
  }
}

}  // namespace

void pair_list_rebuild() {
  if (!collision_state.pair_list || collision_state.pair_list_room <= 0) return;
  bool before[kElements], after[kElements];
  listed_elements(before);
  pair_list_write();
  // No pass clears an element the list no longer holds: its word from an
  // earlier tic is cleared here.
  listed_elements(after);
  for (int32_t i = 0; i < kElements; ++i)
    if (before[i] && !after[i]) element_state(i).collision_word = 0;
}

void collision_init() {
  // Room for 4,045 pairs, or for every pair the project's elements can form,
  // whichever is more: a table changed at run time never outgrows its list.
  const int64_t n = last_index() + 1;
  const int64_t entries = std::max<int64_t>(kPairListBytes / sizeof(PairEntry), n * (n - 1) / 2 + 1);
  const uint32_t bytes = uint32_t(std::max<int64_t>(kPairListBytes, entries * int64_t(sizeof(PairEntry))));
  collision_state.pair_list = reinterpret_cast<PairEntry*>(data_area_take(bytes));
  collision_state.pair_list_room = collision_state.pair_list ? int32_t(bytes / sizeof(PairEntry)) : 0;
  if (collision_state.pair_list) pair_list_write();
  for (int32_t i = 0; i <= last_index(); ++i) {
    ElementState& e = element_state(i);
    if (e.radius <= 0) e.radius = box_radius(e);
    e.radius_max = largest_radius(e);
    e.collision_word = 0;
  }
}

namespace {

// The record a pair entry names: its index, or -1 when the word is not the
// address of one of the 256 records.
int32_t pair_record(uint32_t ref) {
  const uint32_t off = ref - element_ref(0);
  return off < uint32_t(kElements) * kRecordSize && off % kRecordSize == 0 ? int32_t(off / kRecordSize) : -1;
}

// What the first tests of pair_touches read of an element, gathered once per
// tic: the pass changes only collision words and hit values, so none of it
// moves while the pairs are tested.
struct PassElement {
  int64_t position[3];
  int64_t radius, radius_max;
  bool active;  // on and in collisions
  bool box;
};

}  // namespace

void collision_run_prepare() {
  if (!collision_state.pair_list) return;
  ElementState* records = element_states();
  for (PairEntry* p = collision_state.pair_list; p->higher != kPairListEnd; ++p) {
    const int32_t a = pair_record(p->higher), b = pair_record(p->lower);
    if (a >= 0) records[a].collision_word = 0;
    if (b >= 0) records[b].collision_word = 0;
    p->hit = 0;
  }
}

// A listed pair is tested by pair_touches once the axis tests it begins
// with, made here on the gathered values, let it through: with hundreds of
// elements nearly every pair is far apart on one axis. One walk over the list
// clears the hit values, marks the listed elements and notes the pairs that
// pass those tests; then the listed elements' words are cleared and the noted
// pairs tested in full. A list with more such pairs than there is room to
// note is walked again for the rest.
void collision_pass() {
  if (!collision_state.pair_list) return;
  ElementState* records = element_states();
  // The list names the project's elements; a record above the last is
  // tested from the record itself.
  const int32_t gathered = last_index() + 1;
  PassElement cache[kElements];
  bool listed[kElements] = {};
  for (int32_t i = 0; i < gathered; ++i) {
    const ElementState& e = records[i];
    PassElement& c = cache[i];
    for (int k = 0; k < 3; ++k) c.position[k] = e.position[k];
    c.radius = e.radius;
    c.radius_max = e.radius_max;
    c.active = (e.flags & (kFlagOn | kFlagCollisions)) == (kFlagOn | kFlagCollisions);
    c.box = (e.flags & kFlagBoxCollisions) != 0;
  }
  constexpr int kNoted = 2048;
  PairEntry* noted[kNoted];
  int noted_count = 0;
  PairEntry* rest = nullptr;  // the first near pair that found no room
  for (PairEntry* p = collision_state.pair_list; p->higher != kPairListEnd; ++p) {
    p->hit = 0;
    const int32_t ia = pair_record(p->higher), ib = pair_record(p->lower);
    if (ia >= 0) listed[ia] = true;
    if (ib >= 0) listed[ib] = true;
    if (ia < 0 || ib < 0 || rest) continue;
    if (ia >= gathered || ib >= gathered) {
      if (!both(records[ia], records[ib], kFlagOn | kFlagCollisions)) continue;
      if (noted_count < kNoted) noted[noted_count++] = p;
      else rest = p;
      continue;
    }
    const PassElement& a = cache[ia];
    const PassElement& b = cache[ib];
    if (!(a.active && b.active)) continue;
    const int64_t reach = a.box && b.box ? a.radius_max + b.radius_max : a.radius + b.radius;
    if (abs64((a.position[0] - b.position[0]) >> 9) >= reach || abs64((a.position[1] - b.position[1]) >> 9) >= reach ||
        abs64((a.position[2] - b.position[2]) >> 9) >= reach)
      continue;
    if (noted_count < kNoted) noted[noted_count++] = p;
    else rest = p;
  }
  for (int32_t i = 0; i < kElements; ++i)
    if (listed[i]) records[i].collision_word = 0;
  const auto test = [records](PairEntry* p) {
    const int32_t ia = pair_record(p->higher), ib = pair_record(p->lower);
    if (!pair_touches(records[ia], records[ib])) return;
    records[ia].collision_word |= records[ib].element_id;
    records[ib].collision_word |= records[ia].element_id;
    p->hit = p->colour;
  };
  for (int k = 0; k < noted_count; ++k) test(noted[k]);
  if (!rest) return;
  for (PairEntry* p = rest; p->higher != kPairListEnd; ++p) {
    const int32_t ia = pair_record(p->higher), ib = pair_record(p->lower);
    if (ia >= 0 && ib >= 0 && both(records[ia], records[ib], kFlagOn | kFlagCollisions)) test(p);
  }
}

int32_t coarse_distance(const ElementState& e1, const ElementState& e2) {
  uint64_t s = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t d = (int64_t(e1.position[k]) - e2.position[k]) >> 9;
    const uint64_t square = uint64_t(d * d);
    s += square;
    if (square >= (uint64_t(1) << 32) || s >= (uint64_t(1) << 32)) return INT32_MAX;
  }
  return int32_t(isqrt(uint32_t(s)));
}

bool pair_touches(const ElementState& e1, const ElementState& e2) {
  const bool boxes = both(e1, e2, kFlagBoxCollisions);
  const int64_t reach = boxes ? int64_t(e1.radius_max) + e2.radius_max : int64_t(e1.radius) + e2.radius;
  // Differences are taken in 64 bits, so elements far apart never seem close.
  for (int k = 0; k < 3; ++k)
    if (abs64((int64_t(e1.position[k]) - e2.position[k]) >> 9) >= reach) return false;
  if (coarse_distance(e1, e2) > reach) return false;
  return !boxes || boxes_touch(e1, e2);
}

bool boxes_touch(const ElementState& e1, const ElementState& e2) {
  const int64_t bottom1 = int64_t(e1.dimension[4]) * 512 + e1.position[1];
  const int64_t top1 = int64_t(e1.dimension[1]) * 512 + e1.position[1];
  const int64_t bottom2 = int64_t(e2.dimension[4]) * 512 + e2.position[1];
  const int64_t top2 = int64_t(e2.dimension[1]) * 512 + e2.position[1];
  if (bottom1 > top2 || bottom2 > top1) return false;
  Corner q1[4], q2[4];
  footprint(e1, q1);
  footprint(e2, q2);
  // A footprint of no area touches nothing, whichever of the two it is.
  const float det1 = footprint_det(q1), det2 = footprint_det(q2);
  if (det1 == 0 || det2 == 0) return false;
  for (const Corner& c : q1)
    if (corner_inside(c, q2, det2)) return true;
  for (const Corner& c : q2)
    if (corner_inside(c, q1, det1)) return true;
  return false;
}
