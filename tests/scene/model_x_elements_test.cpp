// Model elements: frame-file names, the resource phase's "d3x." entries, the
// bounding-box file and its widening by the loaded objects, frames and lone
// meshes under the slot frame, animation sets numbered across slots, files
// that cannot be read, and the stand-alone unscrambling into "tempx.x".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/files.h"
#include "platform/rm/rm.h"
#include "scene/model_x.h"
#include "scene/model_x_fixture.h"
#include "scene/scene.h"

using namespace model_x_test;

namespace {

TEST(ModelNames, FrameAndBoxFiles) {
  const struct {
    const char* file;
    int frame;
    const char* frame_name;
  } cases[] = {
      {"models/model.x", 1, "models/model.x"},
      {"models/model.x", 2, "models/model_002.x"},
      {"models/model.x", 17, "models/model_017.x"},
      {"./a.X", 3, "./a_003.x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_string(model_frame_name(make_text(c.file), c.frame)), c.frame_name) << c.file << " " << c.frame;
  EXPECT_EQ(text_string(model_box_name(make_text("models/model.x"))), "models/model.txt");
}

class ModelElements : public ModelXFixture {};

TEST_F(ModelElements, TheResourcePhaseMakesOneEntryPerExistingFrame) {
  fixture("model.x");
  fixture("model_002.x");
  // model_003.x is missing, model_004.x is not reached.
  fixture("model.x", "model_004.x");
  ASSERT_EQ(element(3, "model.x", 5), 2);
  for (int frame = 1; frame <= 2; ++frame) {
    const ModelEntry& e = entry(5 + frame - 1);
    EXPECT_EQ(std::string(e.tag, 4), "d3x.");
    EXPECT_EQ(e.element, 3);
    EXPECT_EQ(e.frame, frame);
    EXPECT_EQ(e.animation, -1);
    EXPECT_EQ(e.speed, 0);
    EXPECT_EQ(e.time, 0);
    EXPECT_EQ(e.range_start, e.range_end);
  }
  EXPECT_EQ(resource_entry(7).tag[0], 0);

  area_clear(Area::resource_table);
  EXPECT_EQ(element(3, "model.x", 0, /*editor_scene=*/true), 1);
  EXPECT_EQ(resource_entry(1).tag[0], 0);

  // A frame series stops at the end of the table.
  area_clear(Area::resource_table);
  EXPECT_EQ(element(3, "model.x", kResourceEntries - 1), 1);
  EXPECT_EQ(element(3, "model.x", kResourceEntries), 0);
}

TEST_F(ModelElements, AMissingFileIsTheKitsModel) {
  EXPECT_EQ(element(0, "nothing.x", 0), 1);
  EXPECT_EQ(text_string(model_element_file(0)), base_ + kModelDefaultFile);
  model_load_all(model_scene_, 1);
  ASSERT_NE(slot(0), nullptr);
  EXPECT_EQ(rm_frame_parent(slot(0)), scene_.main);
  RmBox b;
  ASSERT_TRUE(rm_frame_hierarchy_box(slot(0), &b));
  EXPECT_GT(b.max.x - b.min.x, 0.5f);
  // Its box: the +-10 thousandths widened by the cube.
  EXPECT_GE(box(0)[0], 400);
  EXPECT_LE(box(0)[3], -400);
}

TEST_F(ModelElements, FrameTwoLoadsItsOwnFileButTheBoxOfTheElementsFile) {
  fixture("model.x");
  fixture("model_002.x");
  fixture("model.txt");
  fixture("model_002.txt");
  ASSERT_EQ(element(0, "model.x", 0), 2);

  // Frame 1: model.txt widened by the frame's hierarchy box (y from 0 to 2).
  ASSERT_TRUE(model_load_slot(model_scene_, 0));
  EXPECT_EQ(box(0), (std::array<int32_t, 6>{2500, 2000, 1000, -2500, -125, -1000}));
  EXPECT_EQ(rm_frame_child_count(slot(0)), 1);

  // Frame 2 starts again from model.txt (not model_002.txt) and widens it by
  // its lone mesh, which a new child frame carries.
  ASSERT_TRUE(model_load_slot(model_scene_, 1));
  EXPECT_EQ(box(0), (std::array<int32_t, 6>{3000, 1250, 500, -3000, -500, -500}));
  ASSERT_EQ(rm_frame_child_count(slot(1)), 1);
  RmFrame* carrier = rm_frame_child(slot(1), 0);
  EXPECT_EQ(rm_frame_visual_count(carrier), 1);
  RmBox b;
  ASSERT_TRUE(rm_frame_hierarchy_box(slot(1), &b));
  EXPECT_FLOAT_EQ(b.max.x, 3.0f);
  EXPECT_NE(slot(0), slot(1));
}

TEST_F(ModelElements, WithoutABoxFileTheBoxIsTenThousandthsWidenedByTheObjects) {
  // A triangle from (0, 0, 0) to (1, 1, 0): only the maxima of x and y grow.
  fixture("two_sets.x", "plain.x");
  element(0, "plain.x", 0);
  model_box_read(0);
  EXPECT_EQ(box(0), (std::array<int32_t, 6>{10, 10, 10, -10, -10, -10}));
  model_load_all(model_scene_, 1);
  EXPECT_EQ(box(0), (std::array<int32_t, 6>{1000, 1000, 10, -10, -10, -10}));
}

TEST_F(ModelElements, AnimationSetsAreNumberedAcrossSlotsAndTheEntryKeepsTheLast) {
  fixture("two_sets.x");
  fixture("two_sets.x", "again.x");
  element(0, "two_sets.x", 0);
  element(1, "again.x", 1);
  model_load_all(model_scene_, 2);
  ASSERT_EQ(scene_.sets.size(), 4u);
  EXPECT_EQ(entry(0).animation, 1);
  EXPECT_EQ(entry(0).speed, 1000);
  EXPECT_EQ(entry(1).animation, 3);
  EXPECT_EQ(entry(1).speed, 1000);
  EXPECT_EQ(entry(1).time, 0);

  // Each set moves its own frame of its own slot.
  RmFrame* mover = rm_frame_child(slot(1), 0);
  RmFrame* other = rm_frame_child(slot(1), 1);
  rm_animation_set_set_time(scene_.sets[2], 5);
  rm_animation_set_set_time(scene_.sets[3], 5);
  EXPECT_FLOAT_EQ(rm_frame_position(mover, slot(1)).x, 2.5f);
  EXPECT_FLOAT_EQ(rm_frame_position(other, slot(1)).z, 3.5f);
  EXPECT_FLOAT_EQ(rm_frame_position(rm_frame_child(slot(0), 0), slot(0)).x, 0.0f);
}

TEST_F(ModelElements, AModelWithoutAnimationSetKeepsNumberMinusOne) {
  fixture("model.x");
  element(0, "model.x", 0);
  model_load_all(model_scene_, 1);
  EXPECT_EQ(entry(0).animation, -1);
  EXPECT_EQ(entry(0).speed, 0);
  EXPECT_TRUE(scene_.sets.empty());
}

TEST_F(ModelElements, FilesThatCannotBeReadLoadNothing) {
  const std::string good = test_support::read_file(test_support::fixtures_folder() + "models_x/model.x");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.x", ""},
      {"truncated.x", good.substr(0, good.size() / 2)},
      {"not_x.x", "this is not a model\r\n"},
      {"bad_index.x", x_text("Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,9;; }")},
  };
  int e = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, c.bytes);
    area_clear(Area::resource_table);
    ASSERT_EQ(element(e, c.name, 0), 1);
    // The file is refused whole: the slot frame stays empty and the box is
    // the default one.
    EXPECT_FALSE(model_load_slot(model_scene_, 0));
    ASSERT_NE(slot(0), nullptr);
    EXPECT_EQ(rm_frame_child_count(slot(0)), 0);
    EXPECT_EQ(box(e), (std::array<int32_t, 6>{10, 10, 10, -10, -10, -10}));
    rm_release(scene_.slots[0]);
    ++e;
  }
}

TEST_F(ModelElements, StandAloneRunsReadTheUnscrambledCopy) {
  // The stored files are scrambled; the model is read from "tempx.x" in the
  // folder of the extraction file, its texture from the extraction file.
  const std::string texture = bmp(2, 2, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  put("plain/box.x", x_text("Frame f {\n" + x_box_mesh("b", {0, 0, 0}, {2, 1, 1}, "skin.bmp") + "}\n"));
  put("plain/skin.bmp", texture);
  std::filesystem::create_directories(base_ + "game/scratch");
  scrambled_copy(path("plain/box.x"), path("game/box.x"));
  scrambled_copy(path("plain/skin.bmp"), path("game/skin.bmp"));
  text_assign(file_state.extraction_file, base_ + "game/scratch/temp.tmp");
  scene_load.resources_packed = true;

  element(0, "game/box.x", 0);
  ASSERT_TRUE(model_load_slot(model_scene_, 0));
  EXPECT_EQ(test_support::read_file(base_ + "game/scratch/tempx.x"), get("plain/box.x"));
  EXPECT_EQ(test_support::read_file(base_ + "game/scratch/temp.tmp"), texture);
  EXPECT_EQ(box(0)[0], 2000);
  RmMesh* m = rm_mesh_create();
  rm_mesh_add_frame(m, slot(0));
  RmFace* face = rm_mesh_face(m, 0);
  EXPECT_NE(rm_face_texture(face), nullptr);
  rm_release(face);
  rm_release(m);
}

}  // namespace
