// Races: the checkpoint table of 1000 gates, the racer table of 255 racers,
// the gate test, the per-tic race update and the race instructions.
// Depends on core (element records, math tables).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/math_tables.h"
#include "simulation/motion.h"
#include "simulation/races.h"
#include "simulation/simulation_local.h"

using simulation_detail::record_of;

namespace {

RaceTables g_race{};

constexpr Checkpoint kUnusedCheckpoint{0, 0, 0, 0, INT32_MAX, INT32_MIN};

int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

void checkpoints_clear() {
  for (Checkpoint& c : g_race.checkpoints) c = kUnusedCheckpoint;
  g_race.checkpoint_count = 0;
}

// The racer entry of an element reference, or nullptr when it is not racing.
Racer* racer_of(int32_t e) {
  if (!record_of(e)) return nullptr;
  for (int i = 0; i < g_race.racer_count; ++i)
    if (g_race.racers[i].element == uint32_t(e)) return &g_race.racers[i];
  return nullptr;
}

// The nearest integer to the square root of v (v >= 0).
int64_t nearest_sqrt(int64_t v) {
  int64_t n = int64_t(std::sqrt(double(v)));
  while (n * n > v) --n;
  while ((n + 1) * (n + 1) <= v) ++n;
  // v lies nearer to (n + 1)^2 exactly when v > n^2 + n.
  return v - n * n > n ? n + 1 : n;
}

// Distance of a racer from a point (millimetres) in steps of 512 mm.
int64_t racer_distance(const Racer& r, int64_t cx, int64_t cz) {
  const ElementState* s = record_of(int32_t(r.element));
  if (!s) return 0;
  const int64_t a = (cx - (s->position[0] >> 9)) >> 9;
  const int64_t b = (cz - (s->position[2] >> 9)) >> 9;
  return nearest_sqrt(a * a + b * b);
}

}  // namespace

const RaceTables& race_tables() { return g_race; }

void race_init() {
  checkpoints_clear();
  for (Racer& r : g_race.racers) r = Racer{};
  g_race.racer_count = 0;
}

int32_t checkpoint_passed(int32_t e, int32_t n) {
  const ElementState* s = record_of(e);
  if (!s || n < 0 || n >= kCheckpoints) return 0;
  const Checkpoint& c = g_race.checkpoints[n];
  const int32_t y = s->position[1] >> 9;
  if (y > c.top || y < c.bottom) return 0;
  // Gate ends and element in position units; 64 bits keep long gates and far
  // elements from wrapping.
  int64_t p1x = int64_t(c.x1) * 512, p1z = int64_t(c.z1) * 512;
  int64_t dx = (int64_t(c.x2) - c.x1) * 512, dz = (int64_t(c.z2) - c.z1) * 512;
  const int64_t ex = s->position[0], ez = s->position[2];
  const int64_t r = int64_t(s->radius) * 512;
  if (dx == 0 && dz == 0) return 0;
  if (dx == 0) {
    if (dz < 0) {
      p1z += dz;
      dz = -dz;
    }
    const int64_t along = ez - p1z;
    return along >= 0 && along <= dz && std::llabs(ex - p1x) <= r ? -1 : 0;
  }
  if (dz == 0) {
    if (dx < 0) {
      p1x += dx;
      dx = -dx;
    }
    const int64_t along = ex - p1x;
    return along >= 0 && along <= dx && std::llabs(ez - p1z) <= r ? -1 : 0;
  }
  // A slanted gate: turn the gate and the element about the gate's first end
  // so that the gate lies along +x.
  int64_t gx = dx / 512, gz = dz / 512;
  // The arc tangent forms gz x 1024 in 32 bits; halving both sides keeps the
  // direction of gates longer than 2 km.
  int64_t ax = gx, az = gz;
  while (std::llabs(az) >= (1 << 21) || std::llabs(ax) >= (1 << 21)) {
    ax /= 2;
    az /= 2;
  }
  const int32_t theta = atan2(int32_t(az), int32_t(ax));
  const int32_t angle = angle_normalise(-theta);
  const motion::MotionPair gate = motion::turn_vector(angle, int32_t(gx), int32_t(gz));
  const motion::MotionPair rel = motion::turn_vector(angle, int32_t((ex - p1x) >> 9), int32_t((ez - p1z) >> 9));
  const int64_t length = int64_t(gate.a) * 512;
  const int64_t along = int64_t(rel.a) * 512, across = int64_t(rel.b) * 512;
  return along >= 0 && along <= length && std::llabs(across) <= r ? -1 : 0;
}

void race_update() {
  for (int i = 0; i < g_race.racer_count; ++i) {
    Racer& r = g_race.racers[i];
    if (!checkpoint_passed(int32_t(r.element), r.next_checkpoint)) continue;
    r.next_checkpoint += 1;
    if (r.next_checkpoint >= g_race.checkpoint_count) {
      r.next_checkpoint = 0;
      r.lap = wrapping_add(r.lap, 1);
    }
  }
}

namespace routines {

int32_t race_on(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  if (!record_of(e) || g_race.racer_count >= kRacersMax || racer_of(e)) return 0;
  g_race.racers[g_race.racer_count++] = Racer{uint32_t(e), 0, 0, 0};
  return 0;
}

int32_t race_off(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  Racer* r = racer_of(e);
  if (!r) return 0;
  Racer& last = g_race.racers[g_race.racer_count - 1];
  *r = last;
  last = Racer{};
  g_race.racer_count -= 1;
  return 0;
}

int32_t race_lap(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const Racer* r = racer_of(e);
  if (!r) return -1;
  return r->next_checkpoint == 0 ? wrapping_add(r->lap, -1) : r->lap;
}

int32_t race_lap_set(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  if (Racer* r = racer_of(e)) r->lap = n;
  return 0;
}

int32_t race_next_checkpoint(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const Racer* r = racer_of(e);
  return r ? r->next_checkpoint : -1;
}

int32_t race_next_checkpoint_set(int32_t e, int32_t n, int32_t, int32_t, int32_t) {
  if (Racer* r = racer_of(e)) r->next_checkpoint = n;
  return 0;
}

int32_t race_position(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const Racer* me = racer_of(e);
  if (!me) return -1;
  // The centre of the checkpoint e heads for; a number outside the table
  // (set by a brain) reads as an unused gate at the origin.
  int64_t cx = 0, cz = 0;
  if (me->next_checkpoint >= 0 && me->next_checkpoint < kCheckpoints) {
    const Checkpoint& c = g_race.checkpoints[me->next_checkpoint];
    cx = (int64_t(c.x1) + c.x2) >> 1;
    cz = (int64_t(c.z1) + c.z2) >> 1;
  }
  const int64_t mine = racer_distance(*me, cx, cz);
  int32_t place = 1;
  for (int i = 0; i < g_race.racer_count; ++i) {
    const Racer& r = g_race.racers[i];
    if (&r == me) continue;
    const bool ahead = r.lap > me->lap ||
                       (r.lap == me->lap && (r.next_checkpoint > me->next_checkpoint ||
                                             (r.next_checkpoint == me->next_checkpoint &&
                                              racer_distance(r, cx, cz) < mine)));
    if (ahead) ++place;
  }
  return place;
}

int32_t checkpoint(int32_t e, int32_t n, int32_t, int32_t, int32_t) { return checkpoint_passed(e, n); }

int32_t checkpoint_add(int32_t x1, int32_t z1, int32_t x2, int32_t z2, int32_t) {
  if (g_race.checkpoint_count >= kCheckpoints) return 0;
  // Top and bottom stay as the entry holds them.
  Checkpoint& c = g_race.checkpoints[g_race.checkpoint_count++];
  c.x1 = x1 >> 9;
  c.z1 = z1 >> 9;
  c.x2 = x2 >> 9;
  c.z2 = z2 >> 9;
  return 0;
}

int32_t checkpoint_height_set(int32_t top, int32_t bottom, int32_t, int32_t, int32_t) {
  if (g_race.checkpoint_count <= 0) return 0;
  Checkpoint& c = g_race.checkpoints[g_race.checkpoint_count - 1];
  c.top = top >> 9;
  c.bottom = bottom >> 9;
  return 0;
}

int32_t checkpoint_reset(int32_t, int32_t, int32_t, int32_t, int32_t) {
  checkpoints_clear();
  return 0;
}

}  // namespace routines
