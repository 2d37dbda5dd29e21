// The 3D background hood: when it is built, the radius and the cylinder wrap
// of both halves, the texture and its fallback, the kit's placeholder and
// hood meshes, and the dome drawn around a camera that it follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text_value.h"
#include "platform/rm/rm.h"
#include "project/project_file.h"
#include "scene/ground.h"
#include "support/test_support.h"

namespace {

class Hood : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_settings_ = scene_settings;
    saved_base_ = file_state.base_folder;
    saved_data_ = file_state.data_folder;
    base_ = test_support::temp_folder();
    const std::string kit = test_support::kit_folder();
    for (const char* f : {"bckgrnds/bkgr000_.bmp", "bckgrnds/bkgr001_.bmp"})
      test_support::write_file(base_ + f, test_support::read_file(kit + f));
    text_assign(file_state.base_folder, base_);
    text_assign(file_state.data_folder, kit + "data/");
    scene_settings = SceneSettings{};
    text_assign(scene_settings.background_image, base_ + "bckgrnds/bkgr001_.bmp");
    rm_ = rm_create();
    background_ = rm_frame_create(nullptr);
  }
  void TearDown() override {
    release();
    rm_release(background_);
    rm_release(rm_);
    scene_settings = saved_settings_;
    file_state.base_folder = saved_base_;
    file_state.data_folder = saved_data_;
  }
  bool build(uint32_t quality = kHoodQualityBits) {
    release();
    HoodScene s;
    s.rm = rm_;
    s.background_scene = background_;
    s.quality = quality;
    return hood_build(s, frames_, meshes_);
  }
  void release() {
    for (int h = 0; h < 2; ++h) {
      if (frames_[h]) rm_frame_delete_child(background_, frames_[h]);
      rm_release(meshes_[h]);
      rm_release(frames_[h]);
    }
  }
  bool empty() const { return !frames_[0] && !frames_[1] && !meshes_[0] && !meshes_[1]; }

  std::string base_;
  SceneSettings saved_settings_;
  TextValue saved_base_, saved_data_;
  RmContext* rm_ = nullptr;
  RmFrame* background_ = nullptr;
  RmFrame* frames_[2] = {nullptr, nullptr};
  RmMesh* meshes_[2] = {nullptr, nullptr};
};

TEST(HoodGeometry, RadiusFollowsClosenessAndClipDistance) {
  struct Case {
    int32_t closeness, clip;
    float radius;
  };
  for (const Case& c : {Case{100, 30, 29.97f}, Case{0, 30, 29.97f}, Case{150, 30, 29.97f}, Case{1, 30, 27.0f},
                        Case{50, 100, 94.9f}})
    EXPECT_NEAR(hood_radius(c.closeness, c.clip), c.radius, 1e-4) << c.closeness << " " << c.clip;
}

TEST(HoodGeometry, WrapOfBothHalves) {
  // R = 24 with the rows 0 and 479: W = 241 x 24 / 240, Tt = -242 x 24 / 240.
  const float w = 241 * 24 / 240.0f, a = w + 242 * 24 / 240.0f;
  const HoodWrap first = hood_wrap(24, 0, 479, 1, 0);
  EXPECT_FLOAT_EQ(first.ov, w / a);
  EXPECT_FLOAT_EQ(first.sv, -1 / a);
  EXPECT_FLOAT_EQ(first.su, -1);
  struct Case {
    int32_t repetitions, half;
    float up, su;
  };
  // One repetition flips the up axis of half "b" back to that of half "a".
  for (const Case& c : {Case{1, 0, -1, -1}, Case{1, 1, -1, -1}, Case{0, 1, -1, -1}, Case{2, 0, -1, -2},
                        Case{2, 1, 1, -2}, Case{8, 1, 1, -8}}) {
    const HoodWrap h = hood_wrap(24, 0, 479, c.repetitions, c.half);
    EXPECT_EQ(h.up_z, c.up) << c.repetitions << " " << c.half;
    EXPECT_EQ(h.su, c.su) << c.repetitions << " " << c.half;
  }
  // A bottom row not below the top row is read as 479.
  const HoodWrap read = hood_wrap(24, 200, 100, 2, 0), meant = hood_wrap(24, 200, 479, 2, 0);
  EXPECT_FLOAT_EQ(read.ov, meant.ov);
  EXPECT_FLOAT_EQ(read.sv, meant.sv);
}

TEST_F(Hood, NothingIsBuiltWithoutBothQualityBitsOrWithThePlaceholder) {
  for (uint32_t quality : {0u, 0x4u, 0x100u, 0x1FBu})
    EXPECT_FALSE(build(quality) || !empty()) << quality;
  // The kit's placeholder: 64 x 64, 24 bits, exactly 12,342 bytes.
  const std::string placeholder = test_support::read_file(base_ + "bckgrnds/bkgr000_.bmp");
  ASSERT_EQ(placeholder.size(), 12342u);
  int32_t width, height;
  uint16_t bits;
  std::memcpy(&width, placeholder.data() + 18, 4);
  std::memcpy(&height, placeholder.data() + 22, 4);
  std::memcpy(&bits, placeholder.data() + 28, 2);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(bits, 24);
  text_assign(scene_settings.background_image, base_ + "bckgrnds/bkgr000_.bmp");
  EXPECT_TRUE(hood_image_is_placeholder());
  EXPECT_FALSE(build() || !empty());
  // A missing image is replaced by the placeholder, which disables the hood.
  text_assign(scene_settings.background_image, base_ + "bckgrnds/none.bmp");
  EXPECT_EQ(text_string(hood_image_file()), base_ + "bckgrnds/bkgr000_.bmp");
  EXPECT_FALSE(build() || !empty());
  EXPECT_EQ(rm_frame_child_count(background_), 0);
}

TEST_F(Hood, HalvesAreScaledTexturedAndWrapped) {
  scene_settings.closeness_factor = 0;  // read, and stored back, as 100
  scene_settings.clip_distance = 30;
  scene_settings.background_repetitions = 1;
  ASSERT_TRUE(build());
  EXPECT_EQ(scene_settings.closeness_factor, 100);
  const float radius = 29.97f;
  const HoodWrap wraps[2] = {hood_wrap(radius, 0, 479, 1, 0), hood_wrap(radius, 0, 479, 1, 1)};
  EXPECT_EQ(rm_frame_child_count(background_), 2);
  float side[2], u_low[2], u_high[2];
  for (int h = 0; h < 2; ++h) {
    ASSERT_NE(frames_[h], nullptr);
    EXPECT_EQ(rm_frame_parent(frames_[h]), background_);
    EXPECT_EQ(rm_frame_zbuffer_mode(frames_[h]), RmZbufferMode::disable);
    EXPECT_EQ(rm_frame_visual_count(frames_[h]), 1);
    RmMesh* m = meshes_[h];
    EXPECT_EQ(rm_mesh_quality(m), uint32_t(kRmRenderUnlitFlat));
    RmBox box;
    ASSERT_TRUE(rm_mesh_box(m, &box));
    EXPECT_NEAR(box.max.y, radius, 0.01f);
    EXPECT_NEAR(box.min.y, -radius, 0.01f);
    // Each half lies on one side of the plane x = 0.
    EXPECT_TRUE(std::fabs(box.min.x) < 0.01f || std::fabs(box.max.x) < 0.01f) << h;
    side[h] = box.min.x + box.max.x;
    RmFace* f = rm_mesh_face(m, 0);
    EXPECT_EQ(rm_texture_name(rm_face_texture(f)), base_ + "bckgrnds/bkgr001_.bmp");
    rm_release(f);
    u_low[h] = 1e9f, u_high[h] = -1e9f;
    for (int i = 0; i < rm_mesh_vertex_count(m); ++i) {
      float u, v;
      rm_mesh_texture_coordinates(m, i, &u, &v);
      u_low[h] = std::min(u_low[h], u);
      u_high[h] = std::max(u_high[h], u);
      EXPECT_NEAR(v, wraps[h].sv * rm_mesh_vertex(m, i).y - wraps[h].ov, 1e-4) << h << " " << i;
    }
  }
  EXPECT_LT(side[0] * side[1], 0) << "the halves lie on opposite sides";
  // With one repetition the picture goes once around: each half takes one
  // half of it, without a seam inside, and the two halves meet.
  for (int h = 0; h < 2; ++h) EXPECT_NEAR(u_high[h] - u_low[h], 0.5f, 0.01f) << h;
  EXPECT_NEAR(std::min(u_low[0], u_low[1]), -1.0f, 0.01f);
  EXPECT_NEAR(std::max(u_high[0], u_high[1]), 0.0f, 0.01f);
}

TEST_F(Hood, TextureFallbackAndMissingMeshes) {
  // A file that exists but is no texture: the kit's hood texture stands in.
  test_support::write_file(base_ + "bckgrnds/broken.bmp", std::string(500, 'x'));
  text_assign(scene_settings.background_image, base_ + "bckgrnds/broken.bmp");
  ASSERT_TRUE(build());
  RmFace* f = rm_mesh_face(meshes_[1], 0);
  EXPECT_EQ(rm_texture_name(rm_face_texture(f)), base_ + std::string(kHoodFallbackTexture));
  rm_release(f);
  // A hood kind without mesh files leaves no hood at all.
  scene_settings.hood_kind = 7;
  EXPECT_FALSE(build() || !empty());
  EXPECT_EQ(rm_frame_child_count(background_), 0);
}

// The background scene seen from a camera anywhere in the main scene: the
// hood follows it, so the dome fills the view; a hood of the upper half only
// leaves the view below the horizon empty.
TEST_F(Hood, DomeSurroundsTheCameraItFollows) {
  constexpr int kW = 64, kH = 48;
  constexpr uint16_t kClear = 0xF81F;
  std::vector<uint16_t> pixels(size_t(kW) * kH);
  RmDevice* device = rm_device_create(kW, kH);
  rm_device_set_target(device, pixels.data(), kW);
  RmFrame* main_scene = rm_frame_create(nullptr);
  RmFrame* camera = rm_frame_create(main_scene);
  rm_frame_set_position(camera, main_scene, 40, 3, -25);
  RmViewport* viewport = rm_viewport_create(device, camera, 0, 0, kW, kH);
  rm_viewport_set_front(viewport, 1);
  rm_viewport_set_back(viewport, float(scene_settings.clip_distance));
  auto covered = [&](float dx, float dy, float dz, float ux, float uy, float uz) {
    rm_frame_set_orientation(camera, main_scene, dx, dy, dz, ux, uy, uz);
    hood_follow(frames_, camera, main_scene);
    std::fill(pixels.begin(), pixels.end(), kClear);
    rm_viewport_render(viewport, background_);
    int n = 0;
    for (uint16_t p : pixels) n += p != kClear;
    return n;
  };
  ASSERT_TRUE(build());
  const RmVector at = rm_frame_position(frames_[0], background_);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(covered(0, 0, 1, 0, 1, 0), kW * kH);
  EXPECT_EQ(rm_frame_position(frames_[1], background_).x, 40);
  for (const RmVector d : {RmVector{1, 0, 0}, RmVector{-1, 0, 0}, RmVector{0, 0, -1}})
    EXPECT_EQ(covered(d.x, d.y, d.z, 0, 1, 0), kW * kH) << d.x << " " << d.z;
  EXPECT_EQ(covered(0, -1, 0, 0, 0, 1), kW * kH) << "the whole sphere, below too";
  scene_settings.hood_kind = 3;
  ASSERT_TRUE(build());
  EXPECT_EQ(covered(0, 1, 0, 0, 0, 1), kW * kH);
  EXPECT_EQ(covered(0, -1, 0, 0, 0, 1), 0);
  release();
  rm_release(viewport);
  rm_release(camera);
  rm_release(main_scene);
  rm_release(device);
}

}  // namespace
