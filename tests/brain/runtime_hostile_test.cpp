// Hostile brains: whatever numbers a brain hands to the runtime's routines as
// element references, word, variable or global numbers, or entry addresses,
// the engine keeps running the other brains and every work area outside the
// element records stays as it was (the brain temporaries excepted: every
// statement uses them).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "brain_harness.h"
#include "core/arena.h"
#include "support/test_support.h"

namespace {

bool compared(Area a) { return a != Area::element_states && a != Area::temporaries; }

std::vector<std::vector<uint8_t>> snapshot() {
  std::vector<std::vector<uint8_t>> areas(size_t(Area::count));
  for (int i = 0; i < int(Area::count); ++i)
    if (compared(Area(i))) areas[size_t(i)].assign(area_base(Area(i)), area_base(Area(i)) + area_size(Area(i)));
  return areas;
}

TEST(RuntimeHostile, BrainsLeaveEveryOtherAreaAsItWas) {
  const std::string dir = test_support::fixtures_folder() + "brain_runtime/";
  const char* hostile[] = {"arbitrary_refs", "entry_overwritten", "execute_recursing", "out_of_range"};
  for (const char* name : hostile) {
    brain_test::Project p;
    p.brains = {dir + "hostile/" + name + ".brn", dir + "helpers/counter.brn"};
    p.compile();
    ASSERT_EQ(p.messages, std::vector<std::string>{}) << name;
    brain_runtime_reset();
    std::vector<std::vector<uint8_t>> before = snapshot();
    constexpr int kPasses = 5;
    for (int k = 0; k < kPasses; ++k) brain_pass();
    // The one change a hostile brain may make outside the records: global
    // 99999 AND 2047.
    if (std::string(name) == "out_of_range") {
      const int32_t one = 1;
      std::memcpy(before[size_t(Area::brain_globals)].data() + 1695 * 4, &one, 4);
    }
    const std::vector<std::vector<uint8_t>> after = snapshot();
    for (int i = 0; i < int(Area::count); ++i)
      EXPECT_TRUE(before[size_t(i)] == after[size_t(i)]) << name << " changed the area " << area_spec(Area(i)).name;
    EXPECT_EQ(p.variable(1, "runs"), kPasses) << name;
    EXPECT_EQ(brain_runtime().execute_depth, 0u) << name;
  }
}

}  // namespace
