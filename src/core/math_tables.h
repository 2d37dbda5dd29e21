// Fixed-point arithmetic over the engine's math tables: angles in 1/512
// degree (a full turn is 184,320), sines from sinusbig.bin (factor 1/32,768)
// and sinus.bin (factor 1/128), arc tangents from atan.bin, square roots from
// a 256-byte table, random numbers from random.bin mixed with the pump counter.
#pragma once
#include <array>
#include <cstdint>

constexpr int32_t kFullTurn = 184320;
constexpr int32_t kHalfTurn = kFullTurn / 2;  // 92,160
constexpr int kSinusBigEntries = 3600;
constexpr int kAtanEntries = 720;
constexpr int kSinusRows = 450;
constexpr int kRandomBytes = 2000;

// Reads the four table files from the data folder into their areas. A
// missing file leaves its area zero.
void math_tables_load();

int32_t angle_normalise(int32_t a);

struct SinCos {
  int32_t sin;  // entry value: factor 1/32,768 (big) or 1/128 (small)
  int32_t cos;
};
SinCos sin_cos_big(int32_t a);
SinCos sin_cos_small(int32_t a);
// value x entry >> 15 with a 64-bit product (sinusbig factors).
inline int32_t mul_big(int32_t value, int32_t entry) {
  return static_cast<int32_t>((static_cast<int64_t>(value) * entry) >> 15);
}

int32_t atan2(int32_t y, int32_t x);
uint32_t isqrt(uint32_t x);
extern const std::array<uint8_t, 256> isqrt_table;

// The random generator's state: the cursor into random.bin and the pump
// counter (counted by every message pump) it mixes in.
struct RandomState {
  uint32_t cursor = 0;
  uint32_t pump_counter = 0;
};
extern RandomState random_state;
int32_t random(int32_t min, int32_t max);
double random_fraction();

int32_t clamp(int32_t v, int32_t lo, int32_t hi);
int32_t wrap(int32_t v, int32_t min, int32_t max);

// Table accessors for the instruction routines.
const int32_t* sinusbig_table();
const int32_t* atan_table();
const int8_t* sinus_table();
const uint8_t* random_table();

// ---- Fixed-point turns of vectors ------------------------------------------
// Shared by the motion instructions and the sound listener.
namespace motion {

struct MotionPair {
  int32_t a, b;
};
struct MotionVector {
  int32_t x, y, z;
};

// Turns the pair (a, b) by an angle with the 1/8-degree steps of sinusbig.bin:
// a' = c a - s b, b' = s a + c b, each product 64-bit and shifted right by 15.
// Step 0 (angles below 64 units after normalising) leaves the pair unchanged.
MotionPair turn_vector(int32_t angle, int32_t a, int32_t b);

// Turns a vector by a rotation (x, y, z angles): about x on (y, z), then about
// z on (x, y), then about y on (x, z), the order the scene uses.
MotionVector rotate_to_world(const int32_t rotation[3], MotionVector v);
// The inverse: negated angles about y, then z, then x.
MotionVector rotate_to_local(const int32_t rotation[3], MotionVector v);

}  // namespace motion
