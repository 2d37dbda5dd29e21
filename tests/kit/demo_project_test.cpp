// The demo game's project as the engine loads it: every brain compiles
// without a message; every file a record, a visual part or the scene
// settings name is there, so nothing falls back on a kit default; the
// ground map is current, so no run stops to rebuild it; the element
// parameters point at the elements the brains expect; the collision file
// pairs the player's car with the rival and the trees and asks for the
// display the demo is made for; the rival's racing line closes its lap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "brain/brain.h"
#include "core/arena.h"
#include "core/config_files.h"
#include "core/element_record.h"
#include "core/files.h"
#include "core/user_messages.h"
#include "kit_run.h"
#include "project/project_file.h"
#include "scene/scene.h"

using kit_test::field;
using test_support::read_file;

namespace {

std::vector<std::string> boxes;
int collect_box(const TextValue& text, const TextValue&) {
  boxes.push_back(text_string(text));
  return 1;
}

class DemoProject : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_base_ = file_state.base_folder;
    saved_data_ = file_state.data_folder;
    kit_ = kit_test::kit_copy();
    text_assign(file_state.base_folder, kit_);
    text_assign(file_state.data_folder, kit_ + "data/");
    config_state.quality_word = 0;
    ASSERT_EQ(project_load(make_text(kit_ + "projects/demo/demo.prj")), 1);
    for (int i = 0; i <= elements.last; ++i) records_.push_back(text_string(text_values.element_table[i]));
  }
  void TearDown() override {
    set_message_box_hook(nullptr);
    file_state.base_folder = saved_base_;
    file_state.data_folder = saved_data_;
  }
  int index_of(const std::string& name) const {
    for (size_t k = 0; k < records_.size(); ++k)
      if (field(records_[k], 1) == name) return int(k);
    return -1;
  }
  // Parameter k (from 0) of an element's list: its kind and value.
  std::string parameter(int element, int k, int part) const {
    return field(field(records_[size_t(element)], 35), 3 * k + part, '/');
  }
  std::string kit_;
  std::vector<std::string> records_;

 private:
  TextValue saved_base_, saved_data_;
};

TEST_F(DemoProject, EveryBrainCompiles) {
  boxes.clear();
  set_message_box_hook(collect_box);
  compile_all_brains(elements.last + 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_FALSE(brain_compile.error_flag);
  int with_brains = 0;
  for (int i = 0; i <= elements.last; ++i) with_brains += brain_entry_of(i) != 0;
  EXPECT_GE(with_brains, 60) << "cars, camera, director, trees and the display all have brains";
}

// Each counter's brain with its parameters stored as the scene stores them,
// fed values past what its digits can show: the counter holds at its nines
// instead of drawing the glyphs past 9 (a lap time of 123.45 s showed "-3.45").
TEST_F(DemoProject, CountersHoldAtTheLargestValueTheirDigitsShow) {
  compile_all_brains(elements.last + 1);
  ASSERT_FALSE(brain_compile.error_flag);
  const struct {
    const char* counter;
    int32_t value, shown;
  } cases[] = {
      {"Lap time", 4567, 4567},   {"Lap time", 12345, 9999}, {"Lap time", 999999, 9999}, {"Best lap", 30012, 9999},
      {"Speedometer", 1234, 999}, {"Speedometer", 87, 87},   {"Lap counter", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.counter) + " given " + std::to_string(c.value));
    const int i = index_of(c.counter);
    ASSERT_GE(i, 0);
    ElementState& s = element_state(i);
    for (int32_t k = 0; k < parameter_count(i); ++k) {
      int32_t word = 0;
      const int32_t offset = parameter_offset(i, k);
      ASSERT_GE(offset, 0);
      ASSERT_TRUE(parameter_word(i, k, word));
      std::memcpy(reinterpret_cast<uint8_t*>(&s) + offset, &word, sizeof word);
    }
    const int32_t which = std::stoi(parameter(i, 0, 3));
    brain_runtime().globals[which] = c.value;
    brain_call(&s, brain_entry_of(i));
    EXPECT_EQ(s.credits, c.shown);
  }
}

TEST_F(DemoProject, EveryNamedFileIsThere) {
  std::vector<std::string> missing;
  auto need = [&](const std::string& path, const std::string& who) {
    if (!path.empty() && !test_support::file_present(path)) missing.push_back(who + ": " + path);
  };
  for (const std::string& r : records_) {
    const std::string name = field(r, 1), aspect = field(r, 2), type = field(r, 36);
    if (type != "10") need(aspect, name);  // lights take their colour from the record
    need(field(r, 3), name);
    if (type == "11")
      for (const std::string& part : kit_test::lines_of(read_file(aspect))) {
        for (int f : {2, 3, 30}) {
          const std::string path = field(part, f);
          ASSERT_EQ(path.substr(0, 2), "./") << aspect;
          need(kit_ + path.substr(2), aspect);
        }
      }
  }
  need(text_string(scene_settings.background_image), "3D background");
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
  // Sprites with animation frames: the countdown's four pictures.
  EXPECT_TRUE(test_support::file_present(kit_ + "projects/demo/count.004"));
}

TEST_F(DemoProject, TheGroundMapIsCurrentAndTheBoundaryIsTheGround) {
  EXPECT_EQ(ground_maps_prepare(), 0) << "the map had to be built again from its model";
  int boundaries = 0;
  for (const std::string& r : records_) boundaries += field(r, 36) == "12";
  EXPECT_EQ(boundaries, 1);
}

TEST_F(DemoProject, ParametersPointAtTheRightElements) {
  const int car = index_of("Player car"), rival = index_of("Rival car"), camera = index_of("Chase camera");
  ASSERT_GE(car, 0);
  ASSERT_GE(rival, 0);
  ASSERT_GE(camera, 0);
  const struct {
    const char* element;
    int parameter;
    const char* refers_to;
  } cases[] = {
      {"Player car", 0, "Rival car"},   {"Player car", 1, "Start gate"},     {"Rival car", 0, "Racing line"},
      {"Chase camera", 0, "Player car"}, {"Race director", 0, "Chase camera"}, {"Daylight", 0, "Chase camera"},
      {"Player car shadow", 0, "Player car"}, {"Rival car shadow", 0, "Rival car"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.element) + " parameter " + std::to_string(c.parameter));
    const int e = index_of(c.element);
    ASSERT_GE(e, 0);
    EXPECT_EQ(parameter(e, c.parameter, 2), "1") << "an element parameter";
    EXPECT_EQ(std::stoi(parameter(e, c.parameter, 3)), index_of(c.refers_to));
  }
  // The car's brain plays the sound of gate "passed" counted from the start
  // gate: the five checkpoints follow it in order.
  const int start = index_of("Start gate");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(index_of("Checkpoint " + std::to_string(k)), start + k);
  // Elements that follow another come after it, so they never lag a tic.
  EXPECT_GT(camera, car);
  EXPECT_GT(index_of("Player car shadow"), car);
  EXPECT_GT(index_of("Rival car shadow"), rival);
}

TEST_F(DemoProject, CollisionFilePairsAndSettings) {
  const uint8_t* table = area_base(Area::collision_table);
  const int car = index_of("Player car"), rival = index_of("Rival car");
  EXPECT_NE(table[256 * std::min(car, rival) + std::max(car, rival)], 0);
  int trees = 0, tree_pairs = 0;
  for (size_t k = 0; k < records_.size(); ++k)
    if (field(records_[k], 1).rfind("Tree ", 0) == 0) {
      ++trees;
      tree_pairs += table[256 * std::min(car, int(k)) + std::max(car, int(k))] != 0;
    }
  EXPECT_GT(trees, 20);
  EXPECT_EQ(tree_pairs, trees);
  // NORMAL DISPLAY, fog, 3D background and sound.
  EXPECT_EQ(config_state.quality_word & 0x114u, 0x114u);
  EXPECT_NE(config_state.quality_word & (3u << 9), 0u);
  EXPECT_LT(scene_settings.fog_start, scene_settings.fog_end);
  EXPECT_GT(scene_settings.clip_distance * 512, scene_settings.fog_end) << "fog hides the far clipping plane";
  EXPECT_FALSE(hood_image_is_placeholder());
}

int32_t word_at(const std::string& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(DemoProject, TheRacingLineStartsOnTheGridAndClosesItsLap) {
  const int rival = index_of("Rival car");
  const std::string line = read_file(kit_ + "projects/demo/rival.i3d");
  ASSERT_EQ(line.size() % 24, 0u);
  const size_t steps = line.size() / 24;
  const int loop = std::stoi(parameter(rival, 1, 3));
  ASSERT_GT(loop, 1);
  ASSERT_LT(size_t(loop) + 300, steps) << "a lap of at least ten seconds";
  // The first step is where the rival stands (the record keeps millimetres).
  EXPECT_NEAR(word_at(line, 0), record_field_value(rival, 5), 512);
  EXPECT_NEAR(word_at(line, 8), record_field_value(rival, 7), 512);
  // A lap's steps add up to nothing: it ends where it began, so it can be
  // played again from its first step.
  int64_t sum[3] = {0, 0, 0};
  for (size_t i = size_t(loop); i < steps; ++i)
    for (int k = 0; k < 3; ++k) sum[k] += word_at(line, i * 24 + 4 * k);
  EXPECT_EQ(sum[0], 0);
  EXPECT_EQ(sum[2], 0);
  // And no step jumps: at most 40 m/s.
  for (size_t i = 1; i < steps; ++i) {
    const double dx = word_at(line, i * 24) / 512000.0, dz = word_at(line, i * 24 + 8) / 512000.0;
    ASSERT_LT(std::hypot(dx, dz) * 30, 40.0) << "step " << i;
  }
}

}  // namespace
