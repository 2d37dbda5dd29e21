// The arithmetic and number instructions.
#include <gtest/gtest.h>

#include <cmath>

#include "brain/brain.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace {

// The folder is assigned before the load because math_tables_load takes no path of its own. Tests
// that need the tables call this themselves, so each can run alone.
void load_tables() {
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  math_tables_load();
}

// One call and its result. A Routine takes five integers whether it uses them or not, so rows fill
// the rest with 0; `what` labels the row when it fails.
struct Case {
  Routine routine;
  int32_t a, b, c, d, e;
  int32_t want;
  const char* what;
};

// Edge cases come first here: zero divisors, results that wrap in 32 bits, and bounds that are
// equal or reversed. True is -1, as the inclusive `between` row shows.
TEST(ArithmeticRoutines, IntegerResults) {
  using namespace routines;
  // Interpolate takes x, x1, x2, y1, y2: 100 + 5 * 100 / 10 = 150, and outside the range 200 +
  // (-5) * (-100) / 10 = 250. In factor_512, -1 * 1 / 512 must truncate to 0, where a plain right
  // shift would leave -1.
  const Case cases[] = {
      {divide, 7, 0, 0, 0, 0, INT32_MAX, "divide by zero"},
      {divide, -7, 2, 0, 0, 0, -3, "divide truncates towards zero"},
      {divide, INT32_MIN, -1, 0, 0, 0, INT32_MIN, "divide wraps"},
      {divide, INT32_MIN, 1, 0, 0, 0, INT32_MIN, "divide by one"},
      {factor_512, -1, 1, 0, 0, 0, 0, "factor_512 -1 becomes 0"},
      {factor_512, 1024, 512, 0, 0, 0, 1024, "factor_512"},
      {factor_512, -1024, 512, 0, 0, 0, -1024, "factor_512 negative"},
      {factor_512, 65536, 65536, 0, 0, 0, 0, "factor_512 keeps the low 32 bits"},
      {between, 5, 5, 5, 0, 0, -1, "between inclusive"},
      {between, 4, 5, 6, 0, 0, 0, "between below"},
      {between, 7, 5, 6, 0, 0, 0, "between above"},
      {limit, 10, 0, 10, 0, 0, 10, "limit at hi"},
      {limit, -1, 0, 10, 0, 0, 0, "limit below"},
      {limit, 11, 0, 10, 0, 0, 10, "limit above"},
      {limit, 5, 0, 10, 0, 0, 5, "limit inside"},
      {interpolate, 5, 0, 10, 100, 200, 150, "interpolate"},
      {interpolate, 5, 3, 3, 100, 200, 0, "interpolate with x1 = x2"},
      {interpolate, INT32_MAX, 0, INT32_MAX, 0, INT32_MAX, INT32_MAX, "interpolate with a 64-bit product"},
      {interpolate, -5, 0, 10, 200, 100, 250, "interpolate outside"},
      {abs, -5, 0, 0, 0, 0, 5, "abs"},
      {abs, INT32_MIN, 0, 0, 0, 0, INT32_MIN, "abs of the most negative integer"},
      {multiply, 65536, 65536, 0, 0, 0, 0, "multiply low bits"},
      {multiply, -3, 7, 0, 0, 0, -21, "multiply"},
      {sum, INT32_MAX, 1, 0, 0, 0, INT32_MIN, "sum wraps"},
      {subtract, INT32_MIN, 1, 0, 0, 0, INT32_MAX, "subtract wraps"},
      {wrap, 10, 0, 9, 0, 0, 0, "wrap over"},
      {wrap, -1, 0, 9, 0, 0, 9, "wrap under"},
      {wrap, 5, 9, 0, 0, 0, 0, "wrap with min above max"},
      {random, 5, 5, 0, 0, 0, 5, "random of one value"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.routine(c.a, c.b, c.c, c.d, c.e), c.want) << c.what;
}

// Both orders of the bounds must give 0 to 9 with the ends included. Only the range is checked
// over the 200 draws, not how the values spread.
TEST(ArithmeticRoutines, RandomTakesTheSmallerBoundFirst) {
  load_tables();
  for (int k = 0; k < 200; ++k) {
    const int32_t up = routines::random(0, 9, 0, 0, 0), down = routines::random(9, 0, 0, 0, 0);
    EXPECT_TRUE(up >= 0 && up <= 9) << up;
    EXPECT_TRUE(down >= 0 && down <= 9) << down;
  }
}

// Angles count 512 units to the degree, so 46080 is 90 degrees and 184320 a full turn. Results are
// scaled by 512 too: sin 30 is 0.5 * 512 = 256. The square root takes a plain integer and scales
// only its result, so 4 gives 2 * 512 = 1024.
TEST(ArithmeticRoutines, TrigonometryInFiveHundredTwelfths) {
  using namespace routines;
  const Case cases[] = {
      {sin_512, 46080, 0, 0, 0, 0, 512, "sin 90"},
      {sin_512, -46080, 0, 0, 0, 0, -512, "sin -90 (normalised)"},
      {sin_512, 15360, 0, 0, 0, 0, 256, "sin 30"},
      {cos_512, 0, 0, 0, 0, 0, 512, "cos 0"},
      {cos_512, 92160, 0, 0, 0, 0, -512, "cos 180"},
      {cos_512, 184320 + 30720, 0, 0, 0, 0, 256, "cos 60 plus a turn"},
      {tan_512, 23040, 0, 0, 0, 0, 512, "tan 45"},
      {tan_512, 0, 0, 0, 0, 0, 0, "tan 0"},
      {atan_512, 512, 0, 0, 0, 0, 23040, "atan of 1"},
      {atan_512, -512, 0, 0, 0, 0, -23040, "atan of -1"},
      {atan_512, 0, 0, 0, 0, 0, 0, "atan of 0"},
      {atan_512, INT32_MAX, 0, 0, 0, 0, 46079, "atan towards 90 degrees (29,335 units per radian)"},
      {sqrt_512, 4, 0, 0, 0, 0, 1024, "sqrt 4"},
      {sqrt_512, 2, 0, 0, 0, 0, 724, "sqrt 2 rounded"},
      {sqrt_512, -1, 0, 0, 0, 0, 0, "sqrt of a negative number"},
      {sqrt_512, INT32_MAX, 0, 0, 0, 0, 23726566, "sqrt of the largest integer"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.routine(c.a, c.b, c.c, c.d, c.e), c.want) << c.what;
  // At a quarter and three quarters of a turn the largest integer with the
  // sign of the sine; next to them the tangent is large but a 32-bit value.
  EXPECT_EQ(tan_512(46080, 0, 0, 0, 0), INT32_MAX);
  // 46080 - 184320 is -270 degrees, the same direction as 90, so the sine is +1 and the limit
  // positive. At 138240, or 270 degrees, the sine is -1 and the limit negative.
  EXPECT_EQ(tan_512(46080 - 184320, 0, 0, 0, 0), INT32_MAX);
  EXPECT_EQ(tan_512(138240, 0, 0, 0, 0), INT32_MIN);
  // One unit from the pole the result still fits: 46079 gives about 48 million. The expected value
  // uses 29335 units per radian, the rounded constant that also makes the largest arc tangent
  // 46079 instead of 46080.
  for (int32_t a : {46079, 46081, 138239, 138241}) {
    const int32_t t = tan_512(a, 0, 0, 0, 0);
    EXPECT_EQ(t, int32_t(std::lround(std::tan(a / 29335.0) * 512))) << a;
  }
}

TEST(ArithmeticRoutines, AngleFromTheArcTangentTable) {
  load_tables();
  using namespace routines;
  // A table step is 64 units, an eighth of a degree, and step 720 is 90 degrees. For (1, 2) the
  // ratio 1024 is step 360, giving (360 - 720) * 64 = -23040. Results are not folded into half a
  // turn either way: (1, -2) gives 115200, which is 225 degrees.
  const Case cases[] = {
      {angle, 0, 1, 0, 0, 0, 0, "(0, 1)"},
      {angle, 1, 0, 0, 0, 0, -46080, "(1, 0)"},
      {angle, 0, -1, 0, 0, 0, 92160, "(0, -1)"},
      {angle, -1, 0, 0, 0, 0, 46080, "(-1, 0)"},
      {angle, 0, 0, 0, 0, 0, 0, "(0, 0)"},
      {angle, -1, -4194304, 0, 0, 0, 92160, "a ratio past the table, both negative"},
      {angle, 1, 2, 0, 0, 0, -23040, "tangent ratio 1024"},
      {angle, 1, -2, 0, 0, 0, 115200, "tangent ratio -1024"},
      {angle, -5120000, 5120000, 0, 0, 0, 32512, "ten metres each way: b x 512 passes 32 bits, ratio -512 is step 212"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.routine(c.a, c.b, c.c, c.d, c.e), c.want) << c.what;
  // The ratio b x 512 / a is looked up against tangents x 1024.
  EXPECT_NEAR(angle(1000, 1000, 0, 0, 0), (212 - 720) * 64, 64);  // tangent 0.5: 26.6 degrees
}

TEST(ArithmeticRoutines, OscillateFollowsTheTicCounter) {
  using routines::oscillate;
  // The counter is global, so the test sets it before the calls that depend on it and puts it back
  // to 0 at the end.
  tic_counter = 0;
  EXPECT_EQ(oscillate(100, 4608, 0, 0, 0), 100);
  tic_counter = 10;  // 4608 x 10 = a quarter turn
  // The angle is rate * tic + phase and the result follows its cosine: 100 at 0, 0 at a quarter
  // turn, -100 at a half turn.
  EXPECT_EQ(oscillate(100, 4608, 0, 0, 0), 0);
  tic_counter = 20;
  EXPECT_EQ(oscillate(100, 4608, 0, 0, 0), -100);
  // 4608 * 20 is 92160, and the phase of 92160 completes the turn to 184320, back at the full
  // amplitude.
  EXPECT_EQ(oscillate(100, 4608, 92160, 0, 0), 100);  // the phase adds
  EXPECT_EQ(oscillate(-3, 0, 0, 0, 0), -3);           // an arithmetic shift
  tic_counter = 0;
}

}  // namespace
