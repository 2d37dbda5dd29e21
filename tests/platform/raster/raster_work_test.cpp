// Work areas of the triangle routines: a draw through a work area that served
// other draws before, larger or smaller, gives exactly the pixels of a draw
// through a new one, and of a draw through the thread's own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/raster/raster.h"

namespace {

constexpr int kW = 64, kH = 48;

struct Draw {
  std::vector<RasterVertex> v;
  std::vector<uint32_t> idx;
};

// Random triangles over and beyond the target, some crossing the near plane,
// some with a vertex that is not a number, and some indices past the end (a
// work area that held more vertices before must not make those count).
Draw random_draw(uint32_t seed, int vertex_count, int triangle_count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-20, 80), depth(-0.2f, 1.0f), unit(0, 1), w(0.5f, 3);
  Draw d;
  for (int i = 0; i < vertex_count; ++i) {
    RasterVertex v;
    v.w = w(rng);
    v.x = pos(rng) * v.w;
    v.y = pos(rng) * v.w;
    v.z = depth(rng) * v.w;
    v.r = unit(rng), v.g = unit(rng), v.b = unit(rng), v.a = unit(rng);
    v.fog = unit(rng);
    if (i % 17 == 5) v.x = std::numeric_limits<float>::quiet_NaN();
    d.v.push_back(v);
  }
  std::uniform_int_distribution<int> pick(0, vertex_count - 1 + vertex_count / 4);
  for (int t = 0; t < 3 * triangle_count; ++t) d.idx.push_back(uint32_t(pick(rng)));
  return d;
}

std::vector<uint16_t> draw_into(const Draw& d, RasterWork* work, bool blend) {
  std::vector<uint16_t> color(size_t(kW) * kH, 0x1234), depth(size_t(kW) * kH, 0xFFFF);
  RasterTarget t;
  t.color = color.data();
  t.color_pitch = kW;
  t.depth = depth.data();
  t.depth_pitch = kW;
  t.width = kW;
  t.height = kH;
  RasterState s;
  s.clip = {0, 0, kW, kH};
  s.blend = blend;
  s.fog = true;
  s.fog_color = 0x406080;
  raster_draw_triangles(t, s, d.v.data(), int(d.v.size()), d.idx.data(), int(d.idx.size() / 3), work);
  color.insert(color.end(), depth.begin(), depth.end());
  return color;
}

TEST(RasterWork, ReusedWorkAreasDrawAsNewOnes) {
  struct Step {
    uint32_t seed;
    int vertices, triangles;
  };
  // Sizes going up, down and up again through one work area.
  const Step steps[] = {{1, 200, 120}, {2, 12, 30}, {3, 90, 60}, {4, 3, 1}, {5, 400, 200}, {6, 40, 80}};
  RasterWork* kept = raster_work_create();
  for (const Step& st : steps) {
    SCOPED_TRACE(st.seed);
    const Draw d = random_draw(st.seed, st.vertices, st.triangles);
    for (bool blend : {false, true}) {
      RasterWork* fresh = raster_work_create();
      const std::vector<uint16_t> want = draw_into(d, fresh, blend);
      raster_work_destroy(fresh);
      // The picture is not empty: something of the draw reached the target.
      int drawn = 0;
      for (int i = 0; i < kW * kH; ++i) drawn += want[size_t(i)] != 0x1234;
      if (st.triangles > 10) {
        EXPECT_GT(drawn, 0);
      }
      EXPECT_EQ(draw_into(d, kept, blend), want);
      EXPECT_EQ(draw_into(d, nullptr, blend), want);
    }
  }
  raster_work_destroy(kept);
  raster_work_destroy(nullptr);
}

}  // namespace
