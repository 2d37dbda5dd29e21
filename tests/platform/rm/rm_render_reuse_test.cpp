// A device keeps its render's working storage from one picture to the next:
// whatever it drew before, a scene comes out exactly as a new device draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"
#include "rm_busy_scene.h"
#include "rm_test_scene.h"

namespace rm_test {
namespace {

// The picture of `source`'s scene through its camera, drawn by the device of
// `target` over its whole buffer.
std::vector<uint16_t> draw_on(TestScene& target, TestScene& source) {
  RmViewport* vp = rm_viewport_create(target.device, source.camera, 0, 0, target.width, target.height);
  rm_viewport_set_field(vp, rm_viewport_field(source.viewport));
  rm_viewport_set_front(vp, rm_viewport_front(source.viewport));
  rm_viewport_set_back(vp, rm_viewport_back(source.viewport));
  rm_viewport_clear(vp, kRmClearTarget | kRmClearZbuffer);
  rm_viewport_render(vp, source.scene);
  rm_release(vp);
  return target.pixels;
}

int differing_pixels(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// A scene of its own: one lit box, nothing translucent, one light.
struct PlainScene {
  TestScene s;
  PlainScene() {
    RmMesh* box = make_box(1, 1, 1);
    rm_mesh_set_color_rgb(box, 0.4f, 0.8f, 0.6f);
    rm_mesh_generate_normals(box, 0.5f, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
    RmFrame* f = rm_frame_create(s.scene);
    rm_frame_set_position(f, s.scene, 0.5f, 0, 6);
    rm_frame_set_orientation(f, s.scene, 0.4f, -0.5f, 0.8f, 0, 1, 0);
    rm_frame_add_visual(f, box);
    RmLight* light = rm_light_create_rgb(RmLightType::directional, 0.8f, 0.8f, 0.8f);
    rm_frame_add_light(s.scene, light);
    rm_release(light);
    rm_release(f);
    rm_release(box);
  }
};

TEST(RmRenderReuse, ADeviceDrawsEachSceneAsANewDeviceDoes) {
  TestScene big_s, small_s;
  BusyScene big(big_s, 3), small(small_s, 1);
  PlainScene plain;
  big.step(0.4f);
  small.step(1.1f);
  struct Case {
    const char* name;
    std::vector<TestScene*> before;  // drawn by the device first, in order
    TestScene* scene;
  };
  const Case cases[] = {
      {"plain after the large one", {&big_s}, &plain.s},
      {"small after large", {&big_s}, &small_s},
      {"large after small", {&small_s}, &big_s},
      {"large after plain, small and large", {&plain.s, &small_s, &big_s}, &big_s},
      {"small after large and plain", {&big_s, &plain.s}, &small_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScene fresh, used;
    const std::vector<uint16_t> want = draw_on(fresh, *c.scene);
    for (TestScene* b : c.before) draw_on(used, *b);
    const std::vector<uint16_t> got = draw_on(used, *c.scene);
    EXPECT_EQ(differing_pixels(got, want), 0);
  }
}

TEST(RmRenderReuse, AMovingSceneDrawsEachPictureAsANewDeviceDoes) {
  // One device follows the scene through its motion; each picture is also
  // drawn by a device that has drawn nothing else.
  TestScene s;
  BusyScene busy(s, 2);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    busy.step(0.5f * float(i));
    s.render();
    TestScene fresh;
    EXPECT_EQ(differing_pixels(s.pixels, draw_on(fresh, s)), 0);
  }
}

TEST(RmRenderReuse, TheBusySceneDrawsEveryKindOfPixel) {
  // The scene the reuse and allocation checks rely on shows translucent
  // blends, fog, the keyed texture and the wireframe: far more than the
  // background, and many colours.
  TestScene s;
  BusyScene busy(s, 2);
  s.render();
  const uint16_t background = raster_pixel(0x20, 0x30, 0x40);
  int drawn = 0;
  std::vector<uint16_t> colours;
  for (uint16_t p : s.pixels) {
    drawn += p != background;
    if (colours.size() < 200 && std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
  }
  EXPECT_GT(drawn, int(s.pixels.size()) / 3);
  EXPECT_GE(colours.size(), 100u);
}

}  // namespace
}  // namespace rm_test
