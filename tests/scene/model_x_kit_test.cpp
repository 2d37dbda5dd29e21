// The kit's .x files read through the same loaders as every model: the
// default model as a model element, the three editor markers, and the ten
// hood halves (the shape of each kind, faces turned to the camera inside,
// and no seam of the hood's cylinder wrap inside a half).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/files.h"
#include "platform/rm/rm.h"
#include "platform/xfile/x_file.h"
#include "scene/model_x.h"
#include "scene/model_x_fixture.h"

using namespace model_x_test;

namespace {

std::string kit(const std::string& relative) { return test_support::kit_folder() + relative; }

class KitModels : public ModelXFixture {};

TEST_F(KitModels, TheDefaultModelIsALitCubeOfOneMetre) {
  XFile file;
  std::string reason;
  ASSERT_TRUE(x_file_read_path(kit(kModelDefaultFile), file, reason)) << reason;
  ASSERT_EQ(file.meshes.size(), 1u);
  EXPECT_EQ(file.meshes[0].triangles.size(), 12u);
  EXPECT_EQ(file.meshes[0].normals.size(), 12u);
  EXPECT_EQ(file.materials.size(), 1u);

  element(0, kit(kModelDefaultFile), 0);
  ASSERT_TRUE(model_load_slot(model_scene_, 0));
  EXPECT_EQ(box(0), (std::array<int32_t, 6>{500, 500, 500, -500, -500, -500}));
}

TEST_F(KitModels, EditorMarkersAreWhiteUnitMeshesSeenFromOutside) {
  const TextValue saved = file_state.data_folder;
  text_assign(file_state.data_folder, kit("data/"));
  RmFrame* frames[3] = {};
  editor_markers_load(rm_, scene_.main, frames);
  file_state.data_folder = saved;

  const int faces[3] = {12 * 12, 3 * 48 * 12, 3 * 12};  // bars of 12 triangles each
  const int w = 64, h = 64;
  std::vector<uint16_t> pixels(size_t(w) * h);
  RmDevice* device = rm_device_create(w, h);
  rm_device_set_target(device, pixels.data(), w);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(frames[k], nullptr);
    EXPECT_EQ(rm_frame_parent(frames[k]), scene_.main);
    ASSERT_EQ(rm_frame_visual_count(frames[k]), 1);
    RmMesh* m = rm_mesh_create();
    rm_mesh_add_frame(m, frames[k]);
    EXPECT_EQ(rm_mesh_face_count(m), faces[k]);
    RmBox b;
    ASSERT_TRUE(rm_mesh_box(m, &b));
    EXPECT_NEAR(b.max.x, 1.0f, 0.03f);
    EXPECT_NEAR(b.min.y, -1.0f, 0.03f);
    RmFace* f = rm_mesh_face(m, 0);
    EXPECT_EQ(rm_face_color(f), 0xFFFFFFFFu);
    rm_release(f);
    rm_release(m);
  }
  // Each marker alone, seen from in front: its white lines show.
  RmFrame* camera = rm_frame_create(scene_.main);
  rm_frame_set_position(camera, nullptr, 0.3f, 0.4f, -3);
  RmViewport* viewport = rm_viewport_create(device, camera, 0, 0, w, h);
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) rm_frame_set_traversal_options(frames[j], j == k ? uint32_t(kRmFrameRenderEnable) : 0u);
    rm_viewport_clear(viewport, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(viewport, scene_.main);
    const long white = std::count(pixels.begin(), pixels.end(), uint16_t(0xFFFF));
    EXPECT_GT(white, 30) << k;
  }
  rm_release(viewport);
  rm_frame_delete_child(scene_.main, camera);
  rm_release(camera);
  rm_release(device);
  for (RmFrame*& f : frames) {
    rm_frame_delete_child(scene_.main, f);
    rm_release(f);
  }
}

TEST_F(KitModels, HoodHalvesSurroundTheCameraWithoutASeam) {
  // The kinds of the hood editor's sketch: latitudes of the cuts below
  // (row 316) and above (row 67) of a circle of radius 239 about row 240.
  const float below = -76.0f / 239.0f, above = 173.0f / 239.0f;
  const float bottoms[5] = {-1, below, below, 0, 0}, tops[5] = {1, 1, above, 1, above};
  for (int kind = 0; kind < 5; ++kind)
    for (int half = 0; half < 2; ++half) {
      const std::string name = "data/hood" + std::to_string(kind) + char('a' + half) + ".x";
      SCOPED_TRACE(name);
      RmMesh* m = rm_mesh_create();
      ASSERT_TRUE(rm_mesh_load(rm_, m, kit(name), nullptr, nullptr));
      RmBox b;
      ASSERT_TRUE(rm_mesh_box(m, &b));
      EXPECT_NEAR(b.min.y, bottoms[kind], 1e-4f);
      EXPECT_NEAR(b.max.y, tops[kind], 1e-4f);
      // Half "a" lies on the side x >= 0, half "b" on x <= 0.
      if (half == 0) {
        EXPECT_GE(b.min.x, 0.0f);
        EXPECT_NEAR(b.max.x, 1.0f, 1e-4f);
      } else {
        EXPECT_LE(b.max.x, 0.0f);
        EXPECT_NEAR(b.min.x, -1.0f, 1e-4f);
      }
      int away = 0;
      for (int f = 0; f < rm_mesh_face_count(m); ++f) {
        uint32_t v[3];
        ASSERT_TRUE(rm_mesh_face_vertices(m, f, v));
        const RmVector p = rm_mesh_vertex(m, int(v[0])), q = rm_mesh_vertex(m, int(v[1])), r = rm_mesh_vertex(m, int(v[2]));
        EXPECT_NEAR(rm_length(p), 1.0f, 1e-4f);
        if (rm_dot(rm_cross(q - p, r - p), p) >= 0) ++away;
      }
      EXPECT_EQ(away, 0) << "every face is seen from the centre";

      // The hood's wrap: a cylinder about the vertical whose angle starts at
      // (0, 0, -1) for half "a" and for half "b" with one repetition, else at
      // (0, 0, 1); u = -repetitions x angle / 2 pi. No face may span a seam.
      for (int repetitions : {1, 2, 4}) {
        const float up = half == 0 || repetitions == 1 ? -1.0f : 1.0f;
        RmWrap* wrap = rm_wrap_create(RmWrapType::cylinder, nullptr, 0, 0, 0, 0, 1, 0, 0, 0, up, 0, 0,
                                      -float(repetitions), -0.5f);
        rm_wrap_apply_to_mesh(wrap, m);
        rm_release(wrap);
        float widest = 0;
        for (int f = 0; f < rm_mesh_face_count(m); ++f) {
          uint32_t v[3];
          rm_mesh_face_vertices(m, f, v);
          float u[3], unused;
          for (int k = 0; k < 3; ++k) rm_mesh_texture_coordinates(m, int(v[k]), &u[k], &unused);
          widest = std::max(widest, std::max({u[0], u[1], u[2]}) - std::min({u[0], u[1], u[2]}));
        }
        EXPECT_LT(widest, float(repetitions) / 20) << repetitions;
      }
      rm_release(m);
    }
}

}  // namespace
