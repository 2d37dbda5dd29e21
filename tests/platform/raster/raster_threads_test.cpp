// Drawing on several threads: the same pixels, byte for byte, for every
// thread count, whether draws are made one by one or gathered in a batch.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bench/raster_scenes.h"
#include "platform/raster/raster.h"

namespace {

struct Picture {
  std::vector<uint16_t> color, depth;
  bool operator==(const Picture&) const = default;
};

// Draws of every kind in one picture: the benchmark's grid of 30,000
// triangles in one draw (shared out on its own), then 60 draws of a few
// triangles each over every state family, gathered in a batch.
Picture draw_picture(int threads) {
  raster_threads_set(threads);
  GlimmerScene grid;
  glimmer_scene_init(grid, SceneKind{150, 100, SceneMode::fog});
  glimmer_scene_frame(grid);

  std::vector<uint32_t> texels(64 * 64);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint32_t(i * 2654435761u) | (i % 7 ? 0xFF000000u : 0x40000000u);
  RasterTexture tex;
  tex.texels = texels.data();
  tex.width_log2 = tex.height_log2 = 6;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-50, 700), unit(0, 1), wdist(0.5f, 3.0f);
  RasterTarget t;
  t.color = grid.color.data(), t.color_pitch = kSceneWidth, t.depth = grid.depth.data(), t.depth_pitch = kSceneWidth;
  t.width = kSceneWidth, t.height = kSceneHeight;
  RasterWork* work = raster_work_create();
  raster_batch_begin(work);
  for (int d = 0; d < 60; ++d) {
    std::vector<RasterVertex> v;
    std::vector<uint32_t> idx;
    for (int k = 0; k < 12; ++k) {
      RasterVertex p;
      const float w = wdist(rng);
      p.x = pos(rng) * w, p.y = pos(rng) * 0.7f * w, p.z = unit(rng) * w, p.w = w;
      p.r = unit(rng), p.g = unit(rng), p.b = unit(rng), p.a = unit(rng), p.fog = unit(rng);
      p.sr = unit(rng) * 0.3f, p.u = unit(rng) * 4, p.v = unit(rng) * 4;
      v.push_back(p);
      idx.push_back(uint32_t(k));
    }
    RasterState s;
    s.clip = {d % 5, d % 7, kSceneWidth - d % 3, kSceneHeight - d % 11};
    s.depth = RasterDepthMode(d % 3);
    s.texture = d % 4 ? &tex : nullptr;
    s.filter = d % 8 < 4 ? RasterFilter::linear : RasterFilter::nearest;
    s.perspective = d % 2;
    s.blend = d % 5 == 1;
    s.alpha_test = d % 6 == 2;
    s.fog = d % 3 == 1;
    s.fog_color = 0x336699;
    s.specular = d % 7 == 3;
    s.dither = d % 2 == 0;
    s.gouraud = d % 9 != 4;
    // The batch copies what it is given: the arrays go out of scope now.
    raster_draw_triangles(t, s, v.data(), int(v.size()), idx.data(), int(idx.size() / 3), work);
  }
  raster_batch_end(work);
  raster_work_destroy(work);
  return Picture{grid.color, grid.depth};
}

// A target taller than 64 bands of rows, with a grid that crosses the near
// plane and runs past the guard band (so its triangles are clipped into
// pieces over many bands) and triangles over the whole height: drawn as one
// large draw, then again in a batch of draws with each cull mode.
Picture draw_tall_picture(int threads) {
  raster_threads_set(threads);
  constexpr int kWidth = 160, kHeight = 1200, kCells = 24;
  Picture p{std::vector<uint16_t>(size_t(kWidth) * kHeight, 0x1234), std::vector<uint16_t>(size_t(kWidth) * kHeight, 0xFFFF)};
  RasterTarget t;
  t.color = p.color.data(), t.color_pitch = kWidth, t.depth = p.depth.data(), t.depth_pitch = kWidth;
  t.width = kWidth, t.height = kHeight;
  std::vector<RasterVertex> grid;
  std::vector<uint32_t> idx;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      RasterVertex v;
      v.w = 0.4f + 0.1f * float(j);
      v.x = (i == kCells ? 1e5f : float(i * kWidth) / (kCells - 2)) * v.w;
      v.y = float(j * kHeight) / kCells * v.w;
      v.z = (float(j) / kCells * 1.4f - 0.3f) * v.w;
      v.r = float(i) / kCells, v.g = float(j) / kCells, v.b = 0.5f, v.a = 1, v.fog = 1;
      grid.push_back(v);
    }
  for (uint32_t j = 0; j < kCells; ++j)
    for (uint32_t i = 0; i < kCells; ++i) {
      const uint32_t a = j * (kCells + 1) + i, b = a + kCells + 1;
      idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  const RasterVertex tall[3] = {{-40, -10, 0.5f, 1, 1, 0, 0, 1}, {200, 600, 0.2f, 1, 0, 1, 0, 1}, {10, 1300, 0.7f, 1, 0, 0, 1, 1}};
  const uint32_t tall_idx[3] = {0, 1, 2};
  RasterState s;
  s.clip = {0, 0, kWidth, kHeight};
  s.gouraud = true;
  s.dither = true;
  RasterWork* work = raster_work_create();
  raster_draw_triangles(t, s, grid.data(), int(grid.size()), idx.data(), int(idx.size() / 3), work);
  raster_batch_begin(work);
  for (RasterCull cull : {RasterCull::none, RasterCull::clockwise, RasterCull::counter_clockwise}) {
    s.cull = cull;
    s.blend = cull != RasterCull::none;
    for (RasterVertex& v : grid) v.z *= 0.9f;
    raster_draw_triangles(t, s, grid.data(), int(grid.size()), idx.data(), int(idx.size() / 3), work);
    raster_draw_triangles(t, s, tall, 3, tall_idx, 1, work);
  }
  raster_batch_end(work);
  raster_work_destroy(work);
  return p;
}

}  // namespace

TEST(RasterThreads, SamePixelsForAnyThreadCount) {
  const int before = raster_threads();
  const Picture one = draw_picture(1);
  for (int threads : {2, 3, 8}) {
    const Picture many = draw_picture(threads);
    EXPECT_EQ(raster_threads(), threads);
    EXPECT_TRUE(many == one) << threads << " threads";
  }
  const Picture tall_one = draw_tall_picture(1);
  for (int threads : {2, 5, 8}) EXPECT_TRUE(draw_tall_picture(threads) == tall_one) << threads << " threads, tall target";
  raster_threads_set(before);
}
