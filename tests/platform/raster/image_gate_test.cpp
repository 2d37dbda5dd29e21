// The benchmarks' image gate: a picture passes against itself with the
// rounding two rasterisers differ by, and fails when shifted by one pixel,
// missing a band of rows, or drawn with a broken depth test.
#include <gtest/gtest.h>

#include <vector>

#include "bench/image_gate.h"
#include "bench/raster_scenes.h"

namespace {

// The grid scene of the benchmark (3,000 textured triangles) with a large
// triangle further away that the grid hides in part: depth decides what
// shows where they overlap.
std::vector<uint16_t> scene_with_overlap(RasterDepthMode depth) {
  GlimmerScene s;
  glimmer_scene_init(s, SceneKind{50, 30, SceneMode::tex});
  glimmer_scene_frame(s);
  RasterVertex v[3];
  const float corners[3][2] = {{100, 60}, {560, 200}, {240, 440}};
  for (int i = 0; i < 3; ++i) {
    v[i].x = corners[i][0], v[i].y = corners[i][1], v[i].z = 0.95f;
    v[i].r = 1, v[i].g = 0.9f, v[i].b = 0.1f;
  }
  const uint32_t idx[3] = {0, 1, 2};
  RasterTarget t;
  t.color = s.color.data(), t.color_pitch = kSceneWidth, t.depth = s.depth.data(), t.depth_pitch = kSceneWidth;
  t.width = kSceneWidth, t.height = kSceneHeight;
  RasterState st;
  st.clip = {0, 0, kSceneWidth, kSceneHeight};
  st.depth = depth;
  raster_draw_triangles(t, st, v, 3, idx, 1);
  return s.color;
}

}  // namespace

TEST(ImageGate, PassesRoundingAndFailsShiftsMissingRowsAndBrokenDepth) {
  const int background = raster_pixel(0, 0, 64);
  const std::vector<uint16_t> good = scene_with_overlap(RasterDepthMode::test_write);
  const size_t n = good.size();

  // One level off in a channel of every tenth pixel, and a few pixels far off:
  // what two correct rasterisers differ by.
  std::vector<uint16_t> rounded = good;
  for (size_t i = 0; i < n; i += 10) rounded[i] ^= 1;
  for (size_t i = 0; i < 40; ++i) rounded[1000 + i * 4000] ^= 0xF800;

  std::vector<uint16_t> shifted(n, uint16_t(background));
  for (int y = 0; y < kSceneHeight; ++y)
    for (int x = 1; x < kSceneWidth; ++x) shifted[size_t(y) * kSceneWidth + x] = good[size_t(y) * kSceneWidth + x - 1];

  // The bottom 5 % of the grid's rows not drawn.
  std::vector<uint16_t> missing = good;
  for (int y = 96 + 288 * 95 / 100; y < 96 + 288; ++y)
    for (int x = 0; x < kSceneWidth; ++x) missing[size_t(y) * kSceneWidth + x] = uint16_t(background);

  const std::vector<uint16_t> no_depth = scene_with_overlap(RasterDepthMode::none);

  const ImageComparison same = compare_images(good.data(), good.data(), n, background);
  EXPECT_TRUE(same.passed());
  EXPECT_EQ(same.max_difference, 0);
  // Only what the scene drew counts: the grid and the triangle, not the clear.
  EXPECT_GT(same.drawn, 92160u);
  EXPECT_LT(same.drawn, n / 2);

  const ImageComparison near = compare_images(rounded.data(), good.data(), n, background);
  EXPECT_TRUE(near.passed()) << near.summary();
  EXPECT_EQ(near.max_difference, 255);

  const struct {
    const char* name;
    const std::vector<uint16_t>& picture;
  } faults[] = {{"shifted by one pixel", shifted}, {"bottom rows missing", missing}, {"depth test broken", no_depth}};
  for (const auto& f : faults) {
    const ImageComparison c = compare_images(f.picture.data(), good.data(), n, background);
    EXPECT_FALSE(c.passed()) << f.name << ": " << c.summary();
  }
  // Nothing drawn on either side is no comparison at all.
  const std::vector<uint16_t> empty(n, uint16_t(background));
  EXPECT_FALSE(compare_images(empty.data(), empty.data(), n, background).passed());
  // Without a background every pixel counts.
  EXPECT_EQ(compare_images(empty.data(), empty.data(), n, -1).drawn, n);
}
