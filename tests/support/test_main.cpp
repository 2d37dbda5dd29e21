// The main of every test program: sets up the engine's work areas once,
// as start-up does, then runs the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/work_areas.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!work_areas_init()) {
    std::fprintf(stderr, "the engine's work areas could not be set up\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
