// Model elements in the run's scene: the scene set-up loads them into its
// slot frames and animation sets, and the per-frame update drives the
// animation time of the entry (speed, range) and moves the model's frames.
#include <gtest/gtest.h>

#include <string>

#include "platform/rm/rm.h"
#include "scene/model_x.h"
#include "scene/scene_graph_fixture.h"

namespace {

using scene_test::SceneGraphTest;

class ModelInScene : public SceneGraphTest {
 protected:
  // A model element of the fixture file at (x, y, z) metres.
  ElementState& model(const std::string& fixture, float x, float y, float z) {
    put("m/" + fixture, test_support::read_file(test_support::fixtures_folder() + "models_x/" + fixture));
    const int32_t slot = resource_table.count;
    const int32_t i = elements.last + 1;
    text_assign(text_values.element_table[i], "model|" + base_ + "m/" + fixture + "|");
    resource_table.count += load_model_resources(path("m/" + fixture), slot, i, false);
    return element_at_slot(slot, x, y, z);
  }
};

TEST_F(ModelInScene, ThePerFrameUpdateDrivesTheAnimationTime) {
  camera(0, 0, 640, 480);
  ElementState& e = model("two_sets.x", 2, 0, 5);
  scene_setup();
  const int32_t slot = slot_of(e);
  ModelEntry& m = *model_entry(slot);
  ASSERT_EQ(m.animation, 1);
  ASSERT_EQ(scene_graph.animation_set_count, 2);
  RmFrame* frame = frame_of(e);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(rm_frame_parent(frame), scene_graph.main_scene);
  // The last set moves the second frame along z, 7 units in 10 ticks.
  RmFrame* other = rm_frame_child(frame, 1);

  m.speed = 2500;  // 2.5 ticks per rendered frame
  scene_frame_update();
  EXPECT_EQ(m.time, 2500);
  EXPECT_FLOAT_EQ(rm_frame_position(other, frame).z, 0.0f);
  scene_frame_update();
  EXPECT_EQ(m.time, 5000);
  EXPECT_NEAR(rm_frame_position(other, frame).z, 1.75f, 1e-5f);
  // The element's place is the slot frame's.
  EXPECT_NEAR(rm_frame_position(frame, scene_graph.main_scene).x, 2.0f, 1e-5f);

  // A range wraps the time into [start, end].
  m.range_start = 1000;
  m.range_end = 6000;
  scene_frame_update();
  EXPECT_NEAR(rm_frame_position(other, frame).z, 3.5f, 1e-5f);
  EXPECT_EQ(m.time, 2499);  // 7500 wrapped cyclically into 1000..6000

  // A hidden element's time stands still.
  e.flags &= ~kFlagVisible;
  scene_frame_update();
  EXPECT_EQ(m.time, 2499);
}

}  // namespace
