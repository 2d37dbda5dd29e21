// Real .x files written by other programs loaded as model elements: the
// three forms of the cube give the same mesh and box, the hierarchies come
// under their slot frames, the animated files give their animation sets
// numbered across the elements, and setting the animation time of
// anim_test.x moves its frames (golden frames at two times).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "platform/display/png_io.h"
#include "platform/rm/rm.h"
#include "scene/model_x.h"
#include "scene/model_x_fixture.h"
#include "support/golden.h"

using namespace model_x_test;

namespace {

struct Asset {
  const char* file;
  int sets;  // animation sets in the file
};
constexpr Asset kAssets[] = {
    {"test_cube_text.x", 0},  {"test_cube_binary.x", 0}, {"test_cube_compressed.x", 0},
    {"test.x", 0},            {"kwxport_test_cubewithvcolors.x", 0},
    {"anim_test.x", 1},       {"Testwuson.X", 3},        {"BCN_Epileptic.X", 1},
};
constexpr int kAssetCount = int(sizeof kAssets / sizeof kAssets[0]);

class ModelAssets : public ModelXFixture {
 protected:
  std::string asset(const char* name) { return test_support::assets_folder() + "x/" + name; }
  int faces(int s) {
    RmMesh* m = rm_mesh_create();
    rm_mesh_add_frame(m, slot(s));
    const int n = rm_mesh_face_count(m);
    rm_release(m);
    return n;
  }
};

TEST_F(ModelAssets, EveryFileLoadsAsAModelElement) {
  REQUIRE_ASSETS();
  for (int e = 0; e < kAssetCount; ++e) ASSERT_EQ(element(e, asset(kAssets[e].file), e), 1) << kAssets[e].file;
  model_load_all(model_scene_, kAssetCount);
  int next_set = 0;
  for (int e = 0; e < kAssetCount; ++e) {
    SCOPED_TRACE(kAssets[e].file);
    ASSERT_NE(slot(e), nullptr);
    EXPECT_GT(rm_frame_child_count(slot(e)), 0);
    EXPECT_GT(faces(e), 0);
    // Every file's box lies beyond the +-10 thousandths default.
    EXPECT_GT(box(e)[0], 10);
    EXPECT_LT(box(e)[3], -10);
    next_set += kAssets[e].sets;
    EXPECT_EQ(entry(e).animation, kAssets[e].sets ? next_set - 1 : -1);
    EXPECT_EQ(entry(e).speed, kAssets[e].sets ? 1000 : 0);
  }
  EXPECT_EQ(int(scene_.sets.size()), next_set);
  // The text, binary and compressed cubes are one mesh.
  for (int e : {1, 2}) {
    EXPECT_EQ(box(e), box(0)) << kAssets[e].file;
    EXPECT_EQ(faces(e), faces(0)) << kAssets[e].file;
  }
}

// anim_test.x: a cylinder bound to two joints and an IK handle. The scene
// library moves frames, not skinned vertices, so the cylinder itself stays;
// the test hangs a red bar along joint2 (past its end) and a green block on the handle to
// show the frames the animation moves.
class ModelAnimationGolden : public ModelAssets {
 protected:
  void SetUp() override {
    ModelAssets::SetUp();
    if (test_support::assets_folder().empty()) return;
    element(0, asset("anim_test.x"), 0);
    model_load_all(model_scene_, 1);
  }
  RmMesh* block(float lo_x, float hi_x, float half, RmColor colour) {
    RmMesh* m = rm_mesh_create();
    const float lo[3] = {lo_x, -half, -half}, hi[3] = {hi_x, half, half};
    uint32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = rm_mesh_add_vertex(m, i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    const RmVector centre{(lo[0] + hi[0]) / 2, 0, 0};
    const uint32_t none[3] = {kRmNoIndex, kRmNoIndex, kRmNoIndex};
    for (const auto& q : quads)
      for (const auto& t : halves) {
        uint32_t c[3] = {v[q[t[0]]], v[q[t[1]]], v[q[t[2]]]};
        // Wound so that the face is seen from outside.
        const RmVector a = rm_mesh_vertex(m, int(c[0])), b = rm_mesh_vertex(m, int(c[1])), d = rm_mesh_vertex(m, int(c[2]));
        if (rm_dot(rm_cross(b - a, d - a), (a + b + d) * (1.0f / 3) - centre) < 0) std::swap(c[1], c[2]);
        rm_mesh_add_face_indexed(m, c, none);
      }
    rm_mesh_set_color(m, colour);
    rm_mesh_set_quality(m, kRmRenderUnlitFlat);
    return m;
  }
  RgbImage render() {
    const int w = 160, h = 120;
    std::vector<uint16_t> pixels(size_t(w) * h, 0);
    RmDevice* device = rm_device_create(w, h);
    rm_device_set_target(device, pixels.data(), w);
    RmFrame* camera = rm_frame_create(scene_.main);
    // From the side: the animation swings the handle and the bone in z.
    rm_frame_set_position(camera, nullptr, 24, 0.5f, 1.5f);
    rm_frame_set_orientation(camera, nullptr, -1, 0, 0, 0, 1, 0);
    RmViewport* viewport = rm_viewport_create(device, camera, 0, 0, w, h);
    rm_viewport_set_field(viewport, 0.4f);
    rm_viewport_set_front(viewport, 1);
    rm_viewport_set_back(viewport, 60);
    RmLight* ambient = rm_light_create_rgb(RmLightType::ambient, 0.3f, 0.3f, 0.3f);
    RmLight* sun = rm_light_create_rgb(RmLightType::directional, 0.9f, 0.9f, 0.9f);
    RmFrame* sun_frame = rm_frame_create(scene_.main);
    rm_frame_set_orientation(sun_frame, nullptr, -1, -0.5f, 0.4f, 0, 1, 0);
    rm_frame_add_light(sun_frame, sun);
    rm_frame_add_light(scene_.main, ambient);
    rm_viewport_clear(viewport, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(viewport, scene_.main);
    rm_device_update(device);
    rm_frame_delete_light(scene_.main, ambient);
    rm_frame_delete_child(scene_.main, sun_frame);
    rm_frame_delete_child(scene_.main, camera);
    rm_release(sun_frame);
    rm_release(sun);
    rm_release(ambient);
    rm_release(viewport);
    rm_release(camera);
    rm_release(device);
    return rgb565_to_image(pixels.data(), w, h, w);
  }
  void expect_golden(const RgbImage& image, const std::string& name) {
    const std::string here = __FILE__;
    const std::string golden = here.substr(0, here.rfind('/')) + "/golden/model_x_" + name + ".png";
    const auto result = test_support::golden_compare(image, golden, 12, 100);
    EXPECT_TRUE(result.ok) << result.message;
  }
};

TEST_F(ModelAnimationGolden, SettingTheTimeMovesTheFrames) {
  REQUIRE_ASSETS();
  ASSERT_EQ(entry(0).animation, 0);
  ASSERT_EQ(scene_.sets.size(), 1u);
  // The slot frame's children in file order: pCylinder1, joint1 (holding
  // joint2) and ikHandle1.
  ASSERT_EQ(rm_frame_child_count(slot(0)), 3);
  RmFrame* joint1 = rm_frame_child(slot(0), 1);
  ASSERT_EQ(rm_frame_child_count(joint1), 1);
  RmFrame* joint2 = rm_frame_child(joint1, 0);
  RmFrame* handle = rm_frame_child(slot(0), 2);
  RmMesh* bar = block(0, 6.0f, 0.3f, 0xFFE03020u);
  RmMesh* cube = block(-0.5f, 0.5f, 0.5f, 0xFF20C040u);
  rm_frame_add_visual(joint2, bar);
  rm_frame_add_visual(handle, cube);
  rm_release(bar);
  rm_release(cube);

  // The per-frame update sets the set's time to the entry's time / 1000.
  RmAnimationSet* set = scene_.sets[size_t(entry(0).animation)];
  const float times[2] = {1000 / 1000.0f, 17000 / 1000.0f};
  RgbImage images[2];
  RmVector handle_at[2], bar_end[2];
  for (int k = 0; k < 2; ++k) {
    rm_animation_set_set_time(set, times[k]);
    handle_at[k] = rm_frame_transform(handle, {0, 0, 0});
    bar_end[k] = rm_frame_transform(joint2, {6, 0, 0});
    images[k] = render();
  }
  // The handle and the end of the upper bone move by whole units.
  EXPECT_GT(rm_length(handle_at[1] - handle_at[0]), 1.0f);
  EXPECT_GT(rm_length(bar_end[1] - bar_end[0]), 1.0f);
  EXPECT_GT(test_support::image_mean_difference(images[0], images[1]), 0.5);
  expect_golden(images[0], "anim_time_1");
  expect_golden(images[1], "anim_time_17");
}

}  // namespace
