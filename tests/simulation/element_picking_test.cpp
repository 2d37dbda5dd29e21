// Picking: sprites and counters under the pointer on the pixels the overlay
// draws, the element under the pointer in a rendered 3D view (also through
// the brain pass), rays along an element's facing, and sprites placed on the
// screen position of an element.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "brain/brain_runtime.h"
#include "core/host_input.h"
#include "element_scene_fixture.h"
#include "ui/picture_bytes.h"
#include "ui/ui.h"

namespace {

using element_test::Brain;
using element_test::ref;
using picture_bytes::TestSurface;

class PickingRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    element_test::clean_world(9);
    ui_state.overlay_project_running = true;
  }
  void TearDown() override {
    ui_state.overlay_project_running = false;
    input_state.mouse_x = input_state.mouse_y = 0;
  }
};

std::string fixture(const std::string& name) { return test_support::fixtures_folder() + "pictures/" + name; }

void point_at(int x, int y) {
  input_state.mouse_x = x;
  input_state.mouse_y = y;
}

constexpr uint16_t kBackground = 0x1234;

TEST_F(PickingRoutines, SpritesArePickedOnTheirDrawnPixelsOnly) {
  // tree.pcx has holes of index 0 wherever x + y is a multiple of 5.
  load_sprite(make_text(fixture("tree.pcx")), 3);
  ElementState& s = element_test::element_showing(1, 3);
  s.position[0] = 100;
  s.position[1] = 50;
  const int32_t clip[4] = {100, 51, 105, 60};  // cuts the first row and the last two columns
  std::memcpy(s.dimension, clip, sizeof clip);
  TestSurface surface(640, 480, kBackground);
  draw_span_sprite(1, surface.surface());
  int drawn = 0;
  for (int y = 45; y < 64; ++y)
    for (int x = 95; x < 112; ++x) {
      point_at(x, y);
      const bool on_pixel = surface.at(x, y) != kBackground;
      drawn += on_pixel;
      EXPECT_EQ(routines::sprite_picked(ref(1), 0, 0, 0, 0), on_pixel ? -1 : 0) << x << ", " << y;
    }
  EXPECT_GT(drawn, 20);

  point_at(101, 52);
  ASSERT_EQ(routines::sprite_picked(ref(1), 0, 0, 0, 0), -1);
  s.flags &= ~kFlagVisible;
  EXPECT_EQ(routines::sprite_picked(ref(1), 0, 0, 0, 0), 0) << "hidden";
  s.flags |= kFlagVisible;
  element_test::tag_slot(4, "d3h.");
  s.current_picture = resource_addr(4);
  EXPECT_EQ(routines::sprite_picked(ref(1), 0, 0, 0, 0), 0) << "not a sprite";
}

TEST_F(PickingRoutines, TheCounterOnTopIsPickedOnItsDrawnPixels) {
  // Two counters overlapping by a glyph; the later one is drawn on top. A
  // third, later still, is hidden.
  const struct {
    int index, x, y, value;
  } counters[] = {{2, 200, 100, 56}, {5, 204, 101, 78}, {7, 200, 100, 88}};
  for (const auto& c : counters) {
    load_counter(make_text(fixture("counter13.pcx")), 10 + c.index);
    ElementState& e = element_test::element_showing(c.index, 10 + c.index);
    e.position[0] = c.x;
    e.position[1] = c.y;
    e.credits = c.value;
    e.dimension[0] = 10;  // two digits
  }
  element_state(7).flags &= ~kFlagVisible;
  // What each counter draws alone.
  std::vector<TestSurface> alone;
  for (int i : {2, 5}) {
    alone.emplace_back(640, 480, kBackground);
    CounterState c;
    ASSERT_TRUE(counter_state_of(element_state(i), c));
    draw_counter(c, alone.back().surface());
  }
  int top = 0, under = 0, under_x = 0, under_y = 0;
  for (int y = 98; y < 108; ++y)
    for (int x = 196; x < 216; ++x) {
      point_at(x, y);
      const bool on_top = alone[1].at(x, y) != kBackground;
      const bool below = alone[0].at(x, y) != kBackground && !on_top;
      top += on_top;
      under += below;
      if (below) under_x = x, under_y = y;
      EXPECT_EQ(routines::counter_picked(ref(5), 0, 0, 0, 0), on_top ? -1 : 0) << x << ", " << y;
      EXPECT_EQ(routines::counter_picked(ref(2), 0, 0, 0, 0), below ? -1 : 0) << x << ", " << y;
      EXPECT_EQ(routines::counter_picked(ref(7), 0, 0, 0, 0), 0);
    }
  EXPECT_GT(top, 10);
  EXPECT_GT(under, 10);

  // A counter reaching the bottom row is not drawn, so not picked.
  point_at(under_x, under_y);
  ASSERT_EQ(routines::counter_picked(ref(2), 0, 0, 0, 0), -1);
  element_state(2).position[1] = 475;
  point_at(under_x, under_y - 100 + 475);
  EXPECT_EQ(routines::counter_picked(ref(2), 0, 0, 0, 0), 0);
}

// A scene seen by camera 0 from the origin along +z: a red cube (element 1)
// in front of a larger green one (element 2); a hidden cube (element 3).
class ScenePicking : public PickingRoutines {
 protected:
  void SetUp() override {
    PickingRoutines::SetUp();
    scene_ = std::make_unique<element_test::RunScene>();
    scene_->camera(0, 0);
    scene_->cube(1, 1, 0, 0, 5, 0.5f, 0xFFFF0000u);
    scene_->cube(2, 2, 0, 0, 8, 1, 0xFF00FF00u);
    scene_->cube(3, 3, 1.5f, 0, 5, 0.5f, 0xFF0000FFu).flags &= ~kFlagVisible;
    scene_->render();
  }
  void TearDown() override {
    scene_.reset();
    PickingRoutines::TearDown();
  }
  // The element drawn at a pixel, told by its colour.
  int32_t drawn_at(int x, int y) const {
    switch (scene_->pixel(x, y)) {
      case 0xF800: return ref(1);
      case 0x07E0: return ref(2);
      case 0x0000: return 0;
      default: return -1;
    }
  }
  std::unique_ptr<element_test::RunScene> scene_;
};

TEST_F(ScenePicking, TheElementUnderThePointerIsTheOneDrawnThere) {
  std::set<int32_t> seen;
  for (int y = 100; y < 380; y += 7)
    for (int x = 150; x < 490; x += 7) {
      const int32_t drawn = drawn_at(x, y);
      ASSERT_NE(drawn, -1) << "an unexpected colour at " << x << ", " << y;
      point_at(x, y);
      EXPECT_EQ(routines::visual_picked_get(0, 0, 0, 0, 0), drawn) << x << ", " << y;
      seen.insert(drawn);
    }
  EXPECT_EQ(seen, (std::set<int32_t>{0, ref(1), ref(2)}));
  point_at(320 + 213, 240);  // where the hidden cube would be
  EXPECT_EQ(routines::visual_picked_get(0, 0, 0, 0, 0), 0);
  element_state(0).flags &= ~kFlagOn;
  point_at(320, 240);
  EXPECT_EQ(routines::visual_picked_get(0, 0, 0, 0, 0), 0) << "no active camera";
}

TEST_F(ScenePicking, ACameraPicksOnlyInsideItsOwnRectangle) {
  // Split screen: camera 4 shows the left half, camera 5 the right half,
  // both with the view of camera 0 (now off). A ray of camera 4 through the
  // middle of the right half would meet a cube at (5, 0, 5) that it does not
  // show there.
  element_state(0).flags &= ~kFlagOn;
  scene_->camera(4, 4, 0, 0, 320, 480);
  scene_->camera(5, 5, 320, 0, 320, 480);
  scene_->cube(6, 6, 5, 0, 5, 0.5f, 0xFF0000FFu);
  scene_->render();
  point_at(480, 240);
  EXPECT_EQ(routines::visual_picked_get(0, 0, 0, 0, 0), ref(1)) << "what camera 5 shows there";
  point_at(160, 240);
  EXPECT_EQ(routines::visual_picked_get(0, 0, 0, 0, 0), ref(1)) << "what camera 4 shows there";
}

TEST_F(ScenePicking, TheBrainPassKeepsThePickedElementForVisualPicked) {
  brain_runtime_reset();
  Brain b("var first\nvar second\nfirst = visual_picked(element#1)\nsecond = visual_picked(element#2)\n");
  ASSERT_TRUE(brain_compile.picking_flag);
  elements.last = 3;
  const struct {
    int x, y;
    int32_t first, second;
    const char* what;
  } tics[] = {
      {320, 240, -1, 0, "the red cube"},
      {10, 10, -1, 0, "nothing under the pointer: the last picked stays"},
      {400, 240, 0, -1, "the green cube"},
  };
  for (const auto& t : tics) {
    SCOPED_TRACE(t.what);
    point_at(t.x, t.y);
    brain_pass();
    EXPECT_EQ(Brain::variable(0), t.first);
    EXPECT_EQ(Brain::variable(1), t.second);
  }
  EXPECT_EQ(brain_runtime().picked_element, uint32_t(ref(2)));
}

TEST_F(ScenePicking, RaysAlongAnElementsFacingMoveTheMarkerToTheHit) {
  using routines::visual_ray;
  scene_->cube(4, 4, -3, 0, 0, 0.5f, 0xFF0000FFu);  // to the left of the origin
  scene_->place();
  ElementState& source = element_state(5);
  source.flags = kFlagOn;
  ElementState& marker = element_state(6);
  EXPECT_EQ(visual_ray(ref(5), ref(6), 0, 0, 0), ref(1)) << "straight ahead: the red cube";
  EXPECT_EQ(marker.position[0], 0);
  EXPECT_EQ(marker.position[2], 2304000) << "its front face, 4.5 metres ahead";

  source.rotation[1] = 46080;  // a quarter turn about y faces -x
  EXPECT_EQ(visual_ray(ref(5), 0, 0, 0, 0), ref(4));
  source.rotation[1] = 0;
  source.flags |= kFlagChildRotation;
  source.child_rotation[1] = 46080 + 184320;
  EXPECT_EQ(visual_ray(ref(5), ref(6), 0, 0, 0), ref(4)) << "the child rotation adds";
  EXPECT_EQ(marker.position[0], -1280000);
  source.flags &= ~kFlagChildRotation;

  source.rotation[0] = 46080;  // facing down: nothing there
  marker.position[0] = 77;
  EXPECT_EQ(visual_ray(ref(5), ref(6), 0, 0, 0), 0);
  EXPECT_EQ(marker.position[0], 77) << "no hit moves nothing";
  EXPECT_EQ(visual_ray(ref(5) + 1, ref(6), 0, 0, 0), 0);
}

TEST_F(ScenePicking, SpritesArePlacedWhereACameraSeesAnElement) {
  using routines::sprite_3d_pos;
  ElementState& target = element_state(7);
  ElementState& sprite = element_state(8);
  const struct {
    double x, y, z;
    int32_t sx, sy, depth;
  } cases[] = {
      {0, 0, 5, 320 + 3, 240 - 2, 2560000},
      {1, 1, 5, 320 + 128 + 3, 240 - 128 - 2, 2560000},
      {0, 0, 4100, 320 + 3, 240 - 2, 3906 * 512000},  // deeper than the limit
  };
  for (const auto& c : cases) {
    target.position[0] = int32_t(c.x * 512000);
    target.position[1] = int32_t(c.y * 512000);
    target.position[2] = int32_t(c.z * 512000);
    EXPECT_EQ(sprite_3d_pos(ref(7), 3, -2, ref(8), ref(0)), c.depth);
    EXPECT_EQ(sprite.position[0], c.sx);
    EXPECT_EQ(sprite.position[1], c.sy);
  }
  sprite.position[0] = 5;
  target.position[2] = 0;  // in the camera's own plane: no pixel
  EXPECT_EQ(sprite_3d_pos(ref(7), 0, 0, ref(8), ref(0)), 0);
  target.position[2] = 512000;
  EXPECT_EQ(sprite_3d_pos(ref(7), 0, 0, ref(8), ref(1)), 0) << "not a camera";
  EXPECT_EQ(sprite.position[0], 5);
}

}  // namespace
