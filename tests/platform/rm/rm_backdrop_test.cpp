// A backdrop rendered behind a scene in one call gives exactly the picture
// of the two renders one after the other: solid faces, translucent faces,
// frames without depth, backdrop faces that cross the front plane, and a
// depth buffer that was not cleared just before.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rm_test_scene.h"

namespace rm_test {
namespace {

struct BackdropCase {
  const char* name;
  bool translucent;       // a half-transparent quad over the box and the sky
  bool depthless_frame;   // a frame of the scene drawn without depth
  bool crossing;          // a backdrop quad reaching behind the camera
  bool depth_cleared;     // the depth cleared just before the renders
};

// The sky: a textured wall far away and a plain quad in front of it, both
// in a frame without depth, as the game's backdrop is drawn.
struct Backdrop {
  Picture picture = checker(32, 0x4060C0, 0xC0C0FF);
  RmTexture* texture = rm_texture_create(picture.image);
  RmFrame* root = rm_frame_create(nullptr);
  RmFrame* frame = rm_frame_create(root);
  RmMesh* wall = rm_mesh_create();
  RmMesh* band = rm_mesh_create();
  RmMesh* crossing = rm_mesh_create();

  explicit Backdrop(bool with_crossing) {
    rm_frame_set_zbuffer_mode(frame, RmZbufferMode::disable);
    add_quad(wall, {0, 0, 30}, {20, 0, 0}, {0, 15, 0});
    RmWrap* flat = rm_wrap_create(RmWrapType::flat, nullptr, 0, 0, 0, 0, 0, 1, 0, -1, 0, -0.5f, -0.5f, 0.1f, 0.1f);
    rm_wrap_apply_to_mesh(flat, wall);
    rm_release(flat);
    rm_mesh_set_texture(wall, texture);
    rm_mesh_set_quality(wall, kRmRenderUnlitFlat);
    rm_mesh_set_perspective(wall, true);
    rm_frame_add_visual(frame, wall);
    add_quad(band, {0, -2, 25}, {20, 0, 0}, {0, 2, 0}, 0xFF806040u);
    rm_mesh_set_quality(band, kRmRenderUnlitFlat);
    rm_frame_add_visual(frame, band);
    if (with_crossing) {
      // A floor from behind the camera to far ahead, cut at the front plane
      // (drawn on, it would show below the line of the front plane).
      add_quad(crossing, {0, -0.3f, 5}, {6, 0, 0}, {0, 0, 10}, 0xFF30A030u);
      rm_mesh_set_quality(crossing, kRmRenderUnlitFlat);
      rm_frame_add_visual(frame, crossing);
    }
  }
  ~Backdrop() {
    rm_release(crossing);
    rm_release(band);
    rm_release(wall);
    rm_release(frame);
    rm_release(root);
    rm_release(texture);
  }
};

std::vector<uint16_t> draw(TestScene& s, Backdrop& sky, bool together, bool depth_cleared) {
  // A first picture leaves depth behind for the case that does not clear it.
  rm_viewport_clear(s.viewport, kRmClearTarget | kRmClearZbuffer);
  rm_viewport_render(s.viewport, s.scene);
  rm_viewport_clear(s.viewport, depth_cleared ? kRmClearTarget | kRmClearZbuffer : kRmClearTarget);
  if (together) {
    rm_viewport_render_with_backdrop(s.viewport, sky.root, s.scene);
  } else {
    rm_viewport_render(s.viewport, sky.root);
    rm_viewport_render(s.viewport, s.scene);
  }
  return s.pixels;
}

TEST(RmBackdrop, RenderedBehindTheSceneGivesThePictureOfTwoRenders) {
  const BackdropCase cases[] = {
      {"solid faces", false, false, false, true},
      {"translucent faces", true, false, false, true},
      {"a frame without depth", false, true, false, true},
      {"a backdrop face across the front plane", true, false, true, true},
      {"depth not cleared", true, false, false, false},
  };
  for (const BackdropCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestScene s(96, 72);
    rm_frame_set_scene_background(s.scene, 0xFF000000u);
    rm_device_set_texture_quality(s.device, RmTextureQuality::linear);
    rm_device_set_dither(s.device, true);
    Backdrop sky(c.crossing);
    // A box in the middle and a quad that hides part of it.
    RmMesh* box = make_box(1, 1, 1);
    rm_mesh_set_quality(box, kRmRenderUnlitFlat);
    RmFrame* box_frame = rm_frame_create(s.scene);
    rm_frame_set_position(box_frame, s.scene, -0.8f, 0.3f, 6);
    rm_frame_set_orientation(box_frame, s.scene, 0.5f, -0.45f, 0.75f, 0, 1, 0);
    rm_frame_add_visual(box_frame, box);
    RmMesh* glass = rm_mesh_create();
    add_quad(glass, {1.2f, -0.2f, 5}, {1.4f, 0, 0}, {0, 1.0f, 0}, c.translucent ? 0x80FF4000u : 0xFFFF4000u);
    rm_mesh_set_quality(glass, kRmRenderUnlitFlat);
    RmFrame* glass_frame = rm_frame_create(s.scene);
    rm_frame_add_visual(glass_frame, glass);
    RmMesh* marker = rm_mesh_create();
    add_quad(marker, {1.5f, 1.6f, 12}, {0.8f, 0, 0}, {0, 0.8f, 0}, 0xFFFFFF00u);
    rm_mesh_set_quality(marker, kRmRenderUnlitFlat);
    RmFrame* marker_frame = rm_frame_create(s.scene);
    rm_frame_add_visual(marker_frame, marker);
    if (c.depthless_frame) rm_frame_set_zbuffer_mode(marker_frame, RmZbufferMode::disable);

    const std::vector<uint16_t> apart = draw(s, sky, false, c.depth_cleared);
    const std::vector<uint16_t> together = draw(s, sky, true, c.depth_cleared);
    rm_viewport_clear(s.viewport, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(s.viewport, s.scene);
    const std::vector<uint16_t> alone = s.pixels;
    int sky_pixels = 0, differing = 0;
    for (size_t i = 0; i < apart.size(); ++i) {
      sky_pixels += apart[i] != alone[i];
      differing += apart[i] != together[i];
    }
    EXPECT_GT(sky_pixels, 2000);  // the backdrop shows, round the scene and through it
    EXPECT_EQ(differing, 0);
    rm_release(marker_frame);
    rm_release(marker);
    rm_release(glass_frame);
    rm_release(glass);
    rm_release(box_frame);
    rm_release(box);
  }
}

}  // namespace
}  // namespace rm_test
