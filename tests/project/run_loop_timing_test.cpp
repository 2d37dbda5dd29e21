// The run loop's schedule on a clock the test drives: a step every 150
// ticks, pictures dropped (never steps) while drawing takes longer than a
// step, and the same game time whatever the drawing costs.
#include <gtest/gtest.h>

#include "run_loop_fixture.h"

using run_test::RunOptions;
using run_test::RunSession;

namespace {

// The test's clock: every reading is one tick later, and drawing a picture
// takes g_draw_ticks.
uint64_t g_now = 0;
uint64_t g_draw_ticks = 0;
uint64_t fake_ticks() { return ++g_now; }

}  // namespace

TEST(TestRunTiming, SlowPicturesAreDroppedAndTheStepsKeepThirtyASecond) {
  const struct {
    uint64_t draw_ticks;
    double steps_per_picture;
  } cases[] = {
      {0, 1.0},
      {360, 3.0},  // 80 ms: the two steps after a picture are late
      {900, 7.0},  // 200 ms
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("drawing takes " + std::to_string(c.draw_ticks) + " ticks");
    RunSession s(RunOptions{"", 1, 300});
    s.add_project("exit_code.prj");
    s.write("temp/globvars.dat", "-1\r\n");  // no exit: the tic limit ends the run
    g_now = 1000000;
    g_draw_ticks = c.draw_ticks;
    set_tick_source(fake_ticks);
    run_picture_routine_set([] { g_now += g_draw_ticks; });
    s.run("exit_code.prj");
    const RunStatistics& st = run_statistics();
    ASSERT_EQ(st.steps, 300u);
    // The first picture is drawn before the first step.
    const double in_loop = double(st.pictures - 1);
    EXPECT_NEAR(double(st.steps) / in_loop, c.steps_per_picture, 0.1) << st.pictures << " pictures";
    // Step 300 is due 299 steps after the first; late steps start at most
    // one picture after their time.
    const double seconds = double(st.last_step_tick - st.first_step_tick) / kTicksPerSecond;
    const double rate = (st.steps - 1) / seconds;
    EXPECT_LE(rate, 30.0 * 1.001);
    EXPECT_GE(rate, 30.0 * (1 - double(c.draw_ticks + 20) / (299 * kStepTicks)));
  }
}
