// The integer length of coordinate differences against the double-precision
// formula it replaced, kept here as the reference: every combination of the
// edge values, lengths placed just beside the rounding halves where the
// double steps and the exact value part, and random differences of positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <random>
#include <vector>

#include "simulation/motion.h"

namespace {

using Wide = unsigned __int128;

// The formula lengths had before: doubles of the differences / 512, the
// square root, rounded half away from zero.
int32_t reference_length(int64_t dx, int64_t dy, int64_t dz) {
  const double x = double(dx) / 512.0, y = double(dy) / 512.0, z = double(dz) / 512.0;
  return int32_t(std::lround(std::sqrt(x * x + y * y + z * z)));
}

// The exactly rounded length, to tell where the formula's roundings decided.
uint64_t floor_sqrt(Wide s) {
  uint64_t q = uint64_t(std::sqrt(double(s)));
  while (Wide(q) * q > s) --q;
  while (Wide(q + 1) * (q + 1) <= s) ++q;
  return q;
}

int64_t exact_length(int64_t dx, int64_t dy, int64_t dz) {
  Wide s = 0;
  for (int64_t d : {dx, dy, dz}) {
    const uint64_t a = uint64_t(d < 0 ? -d : d);
    s += Wide(a) * a;
  }
  return int64_t((floor_sqrt(s) + 256) >> 9);
}

constexpr int64_t kLargest = (int64_t(1) << 32) - 1;  // the largest difference of two words

TEST(MotionLength, EveryCombinationOfTheEdgeValues) {
  // Zero, the first rounding halves, the end of the exact double range
  // (2^25 per axis, 2^26 for the length) and the largest differences.
  const int64_t magnitudes[] = {0,           1,           255,         256,         257,         511,
                                512,         767,         768,         769,         (1 << 25) - 1, 1 << 25,
                                (1 << 25) + 1, (1 << 26) - 256, (1 << 26) + 256, INT32_MAX,  int64_t(INT32_MAX) + 1,
                                kLargest - 256, kLargest};
  std::vector<int64_t> values;
  for (int64_t m : magnitudes) {
    values.push_back(m);
    if (m != 0) values.push_back(-m);
  }
  int mismatches = 0;
  for (int64_t x : values)
    for (int64_t y : values)
      for (int64_t z : values) {
        const int32_t want = reference_length(x, y, z), got = motion::length_512(x, y, z);
        if (got != want && ++mismatches <= 10) ADD_FAILURE() << x << ", " << y << ", " << z << ": " << got << " != " << want;
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(MotionLength, BesideTheRoundingHalvesOfLongLengths) {
  // Differences whose squares add up to within 2^12 of (512 k + 256)^2 for
  // lengths near the largest: dx with all its bits, dy filling most of the
  // rest and dz the remainder. There the five double roundings decide the
  // half, against the exact value more often than not, and the integer
  // length must follow them.
  std::mt19937_64 rng(34);
  int mismatches = 0, decided_by_doubles = 0, found = 0;
  for (int tries = 0; found < 3000 && tries < 20000000; ++tries) {
    const int64_t k = int64_t(rng() % 6000000) + (int64_t(1) << 22);
    const int64_t m = 512 * k + 256;
    const int64_t dx = std::min<int64_t>(m / 2 + int64_t(rng() % uint64_t(m / 2)), kLargest);
    const Wide rest = Wide(m) * m - Wide(dx) * dx;
    const uint64_t dy = floor_sqrt(rest);
    if (dy > uint64_t(kLargest)) continue;
    const Wide left = rest - Wide(dy) * dy;
    if (left >= (Wide(1) << 22)) continue;
    ++found;
    int64_t d[3] = {dx, int64_t(dy), int64_t(floor_sqrt(left) + rng() % 2)};
    std::shuffle(d, d + 3, rng);
    for (int64_t& v : d)
      if (rng() & 1) v = -v;
    const int32_t want = reference_length(d[0], d[1], d[2]), got = motion::length_512(d[0], d[1], d[2]);
    if (want != exact_length(d[0], d[1], d[2])) ++decided_by_doubles;
    if (got != want && ++mismatches <= 10)
      ADD_FAILURE() << d[0] << ", " << d[1] << ", " << d[2] << ": " << got << " != " << want;
  }
  EXPECT_EQ(found, 3000);
  EXPECT_EQ(mismatches, 0);
  // The cases reached the lengths that only the double steps decide.
  EXPECT_GT(decided_by_doubles, 100);
}

TEST(MotionLength, RandomDifferencesOfPositions) {
  // Positions anywhere in the 32-bit range, and within a few hundred metres
  // of each other, where game elements are.
  std::mt19937_64 rng(35);
  int mismatches = 0;
  for (int round = 0; round < 1000000; ++round) {
    int64_t d[3];
    for (int64_t& v : d) {
      const int32_t a = int32_t(uint32_t(rng()));
      const int32_t b = round % 2 ? int32_t(uint32_t(rng())) : int32_t(int64_t(a) + int64_t(rng() % (1u << 28)) - (1 << 27));
      v = int64_t(b) - int64_t(a);
    }
    if (round % 3 == 0) d[1] = 0;  // the horizontal distance's form
    const int32_t want = reference_length(d[0], d[1], d[2]), got = motion::length_512(d[0], d[1], d[2]);
    if (got != want && ++mismatches <= 10)
      ADD_FAILURE() << d[0] << ", " << d[1] << ", " << d[2] << ": " << got << " != " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
