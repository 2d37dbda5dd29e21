// The ground and volume instructions on small maps built for each test: the
// surface chosen under a point, heights on slopes, the slope, its push and
// the tilt to it, bouncing off the map's edge, the inside test of a closed
// solid and the bounces off its walls; and a brain that drops an element on
// a real terrain until it rests on its surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "brain/instruction_table.h"
#include "core/math_tables.h"
#include "element_fixture.h"
#include "core/element_record.h"
#include "scene/ground.h"
#include "simulation/collisions.h"

namespace {

using element_test::ref;
using Tri = GroundTriangle;

constexpr int32_t kMm = 512;  // position units per millimetre

// A square x, z in [-h, h] millimetres of the plane y = a x + b z + c, as two
// triangles whose normal points up.
std::vector<Tri> plane(int32_t h, double a, double b, int32_t c) {
  auto y = [&](int32_t x, int32_t z) { return int32_t(std::lround(a * x + b * z + c)); };
  return {Tri{-h, y(-h, -h), -h, -h, y(-h, h), h, h, y(h, h), h},
          Tri{-h, y(-h, -h), -h, h, y(h, h), h, h, y(h, -h), -h}};
}

std::vector<Tri> operator+(std::vector<Tri> a, const std::vector<Tri>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The same triangles facing down (vertices 2 and 3 swapped).
std::vector<Tri> facing_down(std::vector<Tri> tris) {
  for (Tri& t : tris) {
    std::swap(t.x2, t.x3);
    std::swap(t.y2, t.y3);
    std::swap(t.z2, t.z3);
  }
  return tris;
}

class Ground : public ::testing::Test {
 protected:
  void SetUp() override {
    element_test::clean_world(3);
    ground_init();
  }
  void TearDown() override {
    collision_state.ground_element = collision_state.volume_element = 0;
    resource_slots_reset();
  }
  // Element `i` becomes a BOUNDARY whose map (in slot i) holds the triangles.
  static void boundary(int i, const std::vector<Tri>& tris) {
    std::vector<uint8_t> file(kGroundHeaderBytes + tris.size() * sizeof(Tri) + kGroundGridBytes + (8u << 20));
    std::memcpy(file.data() + kGroundHeaderBytes, tris.data(), tris.size() * sizeof(Tri));
    const uint32_t size =
        ground_map_build(file.data(), uint32_t(file.size()), int32_t(tris.size()), 0, 64, GroundMapMethod::fast);
    ASSERT_NE(size, 0u);
    ASSERT_TRUE(load_ground_map_bytes(file.data(), size, i));
    element_test::element_showing(i, i);
  }
  // Element 0 at (x, y, z) millimetres with a box of ±half and a radius.
  static ElementState& body(int32_t x, int32_t y, int32_t z, int32_t radius = 100, int32_t half = 1000) {
    ElementState& e = element_test::element_showing(0, 0);
    std::memcpy(resource_entry(0).tag, "d3v.", 4);
    e.position[0] = x * kMm, e.position[1] = y * kMm, e.position[2] = z * kMm;
    e.radius = radius;
    const int32_t d[6] = {half, half, half, -half, -half, -half};
    std::memcpy(e.dimension, d, sizeof d);
    return e;
  }
  static int32_t call(Routine r, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0, int32_t e = 0) {
    return r(a, b, c, d, e);
  }
};

TEST_F(Ground, WithoutABoundaryTheGroundIsZero) {
  ElementState& e = body(300, 700, -200);
  e.velocity[0] = 1000;
  EXPECT_EQ(call(routines::ground_level, ref(0)), 0);
  EXPECT_EQ(call(routines::above_ground_level, ref(0)), 700 * kMm);
  call(routines::over_ground, ref(0), 55);
  EXPECT_EQ(e.position[1], 55);
  EXPECT_EQ(call(routines::ground_slope, ref(0)), 0);
  EXPECT_EQ(call(routines::ground_color_rebound, ref(0), 1000), 0);
  call(routines::over_ground_g, ref(0), 0, 5000);
  EXPECT_EQ(e.velocity[0], 1000);
  EXPECT_EQ(call(routines::inside_volume, ref(0)), 0);
  EXPECT_EQ(call(routines::ground_color, ref(0)), 0);
}

TEST_F(Ground, SelectionTakesBoundariesOnly) {
  boundary(1, plane(10000, 0, 0, 100));
  boundary(2, plane(10000, 0, 0, 200));
  ground_init();
  EXPECT_EQ(collision_state.ground_element, element_ref(2)) << "the last boundary";
  EXPECT_EQ(collision_state.volume_element, 0u);
  body(0, 1000, 0);
  EXPECT_EQ(call(routines::ground_level, ref(0)), 200 * kMm);
  call(routines::ground_set, ref(0));  // a visual: ignored
  call(routines::ground_set, 12345);
  EXPECT_EQ(collision_state.ground_element, element_ref(2));
  call(routines::ground_set, ref(1));
  EXPECT_EQ(call(routines::ground_level, ref(0)), 100 * kMm);
  call(routines::ground_set, 0);
  EXPECT_EQ(call(routines::ground_level, ref(0)), 0);
  call(routines::volume_set, ref(3));  // no resource: ignored
  EXPECT_EQ(collision_state.volume_element, 0u);
}

// A road at height 0 under a bridge 5 m up that covers z from -2 m to 2 m.
TEST_F(Ground, SurfacesBetweenThePointAndAStepAboveWinThenTheHighestBelow) {
  std::vector<Tri> bridge = plane(2000, 0, 0, 5000);
  for (Tri& t : bridge) t.x1 = t.x1 * 5, t.x2 = t.x2 * 5, t.x3 = t.x3 * 5;  // 10 m along x
  boundary(1, plane(20000, 0, 0, 0) + bridge);
  ground_init();
  struct Case {
    const char* what;
    int32_t y, radius, ground;
  };
  for (const Case& c : {Case{"at road level, radius under the clearance", 0, 1000, 0},
                        Case{"standing on the bridge", 5000, 1000, 5000},
                        Case{"just under the bridge, within the step", 4500, 1000, 5000},
                        Case{"above the bridge", 9000, 1000, 5000},
                        Case{"between road and bridge, the step short of it", 2000, 1000, 0}}) {
    body(0, c.y, 0, c.radius);
    EXPECT_EQ(call(routines::ground_level, ref(0)), c.ground * kMm) << c.what;
    EXPECT_NE(collision_state.last_ground_triangle, nullptr) << c.what;
  }
  // Beside the road's end only the bridge is there: its height, even when
  // it is above the step, but no triangle was chosen.
  boundary(1, bridge);
  body(-5000, 0, 1500, 100);  // off the diagonal where both bridge triangles meet
  EXPECT_EQ(call(routines::ground_level, ref(0)), 5000 * kMm);
  EXPECT_EQ(collision_state.last_ground_triangle, nullptr);
  body(0, 0, 3000, 100);
  EXPECT_EQ(call(routines::ground_level, ref(0)), 0) << "no triangle holds the point";
}

TEST_F(Ground, OverGroundOnASlopeAndTheSlopeMeasure) {
  boundary(1, plane(10000, 0, 1, 0));  // rises 45 degrees towards +z
  ground_init();
  ElementState& e = body(1000, 9000, 2000);
  e.velocity[1] = -700;
  call(routines::over_ground, ref(0), 100);
  EXPECT_EQ(e.position[1], 2000 * kMm + 100);
  EXPECT_EQ(e.velocity[1], 0);
  EXPECT_EQ(call(routines::above_ground_level, ref(0)), 100);
  EXPECT_EQ(call(routines::ground_slope, ref(0)), 32583) << "46,080 x sin 45 degrees";
  boundary(1, plane(10000, 0, 0, 300));
  EXPECT_EQ(call(routines::ground_slope, ref(0)), 0) << "flat ground";
  boundary(1, plane(10000, 0.5, 0, 0));
  EXPECT_EQ(call(routines::ground_slope, ref(0)), int32_t(46080 * std::sin(std::atan(0.5))));
}

TEST_F(Ground, SlopeForcePushesDownhill) {
  boundary(1, plane(10000, 0, 1, 0));
  ground_init();
  ElementState& e = body(0, 0, 0);
  e.velocity[1] = 99;
  call(routines::over_ground_g, ref(0), 0, 1000);
  EXPECT_EQ(e.velocity[0], 0);
  EXPECT_EQ(e.velocity[2], -707) << "down the slope, 1000 x sin 45 degrees";
  EXPECT_EQ(e.velocity[1], 0);
  slope_force(e, 0);
  EXPECT_EQ(e.velocity[2], -707);
  // The same plane wound the other way has its normal down: the push points uphill.
  boundary(1, facing_down(plane(10000, 0, 1, 0)));
  e.velocity[2] = 0;
  slope_force(e, 1000);
  EXPECT_EQ(e.velocity[2], 707);
}

TEST_F(Ground, OverGroundSlopeTiltsToTheGround) {
  struct Case {
    const char* what;
    double a, b;
    int axis;       // 0: x rotation, 2: z rotation
    bool positive;  // a small positive angle, else a small negative one
  };
  for (const Case& c : {Case{"nose lower than the tail", 0, -0.5, 0, true}, Case{"nose up", 0, 0.5, 0, false},
                        Case{"right side higher", 0.5, 0, 2, true}, Case{"left side higher", -0.5, 0, 2, false}}) {
    boundary(1, plane(10000, c.a, c.b, 2000));
    ground_init();
    ElementState& e = body(0, 6000, 0);
    e.spin[0] = e.spin[2] = 77;
    call(routines::over_ground_slope, ref(0), 10, 0);
    const int32_t r = angle_normalise(e.rotation[c.axis]);
    EXPECT_EQ(r > 0 && r < kFullTurn / 4, c.positive) << c.what << ": " << r;
    EXPECT_EQ(r > kFullTurn * 3 / 4, !c.positive) << c.what << ": " << r;
    EXPECT_EQ(angle_normalise(e.rotation[2 - c.axis]), 0) << c.what;
    EXPECT_EQ(e.spin[0], 0);
    EXPECT_EQ(e.spin[2], 0);
    // The mean of the feelers' heights of a plane is its height at the middle.
    EXPECT_NEAR(e.position[1], 2000 * kMm + 10, kMm) << c.what;
  }
}

TEST_F(Ground, BoundaryReboundAtTheMapsEdge) {
  boundary(1, plane(10000, 0, 0, 0));
  ground_init();
  ElementState& e = body(0, 0, 0);
  e.velocity[0] = 5000;
  const Routine boundary_rebound = instruction_row(instruction_find("boundary_rebound")).routine;
  EXPECT_EQ(call(boundary_rebound, ref(0), 1000 * kMm), 0) << "ground all around";
  EXPECT_EQ(e.velocity[0], 5000);
  // Half a metre from the edge at x = 10 m, moving towards it: the probe at
  // 225 degrees finds no ground within reach, and the velocity's part
  // towards it turns back.
  e.position[0] = 9500 * kMm;
  EXPECT_EQ(call(routines::ground_color_rebound, ref(0), 1000 * kMm), -1);
  EXPECT_NEAR(e.velocity[0], 0, 10);
  EXPECT_NEAR(e.velocity[2], 5000, 10);
}

// A closed box x, z from -1 m to 1 m and y from 0 to 2 m: its top faces up
// and its bottom faces down (out of the solid); walls are never listed.
class Volumes : public Ground {
 protected:
  void SetUp() override {
    Ground::SetUp();
    boundary(2, plane(1000, 0, 0, 2000) + facing_down(plane(1000, 0, 0, 0)));
    call(routines::volume_set, ref(2));
    ASSERT_EQ(collision_state.volume_element, element_ref(2));
  }
};

TEST_F(Volumes, InsideTestOfAClosedBox) {
  struct Case {
    const char* what;
    int32_t x, y;
    int32_t inside;
  };
  for (const Case& c : {Case{"inside", 0, 1000, -1}, Case{"above", 0, 3000, 0}, Case{"below", 0, -500, 0},
                        Case{"exactly on the top face", 0, 2000, 0}, Case{"exactly on the bottom face", 0, 0, -1},
                        Case{"beside", 1500, 1000, 0}}) {
    body(c.x, c.y, 300);
    EXPECT_EQ(call(routines::inside_volume, ref(0)), c.inside) << c.what;
  }
  // Surfaces within `above` over the point or less than -below under it count at once.
  EXPECT_EQ(volume_contains(0, 0, 2100 * kMm, 0, 0), 0);
  EXPECT_EQ(volume_contains(0, 0, 2100 * kMm, 0, -200 * kMm), 1);
  EXPECT_EQ(volume_contains(0, 0, -100 * kMm, 0, 0), 0);
  EXPECT_EQ(volume_contains(0, 0, -100 * kMm, 200 * kMm, 0), 1);
  call(routines::volume_set, 0);
  EXPECT_EQ(volume_contains(0, 0, 1000 * kMm, 0, 0), 0);
}

TEST_F(Volumes, ReboundTurnsTheSpeedAwayFromTheTouchedSide) {
  ElementState& e = body(1200, 1000, 0);
  e.velocity[0] = -5120, e.velocity[1] = 300;
  // The probes at 45, 90 and 135 degrees (towards -x) reach into the box.
  EXPECT_EQ(call(routines::volume_rebound, ref(0), 300 * kMm, 0, 0), -1);
  EXPECT_EQ(e.velocity[0], 5120);
  EXPECT_EQ(e.velocity[2], 0);
  EXPECT_EQ(e.velocity[1], -300);
  // In box mode the probes are the feelers of the element's box.
  ElementState& boxed = body(1200, 1000, 0, 100, 300);
  boxed.velocity[0] = -5120;
  EXPECT_EQ(call(routines::volume_rebound, ref(0), 0, 0, 0), -1);
  EXPECT_GT(boxed.velocity[0], 0);
  ElementState& far = body(5000, 1000, 0);
  far.velocity[0] = -5120;
  EXPECT_EQ(call(routines::volume_rebound, ref(0), 300 * kMm, 0, 0), 0);
  EXPECT_EQ(far.velocity[0], -5120);
}

TEST_F(Volumes, SlideAndCushionedBounce) {
  // Sliding: the way out along the contact does not slow the element down
  // here, so it bounces as volume_rebound does (the y velocity ends as it was).
  ElementState& e = body(1200, 1000, 0);
  e.velocity[0] = -5120, e.velocity[1] = 300;
  EXPECT_EQ(call(routines::volume_slide, ref(0), 300 * kMm, 0, 0, -1), -1);
  EXPECT_EQ(e.position[0], 1200 * kMm);
  EXPECT_EQ(e.velocity[0], 5120);
  EXPECT_EQ(e.velocity[1], 300);
  // Cushioned: the push of the rebound speed moves the element, reduced by
  // s bits; the speed across the wall is kept at a hundredth, along it cut.
  struct Case {
    int32_t s, push;
  };
  for (const Case& c : {Case{0, 5120}, Case{1, 2560}, Case{2, 1280}, Case{3, 640}, Case{32, 0}, Case{-7, 5120}}) {
    ElementState& k = body(1200, 1000, 0);
    k.velocity[0] = -5120, k.velocity[2] = 0;
    EXPECT_EQ(call(routines::volume_slide, ref(0), 300 * kMm, 0, 0, c.s), -1) << c.s;
    EXPECT_EQ(k.position[0] - 1200 * kMm, c.push) << c.s;
    EXPECT_EQ(k.velocity[0], 320) << c.s;
    EXPECT_EQ(k.velocity[2], 0) << c.s;
  }
  body(5000, 1000, 0);
  EXPECT_EQ(call(routines::volume_slide, ref(0), 300 * kMm, 0, 0, 0), 0);
}

// A brain with gravity that keeps its element on the ground, run tic by tic
// after the collision pass, drops the element onto a real rock terrain.
TEST_F(Ground, DroppedElementComesToRestOnARealTerrain) {
  REQUIRE_ASSETS();
  const std::string folder = test_support::temp_folder();
  test_support::write_file(folder + "fels.3ds",
                           test_support::read_file(test_support::assets_folder() + "3ds/fels.3ds"));
  std::vector<std::string> fields(40, "0");
  fields[0] = "rock";
  fields[1] = folder + "fels.m3d";
  fields[35] = std::to_string(kTypeBoundary);
  std::string record;
  for (size_t k = 0; k < fields.size(); ++k) record += (k ? "|" : "") + fields[k];
  text_assign(text_values.element_table[1], record);
  ASSERT_TRUE(ground_map_prepare(1));
  load_ground_map(make_text(folder + "fels.m3d"), 1);
  element_test::element_showing(1, 1);
  ground_init();
  ASSERT_EQ(collision_state.ground_element, element_ref(1));

  // Above the middle of the map's first triangle, well over the highest point.
  GroundMapView view;
  ASSERT_TRUE(ground_map_view(resource_entry(1), view));
  const Tri* tris = reinterpret_cast<const Tri*>(view.block);
  int32_t top = INT32_MIN;
  for (uint32_t k = 0; k < view.triangle_bytes / sizeof(Tri); ++k)
    top = std::max({top, tris[k].y1, tris[k].y2, tris[k].y3});
  const int32_t x = (tris[0].x1 + tris[0].x2 + tris[0].x3) / 3, z = (tris[0].z1 + tris[0].z2 + tris[0].z3) / 3;

  element_test::Brain brain(
      "gravity(element, 0, -2000, 0)\n"
      "velocity_update(element)\n"
      "if above_ground_level(element) < 0\n"
      "  over_ground(element, 0)\n"
      "endif\n");
  ElementState& e = body(x, top + 5000, z, 2000);
  e.flags |= kFlagCollisions;
  area_clear(Area::collision_table);
  collision_init();
  int32_t landed = -1;
  for (int tic = 0; tic < 300; ++tic) {
    collision_pass();
    brain.run();
    if (landed < 0 && e.velocity[1] == 0) landed = tic;
  }
  ASSERT_GE(landed, 0) << "the element never reached the ground";
  const int32_t rest = e.position[1];
  EXPECT_EQ(rest, ground_height(e.position[0], e.position[2], e.position[1], e.radius));
  ASSERT_NE(collision_state.last_ground_triangle, nullptr) << "a triangle of the terrain holds it";
  EXPECT_EQ(rest, plane_height(*collision_state.last_ground_triangle, x, z) * kMm);
  EXPECT_LT(rest, (top + 1) * kMm);
  for (int tic = 0; tic < 30; ++tic) {
    collision_pass();
    brain.run();
  }
  EXPECT_EQ(e.position[1], rest) << "it stays at rest";
  EXPECT_EQ(e.position[0], x * kMm);
  EXPECT_EQ(e.position[2], z * kMm);
}

}  // namespace
