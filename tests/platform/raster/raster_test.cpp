// The rasteriser: the fill rule, the fast rasteriser against the reference
// in every state, clipping, bad input, lines and the pixel format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/raster.h"

namespace {

// Draws triangles and lines into small 16-bit colour and depth images in memory and checks which
// pixels changed. Buffers owns both images and lends them out as a RasterTarget, full_state
// supplies a state clipped to the whole image, and at places vertices by screen position. The
// results are compared with coverage worked out from geometry, with what
// raster_reference_draw_triangles makes of the same input, or with fixed values. Tests share no
// state, and their random scenes use fixed seeds, so a failure repeats on the same build. Coverage
// checks rely on the default vertex colour being white, which stands out from a zero background.
struct Buffers {
  int width, height;
  std::vector<uint16_t> color, depth;
  // The default depth 0xFFFF is the farthest value, so a first draw at z 0.5 passes the depth
  // test. Widening w to size_t before the multiplication keeps the product out of int.
  Buffers(int w, int h, uint16_t c = 0, uint16_t d = 0xFFFF)
      : width(w), height(h), color(size_t(w) * h, c), depth(size_t(w) * h, d) {}
  // The target only points into the two vectors, so this object must outlive it and the vectors
  // must not be resized meanwhile. Pitches count pixels, not bytes, and equal the width, which is
  // why the tests can index a pixel as y * width + x.
  RasterTarget target() {
    RasterTarget t;
    t.color = color.data();
    t.color_pitch = width;
    t.depth = depth.data();
    t.depth_pitch = width;
    t.width = width;
    t.height = height;
    return t;
  }
};

// Fields other than the clip keep their defaults, which include a depth mode that needs a depth
// buffer. Tests that care only about coverage switch depth to none.
RasterState full_state(int w, int h) {
  RasterState s;
  s.clip = {0, 0, w, h};
  return s;
}

// Takes the position as it is after the division by w and multiplies w back in, so the
// rasteriser's own division returns it. For example at(10, 20, 0.5, 2) stores x 20, y 40, z 1 and
// w 2, which lands on pixel position 10, 20 at depth 0.5.
RasterVertex at(float x, float y, float z = 0.5f, float w = 1.0f) {
  RasterVertex v;
  v.x = x * w;
  v.y = y * w;
  v.z = z * w;
  v.w = w;
  return v;
}

// Pixels covered by each triangle drawn alone, summed.
std::vector<int> coverage_counts(int w, int h, const std::vector<RasterVertex>& v, const std::vector<uint32_t>& idx) {
  std::vector<int> count(size_t(w) * h, 0);
  RasterState s = full_state(w, h);
  s.depth = RasterDepthMode::none;
  // Testing t + 2 rather than size - 2 avoids unsigned wrap-around on a list of fewer than two
  // indices, and leaves out an incomplete triangle at the end.
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    // A new buffer per triangle is what makes double coverage visible: in a shared one the second
    // write of the same white would look like the first.
    Buffers b(w, h);
    raster_draw_triangles(b.target(), s, v.data(), int(v.size()), &idx[t], 1);
    for (size_t i = 0; i < b.color.size(); ++i) count[i] += b.color[i] != 0;
  }
  return count;
}

TEST(RasterFillRule, SharedEdgesAreDrawnExactlyOnce) {
  // A grid of quads whose corners sit on pixel centres and pixel corners,
  // cut along both diagonals, and random fans with sub-pixel corners.
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int w = 48, h = 40;
    std::vector<RasterVertex> v;
    std::vector<uint32_t> idx;
    std::uniform_real_distribution<float> jitter(-3, 3);
    const float cx = 24 + jitter(rng), cy = 20 + jitter(rng);
    const int n = 5 + round % 7;
    // The radius runs from 8 to 20 pixels. With the centre's y between 17 and 23 in a 40 pixel
    // high target, the largest fans can reach past the top and bottom edges, so clipping is
    // exercised too.
    const float radius = 8 + float(round % 9) * 1.5f;
    v.push_back(at(cx, cy));
    for (int i = 0; i < n; ++i) {
      const float a = 6.2831853f * float(i) / float(n) + float(round) * 0.1f;
      float x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
      // Odd rounds snap the rim but not the hub: a rim corner at 12.8 moves to 12.5, the centre of
      // pixel 12. Even rounds keep corners at arbitrary sub-pixel places.
      if (round % 2) {  // snap to pixel centres: edges then run through centres exactly
        x = std::floor(x) + 0.5f;
        y = std::floor(y) + 0.5f;
      }
      v.push_back(at(x, y));
    }
    for (int i = 0; i < n; ++i) {
      idx.push_back(0);
      idx.push_back(uint32_t(1 + i));
      // The remainder closes the fan. With n = 5 the last triangle is 0, 5, 1, so it shares its
      // edge with the first and the hub is fully surrounded.
      idx.push_back(uint32_t(1 + (i + 1) % n));
    }
    const std::vector<int> count = coverage_counts(w, h, v, idx);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_LE(count[size_t(y) * w + x], 1) << "pixel " << x << "," << y << " drawn twice";
        // A centre well inside the fan's outline must be drawn once.
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        bool inside = true;
        for (int i = 0; i < n && inside; ++i) {
          const RasterVertex& a = v[size_t(1 + i)];
          const RasterVertex& b = v[size_t(1 + (i + 1) % n)];
          // Divided by the edge length, the cross product is the distance in pixels of the centre
          // from the edge, positive on one side. Demanding more than 0.01 leaves out centres on or
          // almost on the outline, where rounding or the fill rule decides. The coordinates can be
          // used directly because these vertices have w = 1.
          const float cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
          const float len = std::hypot(b.x - a.x, b.y - a.y);
          inside = cross / len > 0.01f;
        }
        // The fan winds one way; test the other way when it winds the other.
        if (!inside) {
          inside = true;
          for (int i = 0; i < n && inside; ++i) {
            const RasterVertex& a = v[size_t(1 + i)];
            const RasterVertex& b = v[size_t(1 + (i + 1) % n)];
            const float cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
            inside = -cross / std::hypot(b.x - a.x, b.y - a.y) > 0.01f;
          }
        }
        // Centres near or outside the outline are held only to the upper limit of one above.
        if (inside) {
          ASSERT_EQ(count[size_t(y) * w + x], 1) << "pixel " << x << "," << y << " missed";
        }
      }
  }
}

TEST(RasterFillRule, TopAndLeftEdgesBelongToTheTriangle) {
  // A 4 × 4 square with corners on pixel centres: the centres on its top and
  // left sides are drawn, those on the bottom and right are not.
  const std::vector<RasterVertex> v = {at(2.5f, 2.5f), at(6.5f, 2.5f), at(6.5f, 6.5f), at(2.5f, 6.5f)};
  // The two halves meet along the diagonal through the centres 2.5, 2.5 to 5.5, 5.5. Those four
  // pixels must come from exactly one half, so the expected count of 1 checks the shared edge as
  // well as the outline.
  const std::vector<uint32_t> idx = {0, 1, 2, 0, 2, 3};
  const std::vector<int> count = coverage_counts(10, 10, v, idx);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(count[size_t(y) * 10 + x], (x >= 2 && x < 6 && y >= 2 && y < 6) ? 1 : 0);
}

TEST(RasterFillRule, FastAndReferenceCoverTheSamePixels) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> pos(-30, 90), depth(-0.3f, 1.3f), wdist(0.3f, 3.0f);
  RasterState s = full_state(64, 48);
  // The clip is smaller than the target on all four sides, while positions reach well beyond it,
  // so both rasterisers must stop at the clip and not merely at the image border.
  s.clip = {2, 1, 61, 46};
  s.depth = RasterDepthMode::none;
  for (int t = 0; t < 400; ++t) {
    std::vector<RasterVertex> v;
    for (int k = 0; k < 3; ++k) {
      // Every fourth triangle has its corners on quarter pixels, where edges
      // meet centres exactly.
      float x = pos(rng), y = pos(rng);
      // Rounding to quarters turns 10.37 into 10.25: 41.48 becomes 41, then 41 / 4.
      if (t % 4 == 0) x = std::round(x * 4) / 4, y = std::round(y * 4) / 4;
      // Two of three triangles stay at depth 0.5. The others draw a depth per vertex from -0.3 to
      // 1.3, so they can cross the near and far planes and coverage must agree after that cut too.
      v.push_back(at(x, y, t % 3 ? 0.5f : depth(rng), wdist(rng)));
    }
    const uint32_t idx[] = {0, 1, 2};
    Buffers fast(64, 48), ref(64, 48);
    raster_draw_triangles(fast.target(), s, v.data(), 3, idx, 1);
    raster_reference_draw_triangles(ref.target(), s, v.data(), 3, idx, 1);
    // The vertices share one default colour, so a difference here means a pixel covered by one
    // rasteriser and not the other.
    ASSERT_EQ(fast.color, ref.color) << "triangle " << t;
  }
}

// A texture with sharp features so that any texel mismatch shows.
std::vector<uint32_t> checker_texture(int log2) {
  const int n = 1 << log2;
  std::vector<uint32_t> t(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Alpha goes by blocks of 4 × 4 texels: a third of the block diagonals are fully
      // transparent, and elsewhere columns divisible by 5 are half transparent. Texel 0, 0 gets 0,
      // while texel 5, 0 lies in block 1, 0 and gets 0x80. This gives alpha testing and blending
      // hard edges to disagree on.
      const uint32_t a = ((x >> 2) + (y >> 2)) % 3 == 0 ? 0u : (x % 5 == 0 ? 0x80u : 0xFFu);
      // Alpha sits in the top byte, then red, green and blue. The factors make neighbours differ
      // strongly, and the mask wraps them: red at x = 7 is 259 & 0xFF = 3.
      t[size_t(y) * n + x] = a << 24 | uint32_t((x * 37) & 0xFF) << 16 | uint32_t((y * 59) & 0xFF) << 8 |
                             uint32_t(((x ^ y) * 13) & 0xFF);
    }
  return t;
}

// One draw state per span loop of the fast rasteriser: every depth mode,
// texturing (none, nearest or linear, affine or perspective), blending, alpha
// test, fog and extras (specular, dither or both), with Gouraud or flat
// colour alternating.
std::vector<RasterState> every_variant(const RasterTexture* tex) {
  const RasterDepthMode depths[] = {RasterDepthMode::none, RasterDepthMode::test, RasterDepthMode::test_write};
  std::vector<RasterState> out;
  int n = 0;
  for (RasterDepthMode depth : depths)
    for (int texturing = 0; texturing < 5; ++texturing)
      for (int flags = 0; flags < 16; ++flags, ++n) {
        RasterState s = full_state(160, 120);
        s.clip = {3, 5, 150, 117};
        s.depth = depth;
        s.texture = texturing ? tex : nullptr;
        s.filter = texturing == 2 || texturing == 4 ? RasterFilter::linear : RasterFilter::nearest;
        s.perspective = texturing >= 3;
        s.blend = flags & 8;
        s.alpha_test = flags & 4;
        s.alpha_reference = 100;
        s.fog = flags & 2;
        s.fog_color = 0x406080;
        const bool extra = flags & 1;
        s.specular = extra && n % 3 != 1;
        s.dither = extra && n % 3 != 0;
        s.gouraud = n % 2 == 0;
        out.push_back(s);
      }
  return out;
}

std::string state_name(const RasterState& s) {
  std::string n = s.depth == RasterDepthMode::none ? "no depth" : s.depth == RasterDepthMode::test ? "depth test" : "depth";
  if (s.texture) n += std::string(s.filter == RasterFilter::linear ? " linear" : " nearest") + (s.perspective ? " perspective" : " affine");
  if (s.blend) n += " blend";
  if (s.alpha_test) n += " alpha test";
  if (s.fog) n += " fog";
  if (s.specular) n += " specular";
  if (s.dither) n += " dither";
  if (!s.gouraud) n += " flat";
  return n;
}

// 120 triangles over a 160 × 120 target with every attribute random (but
// every fourth triangle white), the last 30 with the same w at all three
// corners: perspective states draw them through the affine loop.
void random_triangles(std::vector<RasterVertex>& v, std::vector<uint32_t>& idx) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-40, 200), unit(0, 1), depth(-0.2f, 1.2f), wdist(0.5f, 4.0f);
  for (int t = 0; t < 120; ++t) {
    const float same_w = t >= 90 ? wdist(rng) : 0;
    for (int k = 0; k < 3; ++k) {
      RasterVertex p = at(pos(rng), pos(rng) * 0.8f, depth(rng), same_w > 0 ? same_w : wdist(rng));
      p.r = unit(rng), p.g = unit(rng), p.b = unit(rng), p.a = unit(rng);
      if (t % 4 == 1) p.r = p.g = p.b = p.a = 1;  // textures under white are drawn as they are
      p.sr = unit(rng) * 0.5f, p.sg = unit(rng) * 0.5f, p.sb = unit(rng) * 0.5f;
      p.fog = unit(rng);
      p.u = unit(rng) * 3 - 1, p.v = unit(rng) * 3 - 1;
      v.push_back(p);
      idx.push_back(uint32_t(idx.size()));
    }
  }
}

// The 32 × 32 checker the state tests draw with.
struct CheckerTexture {
  std::vector<uint32_t> texels = checker_texture(5);
  RasterTexture texture{texels.data(), 5, 5};
  CheckerTexture() = default;
  CheckerTexture(const CheckerTexture&) = delete;
  CheckerTexture& operator=(const CheckerTexture&) = delete;
};

TEST(RasterFast, MatchesTheReferenceInEveryState) {
  const CheckerTexture checker;
  const RasterTexture& tex = checker.texture;
  std::vector<RasterVertex> v;
  std::vector<uint32_t> idx;
  random_triangles(v, idx);
  const std::vector<RasterState> states = every_variant(&tex);
  ASSERT_EQ(states.size(), 240u);
  for (const RasterState& s : states) {
    SCOPED_TRACE(state_name(s));
    Buffers fast(160, 120, 0x1234, 0xC000), ref(160, 120, 0x1234, 0xC000);
    raster_draw_triangles(fast.target(), s, v.data(), int(v.size()), idx.data(), int(idx.size() / 3));
    raster_reference_draw_triangles(ref.target(), s, v.data(), int(v.size()), idx.data(), int(idx.size() / 3));
    int differing = 0, worst = 0, drawn = 0;
    for (size_t i = 0; i < fast.color.size(); ++i) {
      drawn += fast.color[i] != 0x1234;
      const uint16_t a = fast.color[i], b = ref.color[i];
      const int d = std::max({std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                              std::abs((a & 31) - (b & 31))});
      worst = std::max(worst, d);
      // One level of rounding apart at most; depth within one step.
      if (d > 1 || std::abs(int(fast.depth[i]) - int(ref.depth[i])) > 1) ++differing;
    }
    EXPECT_GT(drawn, 2000);
    // A level of rounding can flip a depth or alpha test, or carry through
    // the layers of blended triangles: a handful of pixels.
    EXPECT_LE(differing, 8) << "worst level difference " << worst << ", " << differing << " pixels";
  }
}

// Spans are drawn several pixels at a step and their last pixels one at a
// time: where a span starts or ends must not change a pixel. Without
// perspective a pixel's values do not depend on where its span starts, so
// moving the clip's left and right sides by 1 to 3 pixels (which moves
// every cut) leaves every pixel both clips draw as it was, colour and
// depth, in every such state.
TEST(RasterFast, PixelsDoNotDependOnWhereTheirSpanIsCut) {
  const CheckerTexture checker;
  const RasterTexture& tex = checker.texture;
  std::vector<RasterVertex> v;
  std::vector<uint32_t> idx;
  random_triangles(v, idx);
  for (const RasterState& whole : every_variant(&tex)) {
    if (whole.texture && whole.perspective) continue;
    SCOPED_TRACE(state_name(whole));
    Buffers all(160, 120, 0x1234, 0xC000);
    raster_draw_triangles(all.target(), whole, v.data(), int(v.size()), idx.data(), int(idx.size() / 3));
    for (int cut = 1; cut < 4; ++cut) {
      RasterState s = whole;
      s.clip.x0 += cut;
      s.clip.x1 -= 4 - cut;
      Buffers part(160, 120, 0x1234, 0xC000);
      raster_draw_triangles(part.target(), s, v.data(), int(v.size()), idx.data(), int(idx.size() / 3));
      int differing = 0;
      for (int y = s.clip.y0; y < s.clip.y1; ++y)
        for (int x = s.clip.x0; x < s.clip.x1; ++x) {
          const size_t i = size_t(y) * 160 + size_t(x);
          differing += part.color[i] != all.color[i] || part.depth[i] != all.depth[i];
        }
      EXPECT_EQ(differing, 0) << "clip moved by " << cut;
    }
  }
}

TEST(RasterClipping, NearPlaneAndGuardBand) {
  // A triangle far larger than the guard band covers the whole target once.
  {
    Buffers b(64, 48);
    RasterState s = full_state(64, 48);
    const std::vector<RasterVertex> v = {at(-1e6f, -1e6f), at(1e6f, -1e6f), at(0, 1e6f)};
    const uint32_t idx[] = {0, 1, 2};
    raster_draw_triangles(b.target(), s, v.data(), 3, idx, 1);
    for (uint16_t c : b.color) ASSERT_EQ(c, 0xFFFF);
  }
  // Crossing the near plane: only the part in front is drawn, and the depth
  // written runs from the near plane up.
  {
    Buffers b(64, 48);
    RasterState s = full_state(64, 48);
    std::vector<RasterVertex> v = {at(0, 24, 0.5f), at(64, 24, 0.5f), at(32, 48, 0.5f)};
    // With z at -0.5 here and 0.5 at the other corners, the near plane cuts both edges from this
    // corner at their middle, at 32, 24 and 16, 36. That removes a quarter of the 768 pixel area
    // and leaves about 576.
    v[0].z = -0.5f;  // behind the near plane on the left
    const uint32_t idx[] = {0, 1, 2};
    raster_draw_triangles(b.target(), s, v.data(), 3, idx, 1);
    int drawn = 0;
    uint16_t nearest = 0xFFFF;
    for (size_t i = 0; i < b.color.size(); ++i) {
      drawn += b.color[i] != 0;
      nearest = std::min(nearest, b.depth[i]);
    }
    EXPECT_GT(drawn, 100);
    EXPECT_LT(drawn, 24 * 64 / 2);  // less than the whole triangle
    // Along the top edge z rises by 1/64 per column, about 1024 depth steps, so a cut that starts
    // at the near plane leaves values below 2000 beside it.
    EXPECT_LT(nearest, 2000);
    // Entirely behind the camera or beyond the far plane: nothing.
    Buffers c(64, 48);
    std::vector<RasterVertex> behind = {at(0, 0, -0.1f), at(60, 0, -0.2f), at(0, 40, -0.3f)};
    std::vector<RasterVertex> far = {at(0, 0, 1.1f), at(60, 0, 1.2f), at(0, 40, 1.3f)};
    raster_draw_triangles(c.target(), s, behind.data(), 3, idx, 1);
    raster_draw_triangles(c.target(), s, far.data(), 3, idx, 1);
    for (uint16_t p : c.color) ASSERT_EQ(p, 0);
  }
}

TEST(RasterInput, BadVerticesIndicesAndTargetsDrawNothing) {
  Buffers b(32, 32);
  RasterState s = full_state(32, 32);
  std::vector<RasterVertex> v = {at(1, 1), at(30, 1), at(1, 30), at(30, 30)};
  v[3].x = std::nanf("");
  const uint32_t bad_index[] = {0, 1, 7};
  const uint32_t nan_tri[] = {0, 1, 3};
  raster_draw_triangles(b.target(), s, v.data(), 4, bad_index, 1);
  raster_draw_triangles(b.target(), s, v.data(), 4, nan_tri, 1);
  // The first line has an index past the end and the second starts at the vertex whose x is not a
  // number.
  const uint32_t bad_line[] = {0, 9, 3, 1};
  raster_draw_lines(b.target(), s, v.data(), 4, bad_line, 2);
  raster_draw_triangles(b.target(), s, nullptr, 4, bad_index, 1);
  RasterTarget no_depth = b.target();
  no_depth.depth = nullptr;
  const uint32_t good[] = {0, 1, 2};
  raster_draw_triangles(no_depth, s, v.data(), 3, good, 1);  // depth asked for, no buffer
  RasterTarget huge = b.target();
  // The buffer behind this target is still 32 pixels wide, so the size has to be refused before
  // anything is written.
  huge.width = kRasterMaxSide + 1;
  raster_draw_triangles(huge, s, v.data(), 3, good, 1);
  for (uint16_t p : b.color) ASSERT_EQ(p, 0);
  // Colours and texture coordinates out of range are held to their range.
  v[0].r = 7, v[1].r = -3, v[2].r = std::nanf("");
  // A value this large fits no integer type, so the coordinate must be brought into range before
  // it becomes a texel index.
  v[0].u = 1e30f;
  const std::vector<uint32_t> texels(4, 0xFFFFFFFFu);
  // The two ones are log2 sizes: 2 × 2 texels, matching the four in the vector.
  RasterTexture tex{texels.data(), 1, 1};
  s.texture = &tex;
  raster_draw_triangles(b.target(), s, v.data(), 3, good, 1);
  raster_reference_draw_triangles(b.target(), s, v.data(), 3, good, 1);
}

TEST(RasterOutput, SameInputSamePixels) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0, 64), unit(0, 1);
  std::vector<RasterVertex> v;
  std::vector<uint32_t> idx;
  for (int i = 0; i < 300; ++i) {
    RasterVertex p = at(pos(rng), pos(rng), unit(rng));
    p.r = unit(rng);
    v.push_back(p);
    idx.push_back(uint32_t(i));
  }
  RasterState s = full_state(64, 64);
  Buffers a(64, 64), b(64, 64);
  raster_draw_triangles(a.target(), s, v.data(), int(v.size()), idx.data(), 100);
  // The second draw follows the first on the same thread, so anything the first left behind that
  // affects drawing would show as a difference in colour or depth.
  raster_draw_triangles(b.target(), s, v.data(), int(v.size()), idx.data(), 100);
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.depth, b.depth);
}

TEST(RasterLines, OnePixelPerStepUpToTheSecondEnd) {
  Buffers b(32, 16);
  RasterState s = full_state(32, 16);
  s.depth = RasterDepthMode::none;
  // The line from 10.5 to 20.5 fills pixels 10 to 19 and leaves out 20, so lines joined end to end
  // draw the joint once. The last pair starts and ends far outside and must still fill row 14 from
  // side to side.
  const std::vector<RasterVertex> v = {at(10.5f, 5.5f), at(20.5f, 5.5f), at(3.5f, 2.5f), at(3.5f, 12.5f),
                                       at(-100, 14.5f), at(100, 14.5f)};
  const uint32_t idx[] = {0, 1, 2, 3, 4, 5};
  raster_draw_lines(b.target(), s, v.data(), int(v.size()), idx, 3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool want = (y == 5 && x >= 10 && x < 20) || (x == 3 && y >= 2 && y < 12) || y == 14;
      EXPECT_EQ(b.color[size_t(y) * 32 + x] != 0, want) << x << "," << y;
    }
}

TEST(RasterPixel, RoundsToTheNearestLevelAndExpandsBack) {
  struct Case {
    uint32_t r, g, b;
    uint16_t pixel;
    uint32_t back;
  };
  // The cases around black sit on either side of a rounding step: 4 of 255 is 0.49 of a 5-bit
  // level and gives 0, while 5 is 0.61 and gives 1. Level 1 expands to 8 in red and blue and to 4
  // in the finer green.
  const Case cases[] = {
      {0, 0, 0, 0x0000, 0x000000},   {255, 255, 255, 0xFFFF, 0xFFFFFF}, {255, 0, 0, 0xF800, 0xFF0000},
      {0, 255, 0, 0x07E0, 0x00FF00}, {4, 2, 4, 0x0000, 0x000000},       {5, 3, 5, 0x0821, 0x080408},
      {128, 128, 128, 0x8410, 0x848284},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raster_pixel(c.r, c.g, c.b), c.pixel) << c.r << " " << c.g << " " << c.b;
    // Expands the expected pixel rather than the one just computed, so an error in one conversion
    // does not show up as a failure of the other.
    EXPECT_EQ(raster_pixel_rgb(c.pixel), c.back);
  }
}

}  // namespace
