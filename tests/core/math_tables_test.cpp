// Math tables: the kit's table files and the fixed-point helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "core/arena.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "support/test_support.h"

namespace {
// The data folder and the tables are process-wide state, so a test that reads kit values calls
// this first and doesn't depend on what an earlier test loaded.
void load_kit_tables() {
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  math_tables_load();
}
}  // namespace

TEST(MathTableFiles, LayoutsAndSizes) {
  const std::string data = test_support::kit_folder() + "data/";
  EXPECT_EQ(test_support::read_file(data + "sinus.bin").size(), 115200u);
  EXPECT_EQ(test_support::read_file(data + "sinusbig.bin").size(), 14400u);
  EXPECT_EQ(test_support::read_file(data + "atan.bin").size(), 2880u);
  EXPECT_EQ(test_support::read_file(data + "random.bin").size(), 2000u);
  load_kit_tables();
  const int32_t* big = sinusbig_table();
  EXPECT_EQ(big[0], 0);
  // The table has 8 entries per degree, so 90 degrees is entry 720. A full turn is 2880 entries,
  // and the 3600 that 14400 bytes hold leave room for one more quarter, so a cosine can be read
  // 720 entries further on without wrapping.
  EXPECT_EQ(big[720], 32768);  // sin 90
  EXPECT_EQ(big[2880], 0);     // the repeated quarter
  EXPECT_EQ(big[2880 + 719], big[719]);
  for (int i = 0; i < 3600; i += 97) EXPECT_NEAR(big[i], 32768 * std::sin(i / 8.0 * M_PI / 180), 0.51) << i;
  const int32_t* at = atan_table();
  EXPECT_EQ(at[0], 0);
  EXPECT_EQ(at[360], 1024);  // tan 45
  for (int i = 1; i < 720; ++i) ASSERT_GT(at[i], at[i - 1]) << i;
  for (int d = 0; d < 360; d += 7) {
    // Angles count 512 units to the degree, 184320 to the turn.
    const SinCos sc = sin_cos_small(d * 512);
    // The expected value is capped as well: at 91 degrees 128 x sin is 127.98, which would round
    // to 128, but the table stops at 127.
    EXPECT_NEAR(sc.sin, std::clamp(128 * std::sin(d * M_PI / 180), -127.0, 127.0), 0.51) << d;
    EXPECT_NEAR(sc.cos, std::clamp(128 * std::cos(d * M_PI / 180), -127.0, 127.0), 0.51) << d;
  }
  const SinCos b = sin_cos_big(-46080);  // -90 degrees
  EXPECT_EQ(b.sin, -32768);
  EXPECT_EQ(b.cos, 0);
}

TEST(MathTables, MissingTableLeavesItsAreaZero) {
  area_clear(Area::atan);
  text_assign(file_state.data_folder, test_support::temp_folder());
  math_tables_load();
  for (int i = 0; i < 720; ++i) ASSERT_EQ(atan_table()[i], 0);
  // Puts the real tables and data folder back, since both outlive this test.
  load_kit_tables();
  EXPECT_EQ(atan_table()[360], 1024);
}

TEST(MathHelpers, AngleNormaliseClampWrap) {
  // INT32_MIN lies 28672 above -11651 full turns (-2147512320), hence the last result.
  const struct {
    int32_t a, want;
  } norm[] = {{184320, 0}, {-1, 184319}, {0, 0}, {184319, 184319}, {-184320 * 3 - 5, 184315}, {INT32_MIN, 28672}};
  for (const auto& c : norm) EXPECT_EQ(angle_normalise(c.a), c.want) << c.a;
  EXPECT_EQ(clamp(9, 0, 9), 9);
  EXPECT_EQ(clamp(-1, 0, 9), 0);
  EXPECT_EQ(clamp(5, 0, 9), 5);
  // Both bounds belong to the range, so 0..9 has a span of 10 and -10 lands on 0. Reversed bounds
  // give the upper one, and the full 32-bit range has a span that no longer fits in 32 bits.
  const struct {
    int32_t v, lo, hi, want;
  } wr[] = {{10, 0, 9, 0}, {-1, 0, 9, 9}, {-10, 0, 9, 0}, {5, 5, 5, 5}, {3, 9, 2, 2}, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX}};
  for (const auto& c : wr) EXPECT_EQ(wrap(c.v, c.lo, c.hi), c.want) << c.v << " " << c.lo << " " << c.hi;
}

TEST(MathHelpers, Atan2) {
  load_kit_tables();
  // The first argument is y. 45 degrees is 45 x 512 = 23040, and the tolerance of 64 units is an
  // eighth of a degree.
  EXPECT_NEAR(atan2(1, 1), 23040, 64);
  EXPECT_EQ(atan2(0, -5), 92160);
  EXPECT_EQ(atan2(5, 0), 46080);
  EXPECT_EQ(atan2(-5, 0), 2160 * 64);  // 270 degrees
  EXPECT_EQ(atan2(0, 5), 0);
  EXPECT_NEAR(atan2(-100, -100), 225 * 512, 64);
  EXPECT_NEAR(atan2(-100, 100), 315 * 512, 64);
  EXPECT_NEAR(atan2(100, -100), 135 * 512, 64);
  EXPECT_EQ(atan2(1, INT32_MIN), 92160);  // no trap on extreme values
}

TEST(MathHelpers, Isqrt) {
  // Large inputs give an approximation: the true root of 0xFFFFFFFF is 65535, while the result is
  // 255 x 256 = 65280.
  const struct {
    uint32_t x, want;
  } cases[] = {{65536, 256}, {0, 0}, {0xFFFFFFFFu, 65280}, {1, 1}, {4, 2}, {100, 10}, {1u << 30, 32768}};
  for (const auto& c : cases) EXPECT_EQ(isqrt(c.x), c.want) << c.x;
  EXPECT_EQ(isqrt_table[255], 255);
  EXPECT_EQ(isqrt_table[2], 23);  // 16 x 1.414 = 22.6
}

TEST(MathHelpers, RandomStaysInRangeAndWalksTheTable) {
  load_kit_tables();
  EXPECT_EQ(random(5, 5), 5);
  EXPECT_EQ(random(7, 3), 7);
  random_state.cursor = 0;
  random_state.pump_counter = 0;
  // 5000 draws take the cursor round its 1997 positions more than twice, so the wrap is covered
  // too.
  for (int i = 0; i < 5000; ++i) {
    const int32_t v = random(0, 9);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 9);
    ASSERT_GE(random_state.cursor, 1u);
    ASSERT_LE(random_state.cursor, 1997u);
  }
  // The cursor visits bytes 1..1997: after 1997 draws from 0 it is back at 1997, then 1.
  random_state.cursor = 0;
  for (int i = 0; i < 1997; ++i) random(0, 100);
  EXPECT_EQ(random_state.cursor, 1997u);
  random(0, 100);
  EXPECT_EQ(random_state.cursor, 1u);
  // The word at byte 1997 reads a zero fourth byte.
  random_state.cursor = 1996;
  random_state.pump_counter = 0;
  const uint8_t* t = random_table();
  // The cursor moves before the read, so from 1996 the draw uses bytes 1997 to 1999. The word is
  // then halved, which keeps it non-negative as an int32_t.
  const uint32_t w = t[1997] | t[1998] << 8 | uint32_t(t[1999]) << 16;
  EXPECT_EQ(random(0, INT32_MAX - 1), int32_t(wrap(int32_t(w >> 1), 0, INT32_MAX - 1)));
  const double f = random_fraction();
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 0.5);
}
