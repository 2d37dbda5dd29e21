// The reference rasteriser: every pixel of a triangle's bounding box tested
// against the three edges and shaded from barycentric weights in double
// precision, with plainly rounded arithmetic. Slow on purpose; the tests hold
// the fast rasteriser to it. Depends on raster_local.h.
#include <cmath>

#include "platform/raster/raster_local.h"

namespace raster {
namespace {

// Rounds to nearest and clamps: 0.5 gives floor(128.0) = 128.
uint32_t to8(double v) {
  const double c = std::floor(v * 255.0 + 0.5);
  return c < 0 ? 0 : (c > 255 ? 255 : uint32_t(c));
}
// weight_a must lie in 0..255, since 255 - weight_a is unsigned. For a = 200, b = 100 and weight
// 51 the result is (10200 + 20400) / 255 = 120.
uint32_t mix(uint32_t a, uint32_t b, uint32_t weight_a) {  // (a · w + b · (255 − w)) / 255, rounded
  return uint32_t(std::floor((double(a) * weight_a + double(b) * (255 - weight_a)) / 255.0 + 0.5));
}
uint32_t modulate(uint32_t a, uint32_t b) { return uint32_t(std::floor(double(a) * b / 255.0 + 0.5)); }

// Expects clip to be already limited to the target, because pixels are addressed without further
// checks.
void reference_triangle(const RasterTarget& target, const RasterState& st, const RasterRect& clip,
                        const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2) {
  const ScreenVertex* p[3] = {&v0, &v1, &v2};
  // Twice the signed area, in squared 1/256 pixel units. Guard band coordinates reach about 2^21,
  // so the products need 64 bits.
  int64_t area = int64_t(v1.X - v0.X) * (v2.Y - v0.Y) - int64_t(v2.X - v0.X) * (v1.Y - v0.Y);
  if (area == 0) return;
  if (st.cull == RasterCull::clockwise && area > 0) return;
  if (st.cull == RasterCull::counter_clockwise && area < 0) return;
  // Swapping two corners turns the area positive, so that inside means positive for all three
  // edges. It comes after culling, which needs the original sign.
  if (area < 0) {
    p[1] = &v2;
    p[2] = &v1;
    area = -area;
  }
  // A texture with missing texels or a side outside 1 to 4096 is ignored, and the triangle is
  // drawn with its vertex colours alone.
  const bool textured = st.texture && st.texture->texels && st.texture->width_log2 >= 0 &&
                        st.texture->width_log2 <= 12 && st.texture->height_log2 >= 0 &&
                        st.texture->height_log2 <= 12;
  TexelSource src{};
  if (textured) src = texel_source(*st.texture);
  const PixelTables& tables = pixel_tables();

  for (int y = clip.y0; y < clip.y1; ++y) {
    for (int x = clip.x0; x < clip.x1; ++x) {
      // The pixel centre in 1/256 pixel: x = 3 gives 768 + 128 = 896. Staying in integers makes
      // the edge tests exact.
      const int64_t px = int64_t(x) * kSubPixel + kSubPixel / 2, py = int64_t(y) * kSubPixel + kSubPixel / 2;
      int64_t e[3];
      bool inside = true;
      for (int i = 0; i < 3 && inside; ++i) {
        const ScreenVertex& a = *p[i];
        const ScreenVertex& b = *p[(i + 1) % 3];
        const int64_t A = int64_t(a.Y) - b.Y, B = int64_t(b.X) - a.X;
        e[i] = A * (px - a.X) + B * (py - a.Y);
        // Decides who owns a centre lying exactly on an edge. Two triangles sharing the edge walk
        // it in opposite directions, so A and B change sign and just one of them draws the pixel;
        // otherwise blending would hit it twice or leave a gap.
        const bool top_left = A > 0 || (A == 0 && B > 0);
        inside = e[i] > 0 || (e[i] == 0 && top_left);
      }
      if (!inside) continue;
      // Edge i is opposite vertex (i + 2) % 3.
      double w[3];
      // The three edge values add up to area, so the weights add up to 1 and none is negative
      // inside.
      w[2] = double(e[0]) / double(area);
      w[0] = double(e[1]) / double(area);
      w[1] = double(e[2]) / double(area);
      // Reads the corners through p, not v0 to v2, because the weights belong to the order after
      // the swap.
      auto lerp = [&](float ScreenVertex::*m) { return w[0] * (p[0]->*m) + w[1] * (p[1]->*m) + w[2] * (p[2]->*m); };
      const double z = lerp(&ScreenVertex::z);
      const uint32_t zv = uint32_t(std::floor((z < 0 ? 0 : (z > 1 ? 1 : z)) * 65535.0 + 0.5));
      uint16_t* zp = target.depth ? target.depth + size_t(y) * size_t(target.depth_pitch) + x : nullptr;
      // Skips the pixel unless it is strictly nearer; on equal depth the earlier triangle stays.
      // zp is not touched when depth is off.
      if (st.depth != RasterDepthMode::none && !(zv < *zp)) continue;
      // Flat shading takes the first corner as emitted, which the winding swap leaves in place.
      const ScreenVertex& c0 = v0;
      uint32_t cr, cg, cb, ca, sr, sg, sb;
      if (st.gouraud) {
        cr = to8(lerp(&ScreenVertex::r));
        cg = to8(lerp(&ScreenVertex::g));
        cb = to8(lerp(&ScreenVertex::b));
        ca = to8(lerp(&ScreenVertex::a));
        sr = to8(lerp(&ScreenVertex::sr));
        sg = to8(lerp(&ScreenVertex::sg));
        sb = to8(lerp(&ScreenVertex::sb));
      } else {
        cr = to8(c0.r), cg = to8(c0.g), cb = to8(c0.b), ca = to8(c0.a);
        sr = to8(c0.sr), sg = to8(c0.sg), sb = to8(c0.sb);
      }
      if (textured) {
        double u, v;
        if (st.perspective) {
          // u itself is not linear on screen, but u / w and 1 / w are, so both are interpolated
          // and then divided. Halfway between u = 0, iw = 1 and u = 1, iw = 0.25 this gives 0.125
          // / 0.625 = 0.2, not 0.5.
          const double iw = lerp(&ScreenVertex::iw);
          u = (w[0] * p[0]->u * p[0]->iw + w[1] * p[1]->u * p[1]->iw + w[2] * p[2]->u * p[2]->iw) / iw;
          v = (w[0] * p[0]->v * p[0]->iw + w[1] * p[1]->v * p[1]->iw + w[2] * p[2]->v * p[2]->iw) / iw;
        } else {
          u = lerp(&ScreenVertex::u);
          v = lerp(&ScreenVertex::v);
        }
        const uint32_t tu = texel_coord(u, st.texture->width_log2);
        const uint32_t tv = texel_coord(v, st.texture->height_log2);
        const uint32_t t = st.filter == RasterFilter::linear ? texel_linear(src, tu, tv) : texel_nearest(src, tu, tv);
        // A texel channel of 255 leaves the vertex colour unchanged, and 0 makes it black.
        cr = modulate(cr, (t >> 16) & 0xFF);
        cg = modulate(cg, (t >> 8) & 0xFF);
        cb = modulate(cb, t & 0xFF);
        ca = modulate(ca, t >> 24);
      }
      // Tests the alpha after the texture has been applied, and leaves before colour or depth is
      // written.
      if (st.alpha_test && ca < st.alpha_reference) continue;
      // Added after the texture so that a dark texel does not dim the highlight. The sum saturates
      // at 255, which keeps it a valid table index for pack.
      if (st.specular) {
        cr = cr + sr > 255 ? 255 : cr + sr;
        cg = cg + sg > 255 ? 255 : cg + sg;
        cb = cb + sb > 255 ? 255 : cb + sb;
      }
      // Fog covers the highlight too, but leaves ca alone, so blending still uses the surface's
      // own alpha.
      if (st.fog) {
        const uint32_t f = to8(lerp(&ScreenVertex::fog));
        cr = mix(cr, (st.fog_color >> 16) & 0xFF, f);
        cg = mix(cg, (st.fog_color >> 8) & 0xFF, f);
        cb = mix(cb, st.fog_color & 0xFF, f);
      }
      uint16_t* cp = target.color + size_t(y) * size_t(target.color_pitch) + x;
      if (st.blend) {
        const uint32_t d = raster_pixel_rgb(*cp);
        cr = mix(cr, (d >> 16) & 0xFF, ca);
        cg = mix(cg, (d >> 8) & 0xFF, ca);
        cb = mix(cb, d & 0xFF, ca);
      }
      *cp = st.dither ? pack_dither(tables, cr, cg, cb, x, y) : pack(tables, cr, cg, cb);
      if (st.depth == RasterDepthMode::test_write) *zp = uint16_t(zv);
    }
  }
}

}  // namespace
}  // namespace raster

void raster_reference_draw_triangles(const RasterTarget& target, const RasterState& state,
                                     const RasterVertex* vertices, int vertex_count, const uint32_t* indices,
                                     int triangle_count) {
  using namespace raster;
  RasterRect clip;
  if (!effective_clip(target, state, clip)) return;
  // Uses the calling thread's work area, whose screen vertices are overwritten by the next draw
  // that shares it.
  for_each_screen_triangle(thread_work(), vertices, vertex_count, indices, triangle_count,
                           [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
                             // Only the box around the triangle needs testing.
                             RasterRect box = clip;
                             const int32_t xs[3] = {a.X, b.X, c.X}, ys[3] = {a.Y, b.Y, c.Y};
                             int32_t x0 = xs[0], x1 = xs[0], y0 = ys[0], y1 = ys[0];
                             for (int i = 1; i < 3; ++i) {
                               x0 = xs[i] < x0 ? xs[i] : x0;
                               x1 = xs[i] > x1 ? xs[i] : x1;
                               y0 = ys[i] < y0 ? ys[i] : y0;
                               y1 = ys[i] > y1 ? ys[i] : y1;
                             }
                             // Rounds down for negative positions too: -1 belongs to pixel -1,
                             // where plain division would give 0. The upper bound is exclusive, so
                             // x1 = 600 gives 2 + 1 = 3.
                             const int bx0 = int(floor_div(x0, kSubPixel)), bx1 = int(floor_div(x1, kSubPixel)) + 1;
                             const int by0 = int(floor_div(y0, kSubPixel)), by1 = int(floor_div(y1, kSubPixel)) + 1;
                             box.x0 = bx0 > box.x0 ? bx0 : box.x0;
                             box.x1 = bx1 < box.x1 ? bx1 : box.x1;
                             box.y0 = by0 > box.y0 ? by0 : box.y0;
                             box.y1 = by1 < box.y1 ? by1 : box.y1;
                             // No centre outside the box can pass the edge tests, so narrowing the
                             // loop saves time without changing the picture.
                             if (box.x0 < box.x1 && box.y0 < box.y1) reference_triangle(target, state, box, a, b, c);
                           });
}
