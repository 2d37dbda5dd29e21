// The fast triangle rasteriser: exact integer edge walking per row, then one
// span loop per combination of depth mode, texturing, blending, alpha test,
// fog and extras, chosen once per draw. Depends on raster_local.h.
#include <array>
#include <utility>

#include "platform/raster/raster_local.h"

namespace raster {
namespace {

// An attribute as a plane over the screen: value(x, y) = c + dx·x + dy·y,
// with x and y in pixels.
struct Plane {
  float c = 0, dx = 0, dy = 0;
  float at(float x, float y) const { return c + dx * x + dy * y; }
};

// One non-horizontal edge: at row y the bound is floor(K / D), K growing by
// dK per row. Lower edges give the first pixel, -floor(K / D); upper edges the
// end, floor(K / D) + 1.
struct Edge {
  int64_t K, dK, D;
  double inv_d;
  bool lower;
};

enum TexMode { kTexNone, kTexNearest, kTexLinear, kTexNearestPersp, kTexLinearPersp, kTexModes };

struct Context {
  uint16_t* color;
  int color_pitch;
  uint16_t* depth;
  int depth_pitch;
  RasterRect clip;
  TexelSource tex;
  int tex_w_log2, tex_h_log2;
  float tex_w, tex_h;  // texels per unit coordinate
  uint32_t fog_r, fog_g, fog_b;
  uint32_t alpha_ref;
  bool specular, dither;
  const PixelTables* tables;
};

struct Triangle {
  int row0, row1;
  int edge_count;
  Edge edges[3];
  Plane z, r, g, b, a, sr, sg, sb, fog, u, v, iw;
};

constexpr int64_t kZMax = int64_t(65535) << 15;
constexpr int64_t kColorMax = (int64_t(255) << 16) + 0xFFFF;
constexpr float kZScale = 65535.0f * 32768.0f;
constexpr float kColorScale = 255.0f * 65536.0f;

inline int32_t div255(int32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Float to integer without leaving the range of int64 (planes of slivers
// can have enormous gradients).
inline int64_t to_i64(float v) {
  if (!(v == v)) return 0;
  if (v > 4e18f) return int64_t(4e18);
  if (v < -4e18f) return -int64_t(4e18);
  return int64_t(v);
}

// Start and step of a fixed-point attribute over a span of n pixels, kept
// inside [0, hi] at both ends (the plane may stray by rounding at the edges).
inline void span_fixed(float start, float step, int n, int64_t hi, int32_t& value, int32_t& delta) {
  int64_t s = to_i64(start);
  int64_t d = to_i64(step);
  if (d > (int64_t(1) << 40) || d < -(int64_t(1) << 40)) d = d > 0 ? (int64_t(1) << 40) : -(int64_t(1) << 40);
  int64_t e = s + d * (n - 1);
  if (s < 0 || s > hi || e < 0 || e > hi || d != int32_t(d)) {
    s = s < 0 ? 0 : (s > hi ? hi : s);
    e = e < 0 ? 0 : (e > hi ? hi : e);
    d = n > 1 ? (e - s) / (n - 1) : 0;
  }
  value = int32_t(s);
  delta = int32_t(d);
}

template <int kDepth, int kTex, bool kBlend, bool kAlphaTest, bool kFog, bool kExtra>
void draw_triangle(const Context& c, const Triangle& t) {
  constexpr bool kTextured = kTex != kTexNone;
  constexpr bool kPersp = kTex == kTexNearestPersp || kTex == kTexLinearPersp;
  constexpr bool kLinear = kTex == kTexLinear || kTex == kTexLinearPersp;
  constexpr bool kDepthTest = kDepth != int(RasterDepthMode::none);
  constexpr bool kDepthWrite = kDepth == int(RasterDepthMode::test_write);
  const PixelTables& tables = *c.tables;

  int64_t K[3];
  for (int e = 0; e < t.edge_count; ++e) K[e] = t.edges[e].K;

  for (int y = t.row0; y < t.row1; ++y) {
    int64_t xl = c.clip.x0, xr = c.clip.x1;
    for (int e = 0; e < t.edge_count; ++e) {
      const Edge& ed = t.edges[e];
      const int64_t k = K[e];
      int64_t q = int64_t(double(k) * ed.inv_d);
      if (q * ed.D > k) --q;
      else if ((q + 1) * ed.D <= k) ++q;
      if (ed.lower) {
        if (-q > xl) xl = -q;
      } else {
        if (q + 1 < xr) xr = q + 1;
      }
      K[e] = k + ed.dK;
    }
    if (xl >= xr) continue;
    const int x0 = int(xl);
    const int n = int(xr - xl);
    const float px = float(x0) + 0.5f, py = float(y) + 0.5f;

    uint16_t* cp = c.color + size_t(y) * size_t(c.color_pitch) + x0;
    uint16_t* zp = kDepthTest ? c.depth + size_t(y) * size_t(c.depth_pitch) + x0 : nullptr;

    // Depth is stepped in unsigned arithmetic: the step after the last
    // pixel may leave the range, and that value is never used.
    uint32_t z = 0, dz = 0;
    if constexpr (kDepthTest) {
      int32_t zs, zd;
      span_fixed(t.z.at(px, py) * kZScale, t.z.dx * kZScale, n, kZMax, zs, zd);
      z = uint32_t(zs);
      dz = uint32_t(zd);
    }
    int32_t r, dr, g, dg, b, db, a, da;
    span_fixed(t.r.at(px, py) * kColorScale + 32768.0f, t.r.dx * kColorScale, n, kColorMax, r, dr);
    span_fixed(t.g.at(px, py) * kColorScale + 32768.0f, t.g.dx * kColorScale, n, kColorMax, g, dg);
    span_fixed(t.b.at(px, py) * kColorScale + 32768.0f, t.b.dx * kColorScale, n, kColorMax, b, db);
    span_fixed(t.a.at(px, py) * kColorScale + 32768.0f, t.a.dx * kColorScale, n, kColorMax, a, da);
    int32_t sr = 0, dsr = 0, sg = 0, dsg = 0, sb = 0, dsb = 0;
    if constexpr (kExtra) {
      if (c.specular) {
        span_fixed(t.sr.at(px, py) * kColorScale + 32768.0f, t.sr.dx * kColorScale, n, kColorMax, sr, dsr);
        span_fixed(t.sg.at(px, py) * kColorScale + 32768.0f, t.sg.dx * kColorScale, n, kColorMax, sg, dsg);
        span_fixed(t.sb.at(px, py) * kColorScale + 32768.0f, t.sb.dx * kColorScale, n, kColorMax, sb, dsb);
      }
    }
    int32_t f = 0, df = 0;
    if constexpr (kFog) span_fixed(t.fog.at(px, py) * kColorScale + 32768.0f, t.fog.dx * kColorScale, n, kColorMax, f, df);
    uint32_t u = 0, v = 0;
    int32_t du = 0, dv = 0;
    float uw = 0, vw = 0, iw = 0, duw = 0, dvw = 0, diw = 0;
    if constexpr (kTextured && !kPersp) {
      u = texel_coord(clamp_coord(t.u.at(px, py)), c.tex_w_log2);
      v = texel_coord(clamp_coord(t.v.at(px, py)), c.tex_h_log2);
      du = int32_t(texel_coord(clamp_coord(t.u.dx), c.tex_w_log2));
      dv = int32_t(texel_coord(clamp_coord(t.v.dx), c.tex_h_log2));
    }
    if constexpr (kPersp) {
      uw = t.u.at(px, py);
      vw = t.v.at(px, py);
      iw = t.iw.at(px, py);
      duw = t.u.dx;
      dvw = t.v.dx;
      diw = t.iw.dx;
    }

    for (int i = 0; i < n; ++i) {
      uint32_t zv = 0;
      bool draw = true;
      if constexpr (kDepthTest) {
        zv = z >> 15;
        draw = zv < zp[i];
      }
      if (draw) {
        uint32_t cr = uint32_t(r) >> 16, cg = uint32_t(g) >> 16, cb = uint32_t(b) >> 16, ca = uint32_t(a) >> 16;
        if constexpr (kTextured) {
          uint32_t tu = u, tv = v;
          if constexpr (kPersp) {
            const float inv = 1.0f / iw;
            tu = texel_coord(clamp_coord(uw * inv), c.tex_w_log2);
            tv = texel_coord(clamp_coord(vw * inv), c.tex_h_log2);
          }
          const uint32_t tx = kLinear ? texel_linear(c.tex, tu, tv) : texel_nearest(c.tex, tu, tv);
          cr = mul8(cr, (tx >> 16) & 0xFF);
          cg = mul8(cg, (tx >> 8) & 0xFF);
          cb = mul8(cb, tx & 0xFF);
          ca = mul8(ca, tx >> 24);
        }
        if (!kAlphaTest || ca >= c.alpha_ref) {
          if constexpr (kExtra) {
            if (c.specular) {
              cr += uint32_t(sr) >> 16;
              cg += uint32_t(sg) >> 16;
              cb += uint32_t(sb) >> 16;
              cr = cr > 255 ? 255 : cr;
              cg = cg > 255 ? 255 : cg;
              cb = cb > 255 ? 255 : cb;
            }
          }
          if constexpr (kFog) {
            const int32_t ff = int32_t(uint32_t(f) >> 16), nf = 255 - ff;
            cr = uint32_t(div255(int32_t(cr) * ff + int32_t(c.fog_r) * nf));
            cg = uint32_t(div255(int32_t(cg) * ff + int32_t(c.fog_g) * nf));
            cb = uint32_t(div255(int32_t(cb) * ff + int32_t(c.fog_b) * nf));
          }
          if constexpr (kBlend) {
            const uint16_t d = cp[i];
            const int32_t dr8 = tables.expand5[d >> 11], dg8 = tables.expand6[(d >> 5) & 63],
                          db8 = tables.expand5[d & 31];
            const int32_t sa = int32_t(ca), na = 255 - sa;
            cr = uint32_t(div255(int32_t(cr) * sa + dr8 * na));
            cg = uint32_t(div255(int32_t(cg) * sa + dg8 * na));
            cb = uint32_t(div255(int32_t(cb) * sa + db8 * na));
          }
          uint16_t pixel;
          if constexpr (kExtra) {
            pixel = c.dither ? pack_dither(tables, cr, cg, cb, x0 + i, y) : pack(tables, cr, cg, cb);
          } else {
            pixel = pack(tables, cr, cg, cb);
          }
          cp[i] = pixel;
          if constexpr (kDepthWrite) zp[i] = uint16_t(zv);
        }
      }
      if constexpr (kDepthTest) z += dz;
      r += dr;
      g += dg;
      b += db;
      a += da;
      if constexpr (kExtra) {
        sr += dsr;
        sg += dsg;
        sb += dsb;
      }
      if constexpr (kFog) f += df;
      if constexpr (kTextured && !kPersp) {
        u += uint32_t(du);
        v += uint32_t(dv);
      }
      if constexpr (kPersp) {
        uw += duw;
        vw += dvw;
        iw += diw;
      }
    }
  }
}

using TriangleFn = void (*)(const Context&, const Triangle&);
constexpr int kVariants = 3 * kTexModes * 2 * 2 * 2 * 2;

template <size_t I>
constexpr TriangleFn variant() {
  constexpr int extra = I % 2, fog = (I / 2) % 2, atest = (I / 4) % 2, blend = (I / 8) % 2;
  constexpr int tex = (I / 16) % kTexModes, depth = int(I / (16 * kTexModes));
  return &draw_triangle<depth, tex, blend != 0, atest != 0, fog != 0, extra != 0>;
}
template <size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> make_variants(std::index_sequence<I...>) {
  return {variant<I>()...};
}
constexpr std::array<TriangleFn, kVariants> kTriangleFns = make_variants(std::make_index_sequence<kVariants>{});

inline Plane make_plane(float a0, float a1, float a2, float fx0, float fy0, float dx1, float dy1, float dx2,
                        float dy2, float inv_area) {
  Plane p;
  const float d1 = a1 - a0, d2 = a2 - a0;
  p.dx = (d1 * dy2 - d2 * dy1) * inv_area;
  p.dy = (d2 * dx1 - d1 * dx2) * inv_area;
  p.c = a0 - p.dx * fx0 - p.dy * fy0;
  return p;
}

struct Setup {
  Context ctx;
  TriangleFn fn;
  RasterCull cull;
  bool gouraud, textured, persp, specular, fog;
};

void setup_and_draw(const Setup& s, const ScreenVertex& v0, const ScreenVertex& v1in, const ScreenVertex& v2in) {
  int64_t area = int64_t(v1in.X - v0.X) * (v2in.Y - v0.Y) - int64_t(v2in.X - v0.X) * (v1in.Y - v0.Y);
  if (area == 0) return;
  if (s.cull == RasterCull::clockwise && area > 0) return;
  if (s.cull == RasterCull::counter_clockwise && area < 0) return;
  const ScreenVertex* p[3] = {&v0, &v1in, &v2in};
  if (area < 0) {
    p[1] = &v2in;
    p[2] = &v1in;
    area = -area;
  }
  const RasterRect& clip = s.ctx.clip;
  int32_t ymin = p[0]->Y, ymax = p[0]->Y, xmin = p[0]->X, xmax = p[0]->X;
  for (int i = 1; i < 3; ++i) {
    ymin = p[i]->Y < ymin ? p[i]->Y : ymin;
    ymax = p[i]->Y > ymax ? p[i]->Y : ymax;
    xmin = p[i]->X < xmin ? p[i]->X : xmin;
    xmax = p[i]->X > xmax ? p[i]->X : xmax;
  }
  // Rows whose centres lie in [ymin, ymax).
  const int64_t half = kSubPixel / 2;
  int64_t row0 = -floor_div(-(int64_t(ymin) - half), kSubPixel);
  int64_t row1 = -floor_div(-(int64_t(ymax) - half), kSubPixel);
  if (row0 < clip.y0) row0 = clip.y0;
  if (row1 > clip.y1) row1 = clip.y1;
  if (row0 >= row1) return;
  if (xmax < int64_t(clip.x0) * kSubPixel || xmin > int64_t(clip.x1) * kSubPixel) return;

  Triangle t;
  t.row0 = int(row0);
  t.row1 = int(row1);
  t.edge_count = 0;
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& a = *p[i];
    const ScreenVertex& b = *p[(i + 1) % 3];
    const int64_t A = int64_t(a.Y) - b.Y, B = int64_t(b.X) - a.X;
    if (A == 0) continue;  // horizontal edges are kept by the row range
    Edge& e = t.edges[t.edge_count++];
    const int64_t bias = A > 0 ? 0 : -1;
    e.K = A * (half - a.X) + B * (row0 * kSubPixel + half - a.Y) + bias;
    e.dK = B * kSubPixel;
    e.D = (A > 0 ? A : -A) * kSubPixel;
    e.inv_d = 1.0 / double(e.D);
    e.lower = A > 0;
  }

  const float fx0 = float(p[0]->X) * (1.0f / kSubPixel), fy0 = float(p[0]->Y) * (1.0f / kSubPixel);
  const float dx1 = float(p[1]->X - p[0]->X) * (1.0f / kSubPixel), dy1 = float(p[1]->Y - p[0]->Y) * (1.0f / kSubPixel);
  const float dx2 = float(p[2]->X - p[0]->X) * (1.0f / kSubPixel), dy2 = float(p[2]->Y - p[0]->Y) * (1.0f / kSubPixel);
  const float inv_area = float(double(kSubPixel) * kSubPixel / double(area));
  auto plane = [&](float ScreenVertex::*m) {
    return make_plane(p[0]->*m, p[1]->*m, p[2]->*m, fx0, fy0, dx1, dy1, dx2, dy2, inv_area);
  };
  auto flat = [&](float value) {
    Plane q;
    q.c = value;
    return q;
  };
  t.z = plane(&ScreenVertex::z);
  // Flat triangles take the colours of the first vertex as given.
  const ScreenVertex& first = v0;
  if (s.gouraud) {
    t.r = plane(&ScreenVertex::r);
    t.g = plane(&ScreenVertex::g);
    t.b = plane(&ScreenVertex::b);
    t.a = plane(&ScreenVertex::a);
    if (s.specular) {
      t.sr = plane(&ScreenVertex::sr);
      t.sg = plane(&ScreenVertex::sg);
      t.sb = plane(&ScreenVertex::sb);
    }
  } else {
    t.r = flat(first.r);
    t.g = flat(first.g);
    t.b = flat(first.b);
    t.a = flat(first.a);
    t.sr = flat(first.sr);
    t.sg = flat(first.sg);
    t.sb = flat(first.sb);
  }
  if (s.fog) t.fog = plane(&ScreenVertex::fog);
  if (s.textured) {
    if (s.persp) {
      const float u0 = p[0]->u * p[0]->iw, u1 = p[1]->u * p[1]->iw, u2 = p[2]->u * p[2]->iw;
      const float w0 = p[0]->v * p[0]->iw, w1 = p[1]->v * p[1]->iw, w2 = p[2]->v * p[2]->iw;
      t.u = make_plane(u0, u1, u2, fx0, fy0, dx1, dy1, dx2, dy2, inv_area);
      t.v = make_plane(w0, w1, w2, fx0, fy0, dx1, dy1, dx2, dy2, inv_area);
      t.iw = plane(&ScreenVertex::iw);
    } else {
      t.u = plane(&ScreenVertex::u);
      t.v = plane(&ScreenVertex::v);
    }
  }
  s.fn(s.ctx, t);
}

}  // namespace
}  // namespace raster

void raster_draw_triangles(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                           int vertex_count, const uint32_t* indices, int triangle_count) {
  using namespace raster;
  Setup s{};
  if (!effective_clip(target, state, s.ctx.clip)) return;
  const RasterTexture* tex = state.texture;
  const bool textured = tex && tex->texels && tex->width_log2 >= 0 && tex->width_log2 <= 12 &&
                        tex->height_log2 >= 0 && tex->height_log2 <= 12;
  s.ctx.color = target.color;
  s.ctx.color_pitch = target.color_pitch;
  s.ctx.depth = target.depth;
  s.ctx.depth_pitch = target.depth_pitch;
  if (textured) {
    s.ctx.tex = texel_source(*tex);
    s.ctx.tex_w_log2 = tex->width_log2;
    s.ctx.tex_h_log2 = tex->height_log2;
  }
  s.ctx.fog_r = (state.fog_color >> 16) & 0xFF;
  s.ctx.fog_g = (state.fog_color >> 8) & 0xFF;
  s.ctx.fog_b = state.fog_color & 0xFF;
  s.ctx.alpha_ref = state.alpha_reference;
  s.ctx.specular = state.specular;
  s.ctx.dither = state.dither;
  s.ctx.tables = &pixel_tables();
  s.cull = state.cull;
  s.gouraud = state.gouraud;
  s.textured = textured;
  s.persp = textured && state.perspective;
  s.specular = state.specular;
  s.fog = state.fog;

  int tex_mode = kTexNone;
  if (textured) {
    const bool lin = state.filter == RasterFilter::linear;
    tex_mode = s.persp ? (lin ? kTexLinearPersp : kTexNearestPersp) : (lin ? kTexLinear : kTexNearest);
  }
  const int depth = int(state.depth) < 3 ? int(state.depth) : 0;
  const int extra = (state.specular || state.dither) ? 1 : 0;
  const size_t index = size_t(((((depth * kTexModes + tex_mode) * 2 + (state.blend ? 1 : 0)) * 2 +
                                (state.alpha_test ? 1 : 0)) * 2 + (state.fog ? 1 : 0)) * 2 + extra);
  s.fn = kTriangleFns[index];

  // With w the same at all three corners the division by w is the same
  // everywhere: affine texturing is then exact and cheaper.
  Setup affine = s;
  if (s.persp) {
    affine.persp = false;
    affine.fn = kTriangleFns[index - size_t(2 * 16)];  // the same variant without perspective
  }
  for_each_screen_triangle(vertices, vertex_count, indices, triangle_count,
                           [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
                             const bool same_w = a.iw == b.iw && a.iw == c.iw;
                             setup_and_draw(same_w ? affine : s, a, b, c);
                           });
}
