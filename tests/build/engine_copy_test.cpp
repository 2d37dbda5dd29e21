// The engine copy of a stand-alone folder: the window name field cut or
// padded to 32 characters and put in place of the built-in one, and the
// editors' gate between the two exclusion markers set to zero, in a made-up
// program and in the engine the build produced.
#include <gtest/gtest.h>

#include <string>

#include "build/build.h"
#include "core/startup.h"
#include "support/test_support.h"

namespace {

const std::string kMarker("\x40\x48\x83\xC0\x03\x83\xE8\x03", 8);
const std::string kBuiltIn(kWindowCaption, 32);

size_t count_of(const std::string& bytes, const std::string& part) {
  size_t n = 0;
  for (size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(EngineCopy, WindowNameIsCutOrPaddedToThirtyTwoCharacters) {
  EXPECT_EQ(window_name_field("Kart"), "Kart" + std::string(28, ' '));
  EXPECT_EQ(window_name_field(""), std::string(32, ' '));
  EXPECT_EQ(window_name_field("A name that is far longer than thirty-two characters"),
            "A name that is far longer than t");
  EXPECT_EQ(window_name_field(std::string(32, 'x')), std::string(32, 'x'));
}

TEST(EngineCopy, PatchRenamesEveryWindowNameAndZeroesTheGateOnly) {
  const std::string program = "head" + kBuiltIn + "code" + kMarker + "editors" + kMarker + "tail" + kBuiltIn;
  std::string copy = program;
  ASSERT_TRUE(engine_copy_patch(copy, "Kart Racer"));
  ASSERT_EQ(copy.size(), program.size());
  const std::string name = window_name_field("Kart Racer");
  EXPECT_EQ(copy, "head" + name + "code" + kMarker + std::string(7, '\0') + kMarker + "tail" + name);

  // Without both markers the program is left alone.
  std::string one_marker = "x" + kMarker + kBuiltIn;
  const std::string before = one_marker;
  EXPECT_FALSE(engine_copy_patch(one_marker, "Kart"));
  EXPECT_EQ(one_marker, before);
}

TEST(EngineCopy, TheBuiltEngineHasOneGateAndItsBuiltInWindowName) {
  const std::string engine = test_support::read_file(GLIMMER_ENGINE_FILE);
  ASSERT_FALSE(engine.empty()) << GLIMMER_ENGINE_FILE;
  EXPECT_EQ(count_of(engine, kMarker), 2u) << "the patch zeroes what lies between the first two";
  EXPECT_GE(count_of(engine, kBuiltIn), 1u);
  EXPECT_FALSE(player_copy()) << "an engine as built runs its editors";
  std::string copy = engine;
  ASSERT_TRUE(engine_copy_patch(copy, "Kart"));
  EXPECT_EQ(count_of(copy, kBuiltIn), 0u);
  EXPECT_EQ(count_of(copy, window_name_field("Kart")), count_of(engine, kBuiltIn));
}
