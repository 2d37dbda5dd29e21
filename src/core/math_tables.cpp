// Math tables and fixed-point helpers. Depends on the arena and files.
#include "core/math_tables.h"

#include <array>

#include "core/arena.h"
#include "core/files.h"

// Answers sine, arc tangent, square root and random requests from tables. math_tables_load has to
// run first, since the accessors merely point into arena areas that it fills from files; the
// square root table alone is built at compile time. Angles pass through angle_normalise before
// they become table indexes, and the motion functions chain turn_vector to rotate a vector axis by
// axis. Draws share random_state, whose cursor moves on with them.
RandomState random_state{};

namespace {
// min(255, round(16 x sqrt(i))) in integers: the largest r with
// (r - 0.5)^2 <= 256 i, that is (2r - 1)^2 <= 1024 i.
constexpr std::array<uint8_t, 256> make_isqrt_table() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    while ((2 * r + 1) * (2 * r + 1) <= 1024 * i) ++r;
    t[size_t(i)] = static_cast<uint8_t>(r > 255 ? 255 : r);
  }
  return t;
}
}  // namespace

constinit const std::array<uint8_t, 256> isqrt_table = make_isqrt_table();

const int32_t* sinusbig_table() { return reinterpret_cast<const int32_t*>(area_base(Area::sinusbig)); }
const int32_t* atan_table() { return reinterpret_cast<const int32_t*>(area_base(Area::atan)); }
const int8_t* sinus_table() { return reinterpret_cast<const int8_t*>(area_base(Area::sinus)); }
const uint8_t* random_table() { return area_base(Area::random); }

void math_tables_load() {
  struct {
    const char* name;
    Area area;
    uint32_t size;
  } files[] = {{"sinus.bin", Area::sinus, 115200},
               {"sinusbig.bin", Area::sinusbig, 14400},
               {"atan.bin", Area::atan, 2880},
               {"random.bin", Area::random, 2000}};
  TextValue* path = text_take();
  for (auto& f : files) {
    text_copy(*path, file_state.data_folder);
    TextValue name = make_text(f.name);
    text_append(*path, name);
    read_block(*path, 0, f.size, area_base(f.area));
  }
  text_release(path);
  random_state.cursor = 0;
}

int32_t angle_normalise(int32_t a) {
  if (a >= 0 && a < kFullTurn) return a;
  // % keeps the sign of the dividend: -64 stays -64 and the correction makes it 184256.
  int32_t r = a % kFullTurn;
  if (r < 0) r += kFullTurn;
  return r;
}

SinCos sin_cos_big(int32_t a) {
  // Index 0 to 2879 in 1/8-degree steps. The cosine is the sine 720 steps (90 degrees) on, at most
  // entry 3599, so no second wrap is needed.
  const int32_t i = angle_normalise(a) >> 6;
  const int32_t* t = sinusbig_table();
  return {t[i], t[i + 720]};
}

SinCos sin_cos_small(int32_t a) {
  // Whole degrees, 0 to 359, pick a row of 256 bytes; the cosine row is 90 further, at most 449,
  // the last one.
  const int32_t d = angle_normalise(a) >> 9;
  const int8_t* t = sinus_table();
  return {t[256 * d + 1], t[256 * (d + 90) + 255]};
}

int32_t atan2(int32_t y, int32_t x) {
  // y x 1024 is formed in 32 bits: callers keep |y| below 2^21.
  const int32_t y1024 = static_cast<int32_t>(static_cast<uint32_t>(y) * 1024u);
  int32_t a;
  int64_t r = 0;
  if (x != 0) {
    r = static_cast<int64_t>(y1024) / x;  // 64-bit: INT_MIN / -1 cannot trap
    if (r < 0) r = -r;
  }
  // A ratio of 500 or more (500 x 1024 = 512000) counts as 90 degrees, as does x = 0, so atan2(0,
  // 0) gives 46080.
  if (x == 0 || r >= 512000) {
    a = 720;
  } else {
    const int32_t* t = atan_table();
    int32_t low = 0, high = 719;
    // Needs ascending entries. Without an exact match the search ends on the lower neighbour, so
    // the angle rounds down to a 1/8-degree step.
    for (;;) {
      const int32_t mid = (low + high) / 2;
      if (mid == low) {
        a = mid;
        break;
      }
      if (r > t[mid]) low = mid;
      else if (r < t[mid]) high = mid;
      else {
        a = mid;
        break;
      }
    }
  }
  // Mirrors the first-quadrant angle by the signs. With y negative and a = 0 the result is 2880 x
  // 64, a full turn rather than 0.
  if (x < 0 && y < 0) a += 1440;
  else if (y < 0) a = 2880 - a;
  else if (x < 0) a = 1440 - a;
  return a * 64;
}

// For x above 0, an even shift brings the index into 64 to 255; the entry is then scaled by half
// that shift, less the table's factor 16. For x = 10000 the index is 156, the entry 200 and the
// result 100.
uint32_t isqrt(uint32_t x) {
  const uint8_t* t = isqrt_table.data();
  if (x >= (1u << 30)) return uint32_t(t[x >> 24]) << 8;
  if (x >= (1u << 28)) return uint32_t(t[x >> 22]) << 7;
  if (x >= (1u << 26)) return uint32_t(t[x >> 20]) << 6;
  if (x >= (1u << 24)) return uint32_t(t[x >> 18]) << 5;
  if (x >= (1u << 22)) return uint32_t(t[x >> 16]) << 4;
  if (x >= (1u << 20)) return uint32_t(t[x >> 14]) << 3;
  if (x >= (1u << 18)) return uint32_t(t[x >> 12]) << 2;
  if (x >= (1u << 16)) return uint32_t(t[x >> 10]) << 1;
  if (x >= (1u << 14)) return t[x >> 8];
  if (x >= (1u << 12)) return t[x >> 6] >> 1;
  if (x >= (1u << 10)) return t[x >> 4] >> 2;
  if (x >= (1u << 8)) return t[x >> 2] >> 3;
  if (x >= (1u << 6)) return t[x] >> 4;
  if (x >= (1u << 4)) return t[x << 2] >> 5;
  if (x >= (1u << 2)) return t[x << 4] >> 6;
  return t[x << 6] >> 7;
}

int32_t random(int32_t min, int32_t max) {
  if (min >= max) return min;
  ++random_state.cursor;
  // A draw reads four bytes from the cursor on, so 1997 is the last start and reaches byte 2000.
  if (random_state.cursor > 1997) random_state.cursor = 1;
  const uint8_t* t = random_table();  // byte 2000 of the area is always zero
  const uint32_t w = uint32_t(t[random_state.cursor]) | uint32_t(t[random_state.cursor + 1]) << 8 |
                     uint32_t(t[random_state.cursor + 2]) << 16 | uint32_t(t[random_state.cursor + 3]) << 24;
  const uint32_t c = random_state.pump_counter;
  // Halving clears the top bit, so the signed value given to wrap is not negative.
  const uint32_t v = (c + c * 65536u + w) >> 1;
  return wrap(static_cast<int32_t>(v), min, max);
}

double random_fraction() { return random(0, 32767) * (1.0 / 65536.0); }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v >= hi) return hi;
  return v;
}

// Both bounds are included: wrap(7, 1, 6) gives 1 and wrap(0, 1, 6) gives 6.
int32_t wrap(int32_t v, int32_t min, int32_t max) {
  if (min >= max) return max;
  const int64_t span = int64_t(max) - min + 1;
  int64_t r = (int64_t(v) - min) % span;
  if (r < 0) r += span;
  return static_cast<int32_t>(min + r);
}

namespace motion {

MotionPair turn_vector(int32_t angle, int32_t a, int32_t b) {
  const int32_t i = angle_normalise(angle) >> 6;
  if (i == 0) return {a, b};
  const int32_t* table = sinusbig_table();
  const int32_t s = table[i], c = table[i + 720];
  // The sums are formed unsigned, so an overflow wraps instead of being undefined.
  return {int32_t(uint32_t(mul_big(a, c)) - uint32_t(mul_big(b, s))), int32_t(uint32_t(mul_big(a, s)) + uint32_t(mul_big(b, c)))};
}

MotionVector rotate_to_world(const int32_t rotation[3], MotionVector v) {
  const MotionPair yz = turn_vector(rotation[0], v.y, v.z);
  v.y = yz.a, v.z = yz.b;
  const MotionPair xy = turn_vector(rotation[2], v.x, v.y);
  v.x = xy.a, v.y = xy.b;
  const MotionPair xz = turn_vector(rotation[1], v.x, v.z);
  v.x = xz.a, v.z = xz.b;
  return v;
}

// Each angle is negated after normalising, so that even the most negative
// stored word turns back exactly by what rotate_to_world turned.
MotionVector rotate_to_local(const int32_t rotation[3], MotionVector v) {
  const MotionPair xz = turn_vector(-angle_normalise(rotation[1]), v.x, v.z);
  v.x = xz.a, v.z = xz.b;
  const MotionPair xy = turn_vector(-angle_normalise(rotation[2]), v.x, v.y);
  v.x = xy.a, v.y = xy.b;
  const MotionPair yz = turn_vector(-angle_normalise(rotation[0]), v.y, v.z);
  v.y = yz.a, v.z = yz.b;
  return v;
}

}  // namespace motion
