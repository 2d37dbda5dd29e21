// Golden frames of small element scenes set up from records and resources
// and drawn by the render pass into the display's back buffer: a flat shape
// with a light, a textured visual, fog, a translucent visual over an opaque
// one, two cameras; and the fog edge that fog_set makes of a start beyond
// the end, pixel by pixel.
#include <gtest/gtest.h>

#include "brain/instruction_table.h"
#include "scene_graph_fixture.h"
#include "support/test_support.h"

namespace scene_test {
namespace {

class RenderPassGolden : public SceneGraphTest {
 protected:
  // A 16 x 16 picture: a yellow ring around a red cross on clear black.
  ElementState& ring(float x, float y, float z) {
    std::vector<uint8_t> p(16 * 16, 0);
    for (int yy = 0; yy < 16; ++yy)
      for (int xx = 0; xx < 16; ++xx) {
        const int dx = 2 * xx - 15, dy = 2 * yy - 15, r2 = dx * dx + dy * dy;
        if (r2 >= 11 * 11 && r2 <= 15 * 15) p[size_t(yy * 16 + xx)] = 1;
        if ((xx == 7 || xx == 8 || yy == 7 || yy == 8) && r2 < 9 * 9) p[size_t(yy * 16 + xx)] = 2;
      }
    return flat_shape(16, 16, p, {0x000000, 0xF0E020, 0xE02020}, x, y, z);
  }
  // A light pointing along the rotation's direction (angles in degrees).
  ElementState& aimed_light(const std::string& field, int ax, int ay) {
    ElementState& l = light(field);
    l.rotation[0] = ax * kDegree;
    l.rotation[1] = ay * kDegree;
    return l;
  }
  static void turn(ElementState& e, int ax, int ay, int az = 0) {
    e.rotation[0] = ax * kDegree;
    e.rotation[1] = ay * kDegree;
    e.rotation[2] = az * kDegree;
  }
};

TEST_F(RenderPassGolden, CameraWithAFlatShapeAndALight) {
  set_background(0xFF102040u);
  camera(0, 0, 160, 120);
  light("1/255-60-40/1023", -2, 1.5f, 1);  // a red point light up on the left
  light("0/40-40-60/0");
  ElementState& cube = visual(colour_cube(255, 255, 255), 0.8f, 0, 4);
  turn(cube, 20, 30);
  ElementState& flat = ring(-0.7f, 0.1f, 3);
  flat.scale_x = flat.scale_y = 1200;
  scene_setup();
  expect_golden("render_flat_shape_and_light");
}

TEST_F(RenderPassGolden, TheKitVisualTexturedAndLit) {
  set_background(0xFF000000u);
  camera(0, 0, 160, 120);
  light("0/90-90-90/0");
  aimed_light("3/230-230-230/0", 40, -30);  // a sun from above, behind the camera on the left
  ElementState& v = visual(get("visuals/default_.v3d"), 0, 0, 2.6f);
  turn(v, 25, 35);
  scene_setup();
  expect_golden("render_visual");
}

TEST_F(RenderPassGolden, LinearFogTowardsTheBackgroundColour) {
  config_state.quality_word |= 0x10;  // FOG EFFECT
  set_background(0xFF8090A0u);
  scene_settings.fog_start = 3 * 512;
  scene_settings.fog_end = 12 * 512;
  camera(0, 0, 160, 120);
  light("0/80-80-80/0");
  aimed_light("3/220-220-220/0", 35, -20);
  const float xs[3] = {-0.9f, 0.1f, 1.5f}, zs[3] = {4, 7, 11};
  for (int i = 0; i < 3; ++i) turn(visual(colour_cube(250, 200, 60), xs[i], -0.3f, zs[i]), 15, 40);
  scene_setup();
  expect_golden("render_fog");
}

TEST_F(RenderPassGolden, ATranslucentVisualOverAnOpaqueOneIsLitInTheFlatScene) {
  set_background(0xFF000000u);
  camera(0, 0, 160, 120);
  light("0/70-70-70/0");
  aimed_light("3/230-230-230/0", 30, -35);
  turn(visual(colour_cube(230, 40, 40), 0, 0, 5), 10, 25);
  ElementState& glass = visual(colour_cube(80, 160, 255, 3, 1), 0.6f, 0.3f, 3.8f);
  turn(glass, 30, -20);
  scene_setup();
  ASSERT_EQ(rm_frame_parent(frame_of(glass)), scene_graph.flat_scene);
  expect_golden("render_translucent_over_opaque");
}

TEST_F(RenderPassGolden, TwoCamerasDrawTheSceneIntoTheirOwnViewports) {
  set_background(0xFF203020u);
  ElementState& front = camera(0, 0, 80, 120);
  ElementState& side = camera(80, 0, 80, 120);
  side.position[0] = 3 * kMetre;
  side.position[2] = 5 * kMetre;
  turn(side, 0, 90);  // looks along -x at the cubes
  light("0/80-80-80/0");
  aimed_light("3/220-220-220/0", 35, -20);
  turn(visual(colour_cube(230, 50, 50), 0, 0, 5), 0, 20);
  turn(visual(colour_cube(50, 200, 60), -0.9f, 0.3f, 6.5f), 0, -15);
  scene_setup();
  expect_golden("render_two_cameras");
  (void)front;

  // A camera that is off neither fills nor draws its rectangle.
  side.flags &= ~kFlagOn;
  clear_back();
  render_pass(false);
  for (int x = 80; x < 160; x += 7)
    for (int y = 0; y < 120; y += 7) ASSERT_EQ(back_pixel(x, y), 0) << x << ", " << y;
  EXPECT_EQ(back_pixel(5, 5), scene_settings.background_pixel);
}

TEST_F(RenderPassGolden, TheHoodIsDrawnBehindTheSceneInsteadOfTheCameraFill) {
  config_state.quality_word |= 0x100;  // 3D BACKGROUND (with NORMAL DISPLAY)
  set_background(0xFFF800F8u);
  put("bckgrnds/sky.bmp", test_support::read_file(test_support::kit_folder() + "bckgrnds/bkgr001_.bmp"));
  text_assign(scene_settings.background_image, base_ + "bckgrnds/sky.bmp");
  scene_settings.hood_kind = 0;
  scene_settings.background_repetitions = 2;
  scene_settings.hood_top_line = 100;
  scene_settings.hood_bottom_line = 380;
  ElementState& cam = camera(0, 0, 160, 120);
  cam.position[0] = 4 * kMetre;  // the dome follows the camera
  turn(cam, -10, 0);
  light("0/90-90-90/0");
  aimed_light("3/220-220-220/0", 35, -20);
  turn(visual(colour_cube(230, 60, 60, 2), 4, -0.3f, 4.5f), 0, 30);
  scene_setup();
  ASSERT_TRUE(scene_hood_shown());
  expect_golden("render_hood");
  for (int y = 0; y < 120; y += 3)
    for (int x = 0; x < 160; x += 3)
      ASSERT_NE(back_pixel(x, y), scene_settings.background_pixel) << "no camera fill under the hood at " << x << ", " << y;
}

TEST_F(RenderPassGolden, FogSetWithTheStartBeyondTheEndMakesASharpEdgeAtTheEnd) {
  config_state.quality_word |= 0x10;
  set_background(0xFF406080u);
  camera(0, 0, 160, 120);
  visual(colour_cube(255, 128, 0, 1), -0.8f, 0, 4);   // unlit flat: one exact colour
  visual(colour_cube(255, 128, 0, 1), 0.8f, 0, 14);
  scene_setup();
  const Routine fog_set = instruction_row(instruction_find("fog_set")).routine;
  fog_set(20 * kMetre, 25 * kMetre, 0, 0, 0);  // both cubes nearer than the fog
  clear_back();
  render_pass(false);
  const RgbImage clear = back_buffer();
  const uint16_t orange = back_pixel(48, 60);
  ASSERT_EQ(back_pixel(89, 60), orange) << "the far cube is drawn in its own colour";
  ASSERT_NE(orange, scene_settings.background_pixel);

  // start 20 m > end 10 m: the start becomes the end; no fog before 10 m,
  // all fog colour after it.
  fog_set(20 * kMetre, 10 * kMetre, 0, 0, 0);
  EXPECT_EQ(instruction_row(instruction_find("fog_start")).routine(0, 0, 0, 0, 0), 10 * kMetre);
  EXPECT_EQ(instruction_row(instruction_find("fog_end")).routine(0, 0, 0, 0, 0), 10 * kMetre);
  clear_back();
  render_pass(false);
  const RgbImage fogged = back_buffer();
  int near_pixels = 0, far_pixels = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const size_t i = (size_t(y) * 160 + size_t(x)) * 3;
      const bool same = std::equal(&clear.rgb[i], &clear.rgb[i] + 3, &fogged.rgb[i]);
      if (x < 72) {
        ASSERT_TRUE(same) << "the near cube is untouched at " << x << ", " << y;
        near_pixels += back_pixel(x, y) == orange;
      } else if (!same) {
        ++far_pixels;
        ASSERT_EQ(back_pixel(x, y), scene_settings.background_pixel) << "wholly fog at " << x << ", " << y;
      }
    }
  EXPECT_GT(near_pixels, 400);
  EXPECT_GT(far_pixels, 40) << "the far cube's pixels became the fog colour";
}

}  // namespace
}  // namespace scene_test
