// The fixture of the motion tests: cleared records with the kit's math
// tables loaded, element references, and setters for the motion words.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "core/element_state.h"
#include "core/files.h"
#include "core/math_tables.h"
#include "simulation/simulation.h"
#include "support/test_support.h"

namespace motion_test {

inline int32_t ref(int element) { return int32_t(element_ref(element)); }
inline ElementState& rec(int element) { return element_state(element); }

inline std::array<int32_t, 3> words3(const int32_t (&w)[3]) { return {w[0], w[1], w[2]}; }
inline void set3(int32_t (&words)[3], int32_t x, int32_t y, int32_t z) { words[0] = x, words[1] = y, words[2] = z; }

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded = false;
    if (!loaded) {
      text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
      math_tables_load();
      loaded = true;
    }
    std::memset(element_states(), 0, sizeof(ElementState) * kElements);
    for (int i = 0; i < kElements; ++i) rec(i).flags = kFlagOn | kFlagVisible | kFlagCollisions;
  }
};

}  // namespace motion_test

// Compares the three words of a motion vector; takes a streamed message.
#define EXPECT_WORDS(words, x, y, z) \
  EXPECT_EQ(motion_test::words3(words), (std::array<int32_t, 3>{int32_t(x), int32_t(y), int32_t(z)}))
