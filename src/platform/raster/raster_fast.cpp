// The fast triangle rasteriser: exact integer edge walking per row, then one
// span loop per combination of depth mode, texturing, blending, alpha test,
// fog and extras, chosen once per draw. Depends on raster_local.h.
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#define GLIMMER_RASTER_SSE2 1
#endif

#include "platform/raster/raster_local.h"

namespace raster {
namespace {

// An attribute as a plane over the screen: the value at the centre of pixel
// (x, y) is c + dx·x + dy·y.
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
  double tex_w_scale, tex_h_scale;  // 16.16 texel coordinates per unit coordinate
  uint32_t fog_r, fog_g, fog_b;
  uint32_t alpha_ref;
  bool specular, dither;
  const PixelTables* tables;
};

// Texel coordinates in 32.32 fixed point over pixel centres, all arithmetic
// modulo 2^64: that is modulo 2^32 texels, a multiple of every texture side,
// so wrapping round keeps the repetition exact.
struct WidePlane {
  uint64_t c = 0, dx = 0, dy = 0;
  uint64_t at(int x, int y) const { return c + dx * uint64_t(int64_t(x)) + dy * uint64_t(int64_t(y)); }
};

// An attribute in fixed point over pixel positions: the value at the centre
// of pixel (x, y) is c + dx·x + dy·y. Gradients are held to 2^40 and the
// base to 2^52, so that every product stays inside 64 bits.
struct FixedPlane {
  int64_t c = 0, dx = 0, dy = 0;
  int64_t at(int64_t x, int64_t y) const { return c + dx * x + dy * y; }
};

// Rows between two vertex heights, bounded by one lower and one upper edge.
struct Section {
  int row0, row1;
  Edge lower, upper;
};

struct Triangle {
  Section sections[2];
  int section_count;
  bool checked;  // some plane was held to its limits: spans must clamp
  FixedPlane z, r, g, b, a, sr, sg, sb, fog;  // affine attributes
  WidePlane u, v;                             // affine texturing, texels in 32.32
  Plane uw, vw, iw;                           // perspective texturing
};

constexpr int64_t kZMax = (int64_t(1) << 31) - 1;  // z >> 15 stays a 16-bit depth
constexpr int64_t kColorMax = (int64_t(255) << 16) + 0xFFFF;

// x / 255 rounded to nearest (halves up), exact for 0 <= x <= 255 · 255.
inline int32_t div255(int32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}
inline uint32_t modulate(uint32_t a, uint32_t b) { return uint32_t(div255(int32_t(a * b))); }

// Start and step of a fixed-point attribute over a span of n pixels from
// pixel (x, y), kept inside [0, hi] at both ends (the plane may stray by
// rounding at the edges).
inline void span_fixed(const FixedPlane& p, int x, int y, int n, int64_t hi, int32_t& value, int32_t& delta) {
  int64_t s = p.at(x, y);
  int64_t d = p.dx;
  int64_t e = s + d * (n - 1);
  if (s < 0 || s > hi || e < 0 || e > hi || d != int32_t(d)) {
    s = s < 0 ? 0 : (s > hi ? hi : s);
    e = e < 0 ? 0 : (e > hi ? hi : e);
    d = n > 1 ? (e - s) / (n - 1) : 0;
  }
  value = int32_t(s);
  delta = int32_t(d);
}

#if GLIMMER_RASTER_SSE2
// The colour stages four channels at a time: 16-bit lanes in the byte order
// of a texel (blue, green, red, alpha), with the same rounding as the
// one-channel forms above.
namespace lanes {
// For x <= 255 · 255, ((x + 128) · 257) >> 16 is div255's
// ((x + 128) + ((x + 128) >> 8)) >> 8.
inline __m128i div255(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
inline __m128i broadcast(uint32_t v) { return _mm_set1_epi16(short(v)); }
inline __m128i texel(uint32_t argb) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), _mm_setzero_si128()); }
// A 16-bit pixel as 8-bit channels, high bits repeated into the low ones.
inline __m128i expand(uint16_t pixel) {
  const __m128i top = _mm_mullo_epi16(broadcast(pixel), _mm_setr_epi16(2048, 32, 1, 0, 0, 0, 0, 0));
  const __m128i x = _mm_mulhi_epu16(top, _mm_setr_epi16(32, 64, 32, 0, 0, 0, 0, 0));
  return _mm_or_si128(_mm_mullo_epi16(x, _mm_setr_epi16(8, 4, 8, 0, 0, 0, 0, 0)),
                      _mm_mulhi_epu16(x, _mm_setr_epi16(16384, 4096, 16384, 0, 0, 0, 0, 0)));
}
// Each channel rounded to 5 or 6 bits ((c · 31 + 127) / 255 and
// (c · 63 + 127) / 255, computed as (c · 249 + 1014) >> 11 and
// (c · 253 + 505) >> 10), then put together.
inline uint16_t pack(__m128i c) {
  const __m128i v = _mm_add_epi16(_mm_mullo_epi16(c, _mm_setr_epi16(249, 253, 249, 0, 0, 0, 0, 0)),
                                  _mm_setr_epi16(1014, 505, 1014, 0, 0, 0, 0, 0));
  const __m128i q = _mm_mulhi_epu16(v, _mm_setr_epi16(32, 64, 32, 0, 0, 0, 0, 0));
  const __m128i m = _mm_madd_epi16(q, _mm_setr_epi16(1, 32, 2048, 0, 0, 0, 0, 0));
  return uint16_t(_mm_cvtsi128_si32(m) + _mm_cvtsi128_si32(_mm_srli_si128(m, 4)));
}
}  // namespace lanes
#endif

// The start and step of a span when the plane is known to stay in range.
inline void span_direct(const FixedPlane& p, int x, int y, int32_t& value, int32_t& delta) {
  value = int32_t(p.at(x, y));
  delta = int32_t(p.dx);
}

// What one span loop is: the draw state it was made for, as constants.
template <int kDepth, int kTex, bool kBlend, bool kAlphaTest, bool kFog, bool kExtra>
struct Variant {
  static constexpr bool kTextured = kTex != kTexNone;
  static constexpr bool kPersp = kTex == kTexNearestPersp || kTex == kTexLinearPersp;
  static constexpr bool kLinear = kTex == kTexLinear || kTex == kTexLinearPersp;
  static constexpr bool kDepthTest = kDepth != int(RasterDepthMode::none);
  static constexpr bool kDepthWrite = kDepth == int(RasterDepthMode::test_write);
  static constexpr bool kAlpha = kBlend || kAlphaTest;
  static constexpr bool kBlending = kBlend, kAlphaTesting = kAlphaTest, kFogging = kFog, kExtras = kExtra;
};

// The values of every attribute at the first pixel of a span and their steps
// from one pixel to the next.
struct SpanStart {
  uint16_t* cp;
  uint16_t* zp;
  uint32_t z = 0, dz = 0;
  int32_t r, dr, g, dg, b, db, a = 255 << 16, da = 0;
  int32_t sr = 0, dsr = 0, sg = 0, dsg = 0, sb = 0, dsb = 0;
  int32_t f = 0, df = 0;
  // Texel coordinates in 32.32, wrapping modulo 2^32 texels (a multiple of
  // every side); set and read only by textured loops.
  uint64_t u, v, du, dv;
  float uw, vw, iw, duw, dvw, diw;
};

template <class V>
[[gnu::always_inline]] inline SpanStart span_start(const Context& c, const Triangle& t, int y, int x0, int n) {
  SpanStart s;
  s.cp = c.color + size_t(y) * size_t(c.color_pitch) + x0;
  s.zp = V::kDepthTest ? c.depth + size_t(y) * size_t(c.depth_pitch) + x0 : nullptr;
  // Depth is stepped in unsigned arithmetic: the step after the last pixel
  // may leave the range, and that value is never used.
  // Planes whose corners lie inside their range stay inside it at every
  // covered pixel centre, rounding included (see the margins in the set-up);
  // only planes held to their limits need clamping.
  auto start = [&](const FixedPlane& p, int64_t hi, int32_t& value, int32_t& delta) {
    if (t.checked) span_fixed(p, x0, y, n, hi, value, delta);
    else span_direct(p, x0, y, value, delta);
  };
  if constexpr (V::kDepthTest) {
    int32_t zs, zd;
    start(t.z, kZMax, zs, zd);
    s.z = uint32_t(zs);
    s.dz = uint32_t(zd);
  }
  start(t.r, kColorMax, s.r, s.dr);
  start(t.g, kColorMax, s.g, s.dg);
  start(t.b, kColorMax, s.b, s.db);
  if constexpr (V::kAlpha) start(t.a, kColorMax, s.a, s.da);
  if constexpr (V::kExtras) {
    if (c.specular) {
      start(t.sr, kColorMax, s.sr, s.dsr);
      start(t.sg, kColorMax, s.sg, s.dsg);
      start(t.sb, kColorMax, s.sb, s.dsb);
    }
  }
  if constexpr (V::kFogging) start(t.fog, kColorMax, s.f, s.df);
  if constexpr (V::kTextured && !V::kPersp) {
    s.u = t.u.at(x0, y);
    s.v = t.v.at(x0, y);
    s.du = t.u.dx;
    s.dv = t.v.dx;
  }
  if constexpr (V::kPersp) {
    const float px = float(x0), py = float(y);
    s.uw = t.uw.at(px, py);
    s.vw = t.vw.at(px, py);
    s.iw = t.iw.at(px, py);
    s.duw = t.uw.dx;
    s.dvw = t.vw.dx;
    s.diw = t.iw.dx;
  }
  return s;
}

// The 16.16 texel coordinates at the current pixel of a span.
template <class V>
[[gnu::always_inline]] inline void texel_position(const Context& c, const SpanStart& s, uint32_t& tu, uint32_t& tv) {
  if constexpr (V::kPersp) {
    // texel_coord of a clamped coordinate: |t| <= 2^20 and sides of at most
    // 2^12 keep the product far inside its limits, and multiplying by the
    // powers of two at once rounds as multiplying by each in turn.
    const float inv = 1.0f / s.iw;
    tu = uint32_t(uint64_t(int64_t(double(clamp_coord(s.uw * inv)) * c.tex_w_scale)));
    tv = uint32_t(uint64_t(int64_t(double(clamp_coord(s.vw * inv)) * c.tex_h_scale)));
  } else {
    tu = uint32_t(s.u >> 16);
    tv = uint32_t(s.v >> 16);
  }
}

template <class V>
[[gnu::always_inline]] inline void texel_step(SpanStart& s) {
  if constexpr (V::kTextured && !V::kPersp) {
    s.u += s.du;
    s.v += s.dv;
  }
  if constexpr (V::kPersp) {
    s.uw += s.duw;
    s.vw += s.dvw;
    s.iw += s.diw;
  }
}

// One channel at a time: every state, and the only loop without SSE2.
template <class V>
[[gnu::always_inline]] inline void span_plain(const Context& c, int y, int x0, int n, SpanStart s) {
  const PixelTables& tables = *c.tables;
  uint16_t* const cp = s.cp;
  uint16_t* const zp = s.zp;
  // The stepped values in locals of their own, kept in registers.
  uint32_t z = s.z;
  int32_t r = s.r, g = s.g, b = s.b, a = s.a, sr = s.sr, sg = s.sg, sb = s.sb, f = s.f;
  const uint32_t dz = s.dz;
  const int32_t dr = s.dr, dg = s.dg, db = s.db, da = s.da, dsr = s.dsr, dsg = s.dsg, dsb = s.dsb, df = s.df;
  for (int i = 0; i < n; ++i) {
    uint32_t zv = 0;
    bool draw = true;
    if constexpr (V::kDepthTest) {
      zv = z >> 15;
      draw = zv < zp[i];
    }
    if (draw) {
      uint32_t cr = uint32_t(r) >> 16, cg = uint32_t(g) >> 16, cb = uint32_t(b) >> 16, ca = uint32_t(a) >> 16;
      if constexpr (V::kTextured) {
        uint32_t tu, tv;
        texel_position<V>(c, s, tu, tv);
        const uint32_t tx = V::kLinear ? texel_linear(c.tex, tu, tv) : texel_nearest(c.tex, tu, tv);
        cr = modulate(cr, (tx >> 16) & 0xFF);
        cg = modulate(cg, (tx >> 8) & 0xFF);
        cb = modulate(cb, tx & 0xFF);
        ca = modulate(ca, tx >> 24);
      }
      if (!V::kAlphaTesting || ca >= c.alpha_ref) {
        if constexpr (V::kExtras) {
          if (c.specular) {
            cr += uint32_t(sr) >> 16;
            cg += uint32_t(sg) >> 16;
            cb += uint32_t(sb) >> 16;
            cr = cr > 255 ? 255 : cr;
            cg = cg > 255 ? 255 : cg;
            cb = cb > 255 ? 255 : cb;
          }
        }
        if constexpr (V::kFogging) {
          const int32_t ff = int32_t(uint32_t(f) >> 16), nf = 255 - ff;
          cr = uint32_t(div255(int32_t(cr) * ff + int32_t(c.fog_r) * nf));
          cg = uint32_t(div255(int32_t(cg) * ff + int32_t(c.fog_g) * nf));
          cb = uint32_t(div255(int32_t(cb) * ff + int32_t(c.fog_b) * nf));
        }
        if constexpr (V::kBlending) {
          const uint16_t d = cp[i];
          const int32_t dr8 = tables.expand5[d >> 11], dg8 = tables.expand6[(d >> 5) & 63],
                        db8 = tables.expand5[d & 31];
          const int32_t sa = int32_t(ca), na = 255 - sa;
          cr = uint32_t(div255(int32_t(cr) * sa + dr8 * na));
          cg = uint32_t(div255(int32_t(cg) * sa + dg8 * na));
          cb = uint32_t(div255(int32_t(cb) * sa + db8 * na));
        }
        uint16_t pixel;
        if constexpr (V::kExtras) {
          pixel = c.dither ? pack_dither(tables, cr, cg, cb, x0 + i, y) : pack(tables, cr, cg, cb);
        } else {
          pixel = pack(tables, cr, cg, cb);
        }
        cp[i] = pixel;
        if constexpr (V::kDepthWrite) zp[i] = uint16_t(zv);
      }
    }
    if constexpr (V::kDepthTest) z += dz;
    r += dr;
    g += dg;
    b += db;
    if constexpr (V::kAlpha) a += da;
    if constexpr (V::kExtras) {
      sr += dsr;
      sg += dsg;
      sb += dsb;
    }
    if constexpr (V::kFogging) f += df;
    texel_step<V>(s);
  }
}

#if GLIMMER_RASTER_SSE2
// The bilinear texel of texel_linear as four 16-bit lanes (blue, green,
// red, alpha): the two texels of each row side by side, blended across,
// then the two rows; the same truncations, so the same values.
[[gnu::always_inline]] inline __m128i texel_linear_lanes(const TexelSource& s, uint32_t u, uint32_t v) {
  const uint32_t uu = u - 0x8000u, vv = v - 0x8000u;
  const uint32_t x0 = (uu >> 16) & s.u_mask;
  const uint32_t y0 = (vv >> 16) & s.v_mask, y1 = (y0 + 1) & s.v_mask;
  const uint32_t* r0 = s.texels + (y0 << s.width_log2);
  const uint32_t* r1 = s.texels + (y1 << s.width_log2);
  __m128i row0, row1;  // left and right texel of each row
  if (x0 != s.u_mask) {
    row0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x0));
    row1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x0));
  } else {  // the right texel wraps round to the row's first
    row0 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(r0[x0])), _mm_cvtsi32_si128(int(r0[0])));
    row1 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(r1[x0])), _mm_cvtsi32_si128(int(r1[0])));
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs = _mm_unpacklo_epi32(row0, row1);  // top left, bottom left, top right, bottom right
  const __m128i left = _mm_unpacklo_epi8(pairs, zero), right = _mm_unpackhi_epi8(pairs, zero);
  const short fu = short((uu >> 8) & 0xFF), fv = short((vv >> 8) & 0xFF);
  const __m128i across = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - fu))), _mm_mullo_epi16(right, _mm_set1_epi16(fu))),
      8);
  const __m128i below = _mm_srli_si128(across, 8);
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(across, _mm_set1_epi16(short(256 - fv))), _mm_mullo_epi16(below, _mm_set1_epi16(fv))),
      8);
}

// Four pixels at a time. Every value is the one the one-pixel loop below
// finds for the same pixel: integer attributes by the same wrapping sums,
// the 1/w planes by the same chain of float additions, then the colour
// stages in lanes, in forms that give the same results (each says why).
namespace quads {
// Four 32-bit lanes of each of a and b as eight 16-bit lanes, each cut to
// its low 16 bits as a cast would.
inline __m128i low16(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}
// Values below 2^16 in 32-bit lanes, each repeated into both halves of its
// lane, so that _mm_shuffle_epi32 can spread one over four or eight 16-bit
// lanes.
inline __m128i twice(__m128i v) { return _mm_or_si128(v, _mm_slli_epi32(v, 16)); }
// Lanes (p, p, p, p, q, q, q, q) of a `twice` vector.
template <int kP, int kQ>
inline __m128i pair(__m128i v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(kQ, kQ, kP, kP));
}
template <int kK>
inline __m128i one(__m128i v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(kK, kK, kK, kK));
}
// The 32-bit lanes 0 and 2 of a and then of b.
inline __m128i evens(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128i odds(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}
inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
inline __m128i div255(__m128i x) { return lanes::div255(x); }

// The 16.16 texel coordinate of texel_position (trunc(clamp_coord(t) · side ·
// 2^16) in 64 bits, cut to 32) modulo scale = side · 2^16, which is all that
// texel fetches read of it. With t = i + f, i = trunc(t) and f = t - i (exact,
// and of the sign of i), trunc(t · scale) = i · scale + trunc(f · scale), and
// |f · scale| < 2^28 converts exactly.
// Not a number becomes -kMaxTexCoord (maxps gives its second operand then)
// where clamp_coord gives 0: both whole numbers, so the same coordinate.
inline __m128i texel_coord(__m128 t, __m128 scale) {
  t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(-kMaxTexCoord)), _mm_set1_ps(kMaxTexCoord));
  const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(_mm_cvttps_epi32(t)));
  return _mm_cvttps_epi32(_mm_mul_ps(f, scale));
}

// Two pixels' channels (blue, green, red, alpha each) to 16-bit pixels in
// the 32-bit lanes 0 and 2: each channel reduced to 5 or 6 bits as
// (c · 249 + offset) >> 11 and (c · 253 + offset) >> 10. The offsets 1014 and
// 505 round to the nearest level as pack does; those of kDitherLanes give
// the levels of pack_dither.
inline __m128i pack_pair(__m128i c, __m128i offsets) {
  const __m128i v = _mm_add_epi16(_mm_mullo_epi16(c, _mm_setr_epi16(249, 253, 249, 0, 249, 253, 249, 0)), offsets);
  const __m128i q = _mm_mulhi_epu16(v, _mm_setr_epi16(32, 64, 32, 0, 32, 64, 32, 0));
  const __m128i m = _mm_madd_epi16(q, _mm_setr_epi16(1, 32, 2048, 0, 1, 32, 2048, 0));
  return _mm_add_epi32(m, _mm_srli_epi64(m, 32));
}

// The smallest offset that gives the dithered level of every channel value
// of a cell through (c · factor + offset) >> shift, and the check that it
// gives them all.
constexpr int dither_offset(int levels, int factor, int shift, int cell) {
  int offset = 0;
  for (int c = 0; c < 256; ++c) offset = std::max(offset, (dither_level(c, levels, cell) << shift) - c * factor);
  return offset;
}
constexpr bool dither_offsets_exact() {
  for (int cell = 0; cell < 16; ++cell) {
    const int o5 = dither_offset(31, 249, 11, cell), o6 = dither_offset(63, 253, 10, cell);
    if (255 * 249 + o5 > 0xFFFF || 255 * 253 + o6 > 0xFFFF) return false;
    for (int c = 0; c < 256; ++c)
      if ((c * 249 + o5) >> 11 != dither_level(c, 31, cell) || (c * 253 + o6) >> 10 != dither_level(c, 63, cell))
        return false;
  }
  return true;
}
static_assert(dither_offsets_exact());
// Per row of the pattern (y & 3) and first column of four pixels (x & 3),
// the offsets of those four pixels' channels, two pixels a register.
struct DitherLanes {
  alignas(16) uint16_t lanes[16];
};
constexpr std::array<DitherLanes, 16> make_dither_lanes() {
  std::array<DitherLanes, 16> t{};
  for (int row = 0; row < 4; ++row)
    for (int first = 0; first < 4; ++first)
      for (int p = 0; p < 4; ++p) {
        const int cell = (row << 2) | ((first + p) & 3);
        uint16_t* l = t[size_t(row * 4 + first)].lanes + 4 * p;
        l[0] = l[2] = uint16_t(dither_offset(31, 249, 11, cell));
        l[1] = uint16_t(dither_offset(63, 253, 10, cell));
        l[3] = 0;
      }
  return t;
}
constexpr std::array<DitherLanes, 16> kDitherLanes = make_dither_lanes();

// Two 16-bit pixels as 8-bit channels, as lanes::expand.
inline __m128i expand_pair(__m128i p) {
  const __m128i top = _mm_mullo_epi16(p, _mm_setr_epi16(2048, 32, 1, 0, 2048, 32, 1, 0));
  const __m128i x = _mm_mulhi_epu16(top, _mm_setr_epi16(32, 64, 32, 0, 32, 64, 32, 0));
  return _mm_or_si128(_mm_mullo_epi16(x, _mm_setr_epi16(8, 4, 8, 0, 8, 4, 8, 0)),
                      _mm_mulhi_epu16(x, _mm_setr_epi16(16384, 4096, 16384, 0, 16384, 4096, 16384, 0)));
}

// A blend of texel_linear_lanes, (a · (256 - f) + b · f) >> 8, as
// a + floor((b - a) · f / 256): the high half of (b - a) · 2 times f · 128,
// all inside 16 bits. `weight` holds f · 128.
inline __m128i lerp(__m128i a, __m128i b, __m128i weight) {
  return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), weight));
}
// One pixel's blend across: the rows' left and right texels (top row in the
// low half) to the top and bottom blends.
inline __m128i across(__m128i row0, __m128i row1, __m128i weight) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pairs = _mm_unpacklo_epi32(row0, row1);
  return lerp(_mm_unpacklo_epi8(pairs, zero), _mm_unpackhi_epi8(pairs, zero), weight);
}
// Two pixels' blends across to their texels.
inline __m128i down(__m128i p, __m128i q, __m128i weight) {
  return lerp(_mm_unpacklo_epi64(p, q), _mm_unpackhi_epi64(p, q), weight);
}
// The two texels of a row from the left one at `at`, the right one wrapping
// round to the row's first when x is the last column.
inline __m128i texel_row(const TexelSource& s, uint32_t at, uint32_t x) {
  if (x != s.u_mask) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.texels + at));
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(s.texels[at])), _mm_cvtsi32_si128(int(s.texels[at - x])));
}
inline __m128i texel_pair(const TexelSource& s, uint32_t at) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.texels + at));
}

// The texels of four pixels at 16.16 coordinates (tu, tv), as two pairs of
// four 16-bit channels.
template <bool kLinear>
[[gnu::always_inline]] inline void texels(const TexelSource& s, __m128i tu, __m128i tv, __m128i& t01, __m128i& t23) {
  const __m128i shift = _mm_cvtsi32_si128(s.width_log2);
  const __m128i umask = _mm_set1_epi32(int(s.u_mask)), vmask = _mm_set1_epi32(int(s.v_mask));
  const __m128i zero = _mm_setzero_si128();
  if constexpr (kLinear) {
    const __m128i uu = _mm_sub_epi32(tu, _mm_set1_epi32(0x8000)), vv = _mm_sub_epi32(tv, _mm_set1_epi32(0x8000));
    const __m128i x = _mm_and_si128(_mm_srli_epi32(uu, 16), umask);
    const __m128i y0 = _mm_and_si128(_mm_srli_epi32(vv, 16), vmask);
    const __m128i y1 = _mm_and_si128(_mm_add_epi32(y0, _mm_set1_epi32(1)), vmask);
    alignas(16) uint32_t at0[4], at1[4], xs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at0), _mm_add_epi32(_mm_sll_epi32(y0, shift), x));
    _mm_store_si128(reinterpret_cast<__m128i*>(at1), _mm_add_epi32(_mm_sll_epi32(y1, shift), x));
    const __m128i bytes = _mm_set1_epi32(0xFF);
    const __m128i fu = twice(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(uu, 8), bytes), 7));
    const __m128i fv = twice(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(vv, 8), bytes), 7));
    __m128i a0, a1, a2, a3;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, umask)) == 0) {  // no right texel wraps round
      a0 = across(texel_pair(s, at0[0]), texel_pair(s, at1[0]), one<0>(fu));
      a1 = across(texel_pair(s, at0[1]), texel_pair(s, at1[1]), one<1>(fu));
      a2 = across(texel_pair(s, at0[2]), texel_pair(s, at1[2]), one<2>(fu));
      a3 = across(texel_pair(s, at0[3]), texel_pair(s, at1[3]), one<3>(fu));
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
      a0 = across(texel_row(s, at0[0], xs[0]), texel_row(s, at1[0], xs[0]), one<0>(fu));
      a1 = across(texel_row(s, at0[1], xs[1]), texel_row(s, at1[1], xs[1]), one<1>(fu));
      a2 = across(texel_row(s, at0[2], xs[2]), texel_row(s, at1[2], xs[2]), one<2>(fu));
      a3 = across(texel_row(s, at0[3], xs[3]), texel_row(s, at1[3], xs[3]), one<3>(fu));
    }
    t01 = down(a0, a1, pair<0, 1>(fv));
    t23 = down(a2, a3, pair<2, 3>(fv));
  } else {
    const __m128i x = _mm_and_si128(_mm_srli_epi32(tu, 16), umask);
    const __m128i y = _mm_and_si128(_mm_srli_epi32(tv, 16), vmask);
    alignas(16) uint32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(_mm_sll_epi32(y, shift), x));
    auto texel = [&](int k) { return _mm_cvtsi32_si128(int(s.texels[at[k]])); };
    t01 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(texel(0), texel(1)), zero);
    t23 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(texel(2), texel(3)), zero);
  }
}
}  // namespace quads

// The four-pixel loop of span_lanes over the first n & ~3 pixels; the
// stepped values are left at the first pixel after them.
template <class V>
[[gnu::always_inline]] inline int span_quads(const Context& c, int y, int x0, int n, SpanStart& s, __m128i& acc,
                                             __m128i dacc, __m128i& highlight, __m128i dhighlight, uint32_t& z,
                                             int32_t& f) {
  using namespace quads;
  uint16_t* const cp = s.cp;
  uint16_t* const zp = s.zp;
  const bool specular = V::kExtras && c.specular, dither = V::kExtras && c.dither;
  const __m128i fog_lanes = _mm_setr_epi16(short(c.fog_b), short(c.fog_g), short(c.fog_r), 0, short(c.fog_b),
                                           short(c.fog_g), short(c.fog_r), 0);
  const __m128i fog_full = _mm_mullo_epi16(fog_lanes, _mm_set1_epi16(255));
  const __m128i zsteps = _mm_setr_epi32(0, int(s.dz), int(2 * s.dz), int(3 * s.dz));
  const uint32_t df = uint32_t(s.df);
  const __m128i fsteps = _mm_setr_epi32(0, int(df), int(2 * df), int(3 * df));
  __m128i offsets01 = _mm_setr_epi16(1014, 505, 1014, 0, 1014, 505, 1014, 0), offsets23 = offsets01;
  if (dither) {
    const uint16_t* lanes = kDitherLanes[size_t(((y & 3) << 2) | (x0 & 3))].lanes;
    offsets01 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    offsets23 = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes + 8));
  }
  // Perspective: (u/w, v/w, 1/w) stepped as one vector.
  __m128 plane = _mm_setr_ps(s.uw, s.vw, s.iw, 0.0f), dplane = _mm_setr_ps(s.duw, s.dvw, s.diw, 0.0f);
  const __m128 uscale = _mm_set1_ps(float(c.tex_w_scale)), vscale = _mm_set1_ps(float(c.tex_h_scale));
  // Affine: 32.32 coordinates of pixels 0 and 1, and 2 and 3.
  __m128i u01 = _mm_set_epi64x(int64_t(s.u + s.du), int64_t(s.u));
  __m128i u23 = _mm_set_epi64x(int64_t(s.u + 3 * s.du), int64_t(s.u + 2 * s.du));
  __m128i v01 = _mm_set_epi64x(int64_t(s.v + s.dv), int64_t(s.v));
  __m128i v23 = _mm_set_epi64x(int64_t(s.v + 3 * s.dv), int64_t(s.v + 2 * s.dv));
  const __m128i du4 = _mm_set1_epi64x(int64_t(4 * s.du)), dv4 = _mm_set1_epi64x(int64_t(4 * s.dv));
  const __m128i color_max = _mm_set1_epi16(255);
  // Texels under a colour of 255 in every channel all along the span keep
  // their own (div255(255 · t) is t): no colour to step or multiply.
  const bool white = V::kTextured && s.dr == 0 && s.dg == 0 && s.db == 0 && s.da == 0 && (s.r >> 16) == 255 &&
                     (s.g >> 16) == 255 && (s.b >> 16) == 255 && (s.a >> 16) == 255;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i pass = _mm_set1_epi32(-1);
    __m128i zv = _mm_setzero_si128(), zold = _mm_setzero_si128();
    if constexpr (V::kDepthTest) {
      zv = _mm_srli_epi32(_mm_add_epi32(_mm_set1_epi32(int(z)), zsteps), 15);
      z += 4 * s.dz;
      zold = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(zp + i));
      pass = _mm_cmplt_epi32(zv, _mm_unpacklo_epi16(zold, _mm_setzero_si128()));
    }
    __m128i c0 = acc, c1 = acc, c2 = acc, c3 = acc;
    if (!white) {
      c1 = _mm_add_epi32(c0, dacc), c2 = _mm_add_epi32(c1, dacc), c3 = _mm_add_epi32(c2, dacc);
      acc = _mm_add_epi32(c3, dacc);
    }
    __m128i h0 = highlight, h1 = h0, h2 = h0, h3 = h0;
    if (specular) {
      h1 = _mm_add_epi32(h0, dhighlight), h2 = _mm_add_epi32(h1, dhighlight), h3 = _mm_add_epi32(h2, dhighlight);
      highlight = _mm_add_epi32(h3, dhighlight);
    }
    __m128i fq;
    if constexpr (V::kFogging) {
      fq = _mm_srli_epi32(_mm_add_epi32(_mm_set1_epi32(f), fsteps), 16);
      f = int32_t(uint32_t(f) + 4 * df);
    }
    __m128 p0, p1, p2, p3;
    if constexpr (V::kPersp) {
      p0 = plane, p1 = _mm_add_ps(p0, dplane), p2 = _mm_add_ps(p1, dplane), p3 = _mm_add_ps(p2, dplane);
      plane = _mm_add_ps(p3, dplane);
    }
    __m128i tu, tv;
    if constexpr (V::kTextured && !V::kPersp) {
      tu = evens(_mm_srli_epi64(u01, 16), _mm_srli_epi64(u23, 16));
      tv = evens(_mm_srli_epi64(v01, 16), _mm_srli_epi64(v23, 16));
      u01 = _mm_add_epi64(u01, du4), u23 = _mm_add_epi64(u23, du4);
      v01 = _mm_add_epi64(v01, dv4), v23 = _mm_add_epi64(v23, dv4);
    }
    if constexpr (V::kDepthTest) {
      if (_mm_movemask_epi8(pass) == 0) continue;
    }
    __m128i col01 = _mm_setzero_si128(), col23 = col01;
    if (!white) {
      col01 = _mm_packs_epi32(_mm_srli_epi32(c0, 16), _mm_srli_epi32(c1, 16));
      col23 = _mm_packs_epi32(_mm_srli_epi32(c2, 16), _mm_srli_epi32(c3, 16));
    }
    if constexpr (V::kTextured) {
      if constexpr (V::kPersp) {
        const __m128 uv01 = _mm_unpacklo_ps(p0, p1), uv23 = _mm_unpacklo_ps(p2, p3);
        const __m128 w = _mm_movelh_ps(_mm_unpackhi_ps(p0, p1), _mm_unpackhi_ps(p2, p3));
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), w);
        tu = texel_coord(_mm_mul_ps(_mm_movelh_ps(uv01, uv23), inv), uscale);
        tv = texel_coord(_mm_mul_ps(_mm_movehl_ps(uv23, uv01), inv), vscale);
      }
      __m128i t01, t23;
      texels<V::kLinear>(c.tex, tu, tv, t01, t23);
      if (white) {
        col01 = t01, col23 = t23;
      } else {
        col01 = div255(_mm_mullo_epi16(col01, t01));
        col23 = div255(_mm_mullo_epi16(col23, t23));
      }
    }
    const __m128i alpha01 = col01, alpha23 = col23;  // alpha in lanes 3 and 7
    if constexpr (V::kAlphaTesting) {
      const __m128i ca = _mm_srli_epi32(odds(col01, col23), 16);
      pass = _mm_and_si128(pass, _mm_cmpgt_epi32(ca, _mm_set1_epi32(int(c.alpha_ref) - 1)));
      if (_mm_movemask_epi8(pass) == 0) continue;
    }
    if constexpr (V::kExtras) {
      if (specular) {
        const __m128i s01 = _mm_packs_epi32(_mm_srli_epi32(h0, 16), _mm_srli_epi32(h1, 16));
        const __m128i s23 = _mm_packs_epi32(_mm_srli_epi32(h2, 16), _mm_srli_epi32(h3, 16));
        col01 = _mm_min_epi16(_mm_add_epi16(col01, s01), color_max);
        col23 = _mm_min_epi16(_mm_add_epi16(col23, s23), color_max);
      }
    }
    if constexpr (V::kFogging) {
      const __m128i ff = twice(fq);
      const __m128i ff01 = pair<0, 1>(ff), ff23 = pair<2, 3>(ff);
      // c · f + fog · (255 - f) as fog · 255 + (c - fog) · f: the same sum,
      // which fits 16 bits, in 16-bit wrapping arithmetic.
      col01 = div255(_mm_add_epi16(fog_full, _mm_mullo_epi16(_mm_sub_epi16(col01, fog_lanes), ff01)));
      col23 = div255(_mm_add_epi16(fog_full, _mm_mullo_epi16(_mm_sub_epi16(col23, fog_lanes), ff23)));
    }
    __m128i old = _mm_setzero_si128();
    if constexpr (V::kBlending || V::kDepthTest || V::kAlphaTesting)
      old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cp + i));
    if constexpr (V::kBlending) {
      const __m128i twin = _mm_unpacklo_epi16(old, old);
      const __m128i d01 = expand_pair(_mm_unpacklo_epi32(twin, twin)), d23 = expand_pair(_mm_unpackhi_epi32(twin, twin));
      const __m128i a01 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(alpha01, 0xFF), 0xFF);
      const __m128i a23 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(alpha23, 0xFF), 0xFF);
      // As fog: d · 255 + (c - d) · a.
      col01 = div255(_mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(d01, 8), d01),
                                   _mm_mullo_epi16(_mm_sub_epi16(col01, d01), a01)));
      col23 = div255(_mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(d23, 8), d23),
                                   _mm_mullo_epi16(_mm_sub_epi16(col23, d23), a23)));
    }
    __m128i pixels = evens(pack_pair(col01, offsets01), pack_pair(col23, offsets23));
    pixels = low16(pixels, pixels);
    if constexpr (V::kDepthTest || V::kAlphaTesting) {
      const __m128i mask = _mm_packs_epi32(pass, pass);
      pixels = select(mask, pixels, old);
      if constexpr (V::kDepthWrite)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(zp + i), select(mask, low16(zv, zv), zold));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cp + i), pixels);
  }
  if constexpr (V::kPersp) {
    alignas(16) float at[4];
    _mm_store_ps(at, plane);
    s.uw = at[0], s.vw = at[1], s.iw = at[2];
  }
  if constexpr (V::kTextured && !V::kPersp) {
    s.u = uint64_t(_mm_cvtsi128_si64(u01));
    s.v = uint64_t(_mm_cvtsi128_si64(v01));
  }
  return i;
}

// Four channels at a time for texturing, highlights, fog and blending; the
// pixel packed at the end, dithered through the tables.
template <class V>
[[gnu::always_inline]] inline void span_lanes(const Context& c, int y, int x0, int n, SpanStart s) {
  const PixelTables& tables = *c.tables;
  uint16_t* const cp = s.cp;
  uint16_t* const zp = s.zp;
  const __m128i fog_lanes = _mm_setr_epi16(short(c.fog_b), short(c.fog_g), short(c.fog_r), 0, 0, 0, 0, 0);
  __m128i acc = _mm_setr_epi32(s.b, s.g, s.r, s.a), dacc = _mm_setr_epi32(s.db, s.dg, s.dr, s.da);
  __m128i highlight = _mm_setr_epi32(s.sb, s.sg, s.sr, 0), dhighlight = _mm_setr_epi32(s.dsb, s.dsg, s.dsr, 0);
  const bool specular = V::kExtras && c.specular, dither = V::kExtras && c.dither;
  uint32_t z = s.z;
  int32_t f = s.f;
  const uint32_t dz = s.dz;
  const int32_t df = s.df;
  int i = span_quads<V>(c, y, x0, n, s, acc, dacc, highlight, dhighlight, z, f);
  for (; i < n; ++i) {
    uint32_t zv = 0;
    bool draw = true;
    if constexpr (V::kDepthTest) {
      zv = z >> 15;
      draw = zv < zp[i];
    }
    if (draw) {
      __m128i col = _mm_packs_epi32(_mm_srli_epi32(acc, 16), _mm_setzero_si128());
      if constexpr (V::kTextured) {
        uint32_t tu, tv;
        texel_position<V>(c, s, tu, tv);
        const __m128i tx = V::kLinear ? texel_linear_lanes(c.tex, tu, tv) : lanes::texel(texel_nearest(c.tex, tu, tv));
        col = lanes::div255(_mm_mullo_epi16(col, tx));
      }
      const uint32_t ca = uint32_t(_mm_extract_epi16(col, 3));
      if (!V::kAlphaTesting || ca >= c.alpha_ref) {
        if constexpr (V::kExtras) {
          if (specular)
            col = _mm_min_epi16(_mm_add_epi16(col, _mm_packs_epi32(_mm_srli_epi32(highlight, 16), _mm_setzero_si128())),
                                _mm_set1_epi16(255));
        }
        if constexpr (V::kFogging) {
          const uint32_t ff = uint32_t(f) >> 16;
          col = lanes::div255(_mm_add_epi16(_mm_mullo_epi16(col, lanes::broadcast(ff)),
                                            _mm_mullo_epi16(fog_lanes, lanes::broadcast(255 - ff))));
        }
        if constexpr (V::kBlending) {
          col = lanes::div255(_mm_add_epi16(_mm_mullo_epi16(col, lanes::broadcast(ca)),
                                            _mm_mullo_epi16(lanes::expand(cp[i]), lanes::broadcast(255 - ca))));
        }
        if (V::kExtras && dither) {
          const uint64_t q = uint64_t(_mm_cvtsi128_si64(col));
          cp[i] = pack_dither(tables, uint32_t(q >> 32) & 0xFFFF, uint32_t(q >> 16) & 0xFFFF, uint32_t(q) & 0xFFFF,
                              x0 + i, y);
        } else {
          cp[i] = lanes::pack(col);
        }
        if constexpr (V::kDepthWrite) zp[i] = uint16_t(zv);
      }
    }
    if constexpr (V::kDepthTest) z += dz;
    acc = _mm_add_epi32(acc, dacc);
    if constexpr (V::kExtras) highlight = _mm_add_epi32(highlight, dhighlight);
    if constexpr (V::kFogging) f += df;
    texel_step<V>(s);
  }
}
#endif

template <int kDepth, int kTex, bool kBlend, bool kAlphaTest, bool kFog, bool kExtra>
void draw_triangle(const Context& c, const Triangle& t) {
  using V = Variant<kDepth, kTex, kBlend, kAlphaTest, kFog, kExtra>;
  // Texturing, fog and blending work on four channels at once where SSE2
  // is there; plain colour stays one channel at a time.
#if GLIMMER_RASTER_SSE2
  constexpr bool kLanes = V::kTextured || kFog || kBlend;
#else
  constexpr bool kLanes = false;
#endif
  auto bound = [](const Edge& e, int64_t k) {
    int64_t q = int64_t(double(k) * e.inv_d);
    if (q * e.D > k) --q;
    else if ((q + 1) * e.D <= k) ++q;
    return q;  // floor(k / D)
  };
  for (int si = 0; si < t.section_count; ++si) {
    const Section& sec = t.sections[si];
    int64_t kl = sec.lower.K, kr = sec.upper.K;
    for (int y = sec.row0; y < sec.row1; ++y) {
      int64_t xl = -bound(sec.lower, kl), xr = bound(sec.upper, kr) + 1;
      kl += sec.lower.dK;
      kr += sec.upper.dK;
      if (xl < c.clip.x0) xl = c.clip.x0;
      if (xr > c.clip.x1) xr = c.clip.x1;
      if (xl >= xr) continue;
      const int x0 = int(xl), n = int(xr - xl);
#if GLIMMER_RASTER_SSE2
      if constexpr (kLanes) {
        // The next row's span lies mostly below this one: asking for its
        // colour and depth now hides the wait for them behind this span.
        if (y + 1 < sec.row1) {
          const size_t next = size_t(y + 1);
          const char* cn = reinterpret_cast<const char*>(c.color + next * size_t(c.color_pitch) + x0);
          _mm_prefetch(cn, _MM_HINT_T0);
          _mm_prefetch(cn + 2 * (n - 1), _MM_HINT_T0);
          if constexpr (V::kDepthTest) {
            const char* zn = reinterpret_cast<const char*>(c.depth + next * size_t(c.depth_pitch) + x0);
            _mm_prefetch(zn, _MM_HINT_T0);
            _mm_prefetch(zn + 2 * (n - 1), _MM_HINT_T0);
          }
        }
        span_lanes<V>(c, y, x0, n, span_start<V>(c, t, y, x0, n));
        continue;
      }
#endif
      span_plain<V>(c, y, x0, n, span_start<V>(c, t, y, x0, n));
    }
  }
}

using TriangleFn = void (*)(const Context&, const Triangle&);
constexpr int kVariants = 3 * kTexModes * 2 * 2 * 2 * 2;

// What picks a span loop, and the one order of the loops in kTriangleFns:
// depth mode, then texturing, blending, alpha test, fog and extras.
struct VariantKey {
  int depth = 0, tex = kTexNone;
  bool blend = false, alpha_test = false, fog = false, extra = false;
};
constexpr size_t variant_index(const VariantKey& k) {
  return size_t(((((k.depth * kTexModes + k.tex) * 2 + k.blend) * 2 + k.alpha_test) * 2 + k.fog) * 2 + k.extra);
}
constexpr VariantKey variant_key(size_t i) {
  VariantKey k;
  k.extra = i % 2, k.fog = (i / 2) % 2, k.alpha_test = (i / 4) % 2, k.blend = (i / 8) % 2;
  k.tex = int((i / 16) % kTexModes), k.depth = int(i / (16 * kTexModes));
  return k;
}
constexpr bool variant_order_round_trips() {
  for (size_t i = 0; i < size_t(kVariants); ++i)
    if (variant_index(variant_key(i)) != i) return false;
  return true;
}
static_assert(variant_order_round_trips());
// The same texturing without perspective.
constexpr int affine_of(int tex) {
  return tex == kTexNearestPersp ? kTexNearest : tex == kTexLinearPersp ? kTexLinear : tex;
}

template <size_t I>
constexpr TriangleFn variant() {
  constexpr VariantKey k = variant_key(I);
  return &draw_triangle<k.depth, k.tex, k.blend, k.alpha_test, k.fog, k.extra>;
}
template <size_t... I>
constexpr std::array<TriangleFn, sizeof...(I)> make_variants(std::index_sequence<I...>) {
  return {variant<I>()...};
}
constexpr std::array<TriangleFn, kVariants> kTriangleFns = make_variants(std::make_index_sequence<kVariants>{});

struct Setup {
  Context ctx;
  TriangleFn fn;
  RasterCull cull;
  bool depth, gouraud, alpha, textured, persp, specular, fog;
};

// The screen gradients of attributes over one triangle.
struct Gradients {
  double dx1, dy1, dx2, dy2, inv;  // edges from the first corner, 1 / twice the area
  double cx, cy;                   // from the first corner to the centre of pixel (0, 0)
  [[gnu::always_inline]] void plane(double a0, double a1, double a2, double& dx, double& dy, double& c) const {
    const double d1 = a1 - a0, d2 = a2 - a0;
    dx = (d1 * dy2 - d2 * dy1) * inv;
    dy = (d2 * dx1 - d1 * dx2) * inv;
    c = a0 + dx * cx + dy * cy;
  }
};

// A plane in fixed point, `scale` units per 1.0 plus `bias`, at pixel
// centres. Truncating c, dx and dy puts a pixel of the target (x, y < 4096)
// at most 1 + 4096 + 4096 units off; every attribute's range keeps a wider
// margin than that around the values its corners can take, so spans need no
// clamping unless a gradient does not fit a 32-bit step, which `checked`
// then records.
[[gnu::always_inline]] inline FixedPlane fixed_plane(const Gradients& g, double a0, double a1, double a2,
                                                     double scale, double bias, bool& checked) {
  constexpr double kStepLimit = 2147483647.0;
  constexpr double kGradientLimit = 1099511627776.0;  // 2^40: products stay inside 64 bits
  constexpr double kBaseLimit = 4503599627370496.0;   // 2^52
  double dx, dy, c;
  g.plane(a0, a1, a2, dx, dy, c);
  dx *= scale;
  dy *= scale;
  c = c * scale + bias;
  if (!(dx > -kStepLimit && dx < kStepLimit && dy > -kStepLimit && dy < kStepLimit)) {
    checked = true;
    dx = std::clamp(dx, -kGradientLimit, kGradientLimit);
    dy = std::clamp(dy, -kGradientLimit, kGradientLimit);
  }
  FixedPlane f;
  f.dx = int64_t(dx);
  f.dy = int64_t(dy);
  f.c = int64_t(std::clamp(c, -kBaseLimit, kBaseLimit));
  return f;
}
// A texel-coordinate plane (in texels) in 32.32; steps beyond 2^20 texels a
// pixel are held there.
inline WidePlane wide_plane(double dx, double dy, double c) {
  constexpr double kScale = 4294967296.0, kStepLimit = 1048576.0 * kScale, kPeriod = 4294967296.0;
  WidePlane w;
  w.dx = uint64_t(int64_t(std::clamp(dx * kScale, -kStepLimit, kStepLimit)));
  w.dy = uint64_t(int64_t(std::clamp(dy * kScale, -kStepLimit, kStepLimit)));
  c -= std::floor(c / kPeriod) * kPeriod;  // into [0, 2^32) texels
  if (!(c >= 0 && c < kPeriod)) c = 0;     // rounding at the very end of the period
  w.c = uint64_t(c * kScale);
  return w;
}

[[gnu::always_inline]] inline FixedPlane flat_plane(double value, double scale, double bias) {
  FixedPlane f;
  f.c = int64_t(value * scale + bias);
  return f;
}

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
  const int32_t ymin = std::min({p[0]->Y, p[1]->Y, p[2]->Y}), ymax = std::max({p[0]->Y, p[1]->Y, p[2]->Y});
  const int32_t xmin = std::min({p[0]->X, p[1]->X, p[2]->X}), xmax = std::max({p[0]->X, p[1]->X, p[2]->X});
  // Rows whose centres lie in [ymin, ymax).
  const int64_t half = kSubPixel / 2;
  int64_t row0 = -floor_div(-(int64_t(ymin) - half), kSubPixel);
  int64_t row1 = -floor_div(-(int64_t(ymax) - half), kSubPixel);
  if (row0 < clip.y0) row0 = clip.y0;
  if (row1 > clip.y1) row1 = clip.y1;
  if (row0 >= row1) return;
  if (xmax < int64_t(clip.x0) * kSubPixel || xmin > int64_t(clip.x1) * kSubPixel) return;

  Triangle t;
  t.checked = false;
  // The middle height splits the rows: above it the two edges from the top
  // vertex bound each row, below it the two edges to the bottom vertex.
  const int32_t ymid = p[0]->Y + p[1]->Y + p[2]->Y - ymin - ymax;
  int64_t rowmid = -floor_div(-(int64_t(ymid) - half), kSubPixel);
  rowmid = rowmid < row0 ? row0 : (rowmid > row1 ? row1 : rowmid);
  Section top{int(row0), int(rowmid), {}, {}}, bottom{int(rowmid), int(row1), {}, {}};
  for (int i = 0; i < 3; ++i) {
    const ScreenVertex& a = *p[i];
    const ScreenVertex& b = *p[i == 2 ? 0 : i + 1];
    const int64_t A = int64_t(a.Y) - b.Y, B = int64_t(b.X) - a.X;
    if (A == 0) continue;  // horizontal edges are kept by the row range
    Edge e;
    e.K = A * (half - a.X) + B * (row0 * kSubPixel + half - a.Y) + (A > 0 ? 0 : -1);
    e.dK = B * kSubPixel;
    e.D = (A > 0 ? A : -A) * kSubPixel;
    e.inv_d = 1.0 / double(e.D);
    e.lower = A > 0;
    if (std::min(a.Y, b.Y) == ymin) (e.lower ? top.lower : top.upper) = e;
    if (std::max(a.Y, b.Y) == ymax) {
      e.K += (rowmid - row0) * e.dK;
      (e.lower ? bottom.lower : bottom.upper) = e;
    }
  }
  t.section_count = 0;
  if (top.row0 < top.row1) t.sections[t.section_count++] = top;
  if (bottom.row0 < bottom.row1) t.sections[t.section_count++] = bottom;

  Gradients g;
  const double sub = 1.0 / kSubPixel;
  g.dx1 = (p[1]->X - p[0]->X) * sub;
  g.dy1 = (p[1]->Y - p[0]->Y) * sub;
  g.dx2 = (p[2]->X - p[0]->X) * sub;
  g.dy2 = (p[2]->Y - p[0]->Y) * sub;
  g.inv = double(kSubPixel) * kSubPixel / double(area);
  g.cx = 0.5 - p[0]->X * sub;
  g.cy = 0.5 - p[0]->Y * sub;
  auto fixed = [&](float ScreenVertex::*m, double scale, double bias) {
    return fixed_plane(g, p[0]->*m, p[1]->*m, p[2]->*m, scale, bias, t.checked);
  };
  // Depth carries half a step of bias (it rounds to the nearest step) and
  // colours half a level: both keep the margins fixed_plane relies on.
  constexpr double kZFixed = 65535.0 * 32768.0, kZBias = 16384.0;
  constexpr double kColorFixed = 255.0 * 65536.0, kRound = 32768.0;
  if (s.depth) t.z = fixed(&ScreenVertex::z, kZFixed, kZBias);
  // Flat triangles take the colours of the first vertex as given.
  if (s.gouraud) {
    t.r = fixed(&ScreenVertex::r, kColorFixed, kRound);
    t.g = fixed(&ScreenVertex::g, kColorFixed, kRound);
    t.b = fixed(&ScreenVertex::b, kColorFixed, kRound);
    if (s.alpha) t.a = fixed(&ScreenVertex::a, kColorFixed, kRound);
    if (s.specular) {
      t.sr = fixed(&ScreenVertex::sr, kColorFixed, kRound);
      t.sg = fixed(&ScreenVertex::sg, kColorFixed, kRound);
      t.sb = fixed(&ScreenVertex::sb, kColorFixed, kRound);
    }
  } else {
    t.r = flat_plane(v0.r, kColorFixed, kRound);
    t.g = flat_plane(v0.g, kColorFixed, kRound);
    t.b = flat_plane(v0.b, kColorFixed, kRound);
    t.a = flat_plane(v0.a, kColorFixed, kRound);
    t.sr = flat_plane(v0.sr, kColorFixed, kRound);
    t.sg = flat_plane(v0.sg, kColorFixed, kRound);
    t.sb = flat_plane(v0.sb, kColorFixed, kRound);
  }
  if (s.fog) t.fog = fixed(&ScreenVertex::fog, kColorFixed, kRound);
  if (s.textured) {
    if (s.persp) {
      double dx, dy, c;
      g.plane(double(p[0]->u) * p[0]->iw, double(p[1]->u) * p[1]->iw, double(p[2]->u) * p[2]->iw, dx, dy, c);
      t.uw = Plane{float(c), float(dx), float(dy)};
      g.plane(double(p[0]->v) * p[0]->iw, double(p[1]->v) * p[1]->iw, double(p[2]->v) * p[2]->iw, dx, dy, c);
      t.vw = Plane{float(c), float(dx), float(dy)};
      g.plane(p[0]->iw, p[1]->iw, p[2]->iw, dx, dy, c);
      t.iw = Plane{float(c), float(dx), float(dy)};
    } else {
      const double w = double(1 << s.ctx.tex_w_log2), h = double(1 << s.ctx.tex_h_log2);
      double dx, dy, c;
      g.plane(p[0]->u * w, p[1]->u * w, p[2]->u * w, dx, dy, c);
      t.u = wide_plane(dx, dy, c);
      g.plane(p[0]->v * h, p[1]->v * h, p[2]->v * h, dx, dy, c);
      t.v = wide_plane(dx, dy, c);
    }
  }
  s.fn(s.ctx, t);
}

// One draw of a shared job: its state, and where its vertices and indices
// start in the job's arrays.
struct SharedDraw {
  Setup s, affine;
  size_t first_vertex, first_index;
  int vertex_count, triangle_count;
};

// Up to kGroupTriangles triangles of one draw, and the bands any of them
// may cover (see band_bit), so a band skips whole groups.
struct TriangleGroup {
  int draw;
  int first, count;  // triangles of the draw
  uint64_t bands;
};
constexpr int kGroupTriangles = 256;
constexpr int kVertexSlice = 1024;

// Band b's bit in a set of bands. Targets of more than 64 bands share bits:
// such a set may name bands a triangle misses, which setup_and_draw then
// drops by its own check.
inline uint64_t band_bit(int64_t band) { return uint64_t(1) << (band & 63); }

// The draws of a batch, or one large draw, shared out among threads. Work is
// claimed in turn by whichever thread is free: the vertices' screen forms in
// slices, then the bands of each group of triangles, then whole bands of rows
// (see run_job).
struct Job {
  const SharedDraw* draws;
  const RasterVertex* vertices;
  const uint32_t* indices;
  int vertex_count;
  ScreenVertex* screen;
  uint32_t* codes;
  uint64_t* masks;  // per triangle of the job, the bands it may cover
  TriangleGroup* groups;
  int group_count;
  int bands;  // bands of rows the draws reach
  std::atomic<int> next_slice{0}, slices_done{0}, next_group{0}, groups_done{0}, next_band{0};
};

// The bands a triangle may cover, from the rows its corners span as
// setup_and_draw finds them (for a clipped triangle, those of the clipped
// polygon's corners); none for triangles that are dropped or culled.
uint64_t triangle_bands(const Job& j, const SharedDraw& d, int t) {
  const ScreenVertex* screen = j.screen + d.first_vertex;
  const uint32_t* codes = j.codes + d.first_vertex;
  const uint32_t* idx = j.indices + d.first_index + 3 * size_t(t);
  const uint32_t i0 = idx[0], i1 = idx[1], i2 = idx[2];
  const uint32_t count = uint32_t(d.vertex_count);
  if (i0 >= count || i1 >= count || i2 >= count) return 0;
  const uint32_t c0 = codes[i0], c1 = codes[i1], c2 = codes[i2];
  if ((c0 | c1 | c2) & 0x80000000u) return 0;
  if ((c0 & c1 & c2) != 0) return 0;
  const RasterRect& clip = d.s.ctx.clip;
  int32_t ymin, ymax;
  if ((c0 | c1 | c2) == 0) {
    const ScreenVertex &v0 = screen[i0], &v1 = screen[i1], &v2 = screen[i2];
    const int64_t area = int64_t(v1.X - v0.X) * (v2.Y - v0.Y) - int64_t(v2.X - v0.X) * (v1.Y - v0.Y);
    if (area == 0) return 0;
    if (d.s.cull == RasterCull::clockwise && area > 0) return 0;
    if (d.s.cull == RasterCull::counter_clockwise && area < 0) return 0;
    const int32_t xmin = std::min({v0.X, v1.X, v2.X}), xmax = std::max({v0.X, v1.X, v2.X});
    if (xmax < int64_t(clip.x0) * kSubPixel || xmin > int64_t(clip.x1) * kSubPixel) return 0;
    ymin = std::min({v0.Y, v1.Y, v2.Y});
    ymax = std::max({v0.Y, v1.Y, v2.Y});
  } else {
    const RasterVertex* vertices = j.vertices + d.first_vertex;
    RasterVertex poly[12] = {vertices[i0], vertices[i1], vertices[i2]};
    const int n = clip_polygon(poly, 3, c0 | c1 | c2);
    if (n < 3) return 0;
    ymin = ymax = project(poly[0]).Y;
    for (int k = 1; k < n; ++k) {
      const int32_t y = project(poly[k]).Y;
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  }
  const int64_t half = kSubPixel / 2;
  int64_t row0 = -floor_div(-(int64_t(ymin) - half), kSubPixel);
  int64_t row1 = -floor_div(-(int64_t(ymax) - half), kSubPixel);
  if (row0 < clip.y0) row0 = clip.y0;
  if (row1 > clip.y1) row1 = clip.y1;
  if (row0 >= row1) return 0;
  const int64_t first = row0 >> kBandRowsLog2, last = (row1 - 1) >> kBandRowsLog2;
  if (last - first + 1 >= 64) return ~uint64_t(0);
  uint64_t m = 0;
  for (int64_t b = first; b <= last; ++b) m |= band_bit(b);
  return m;
}

// The rows of one band, every triangle of the job over them in order.
void draw_band(const Job& j, int band) {
  const uint64_t bit = band_bit(band);
  int current = -1;
  Setup mine{}, mine_affine{};
  for (int g = 0; g < j.group_count; ++g) {
    const TriangleGroup& group = j.groups[g];
    if (!(group.bands & bit)) continue;
    const SharedDraw& d = j.draws[group.draw];
    if (group.draw != current) {
      current = group.draw;
      mine = d.s;
      mine_affine = d.affine;
      // The band's rows as the clip's: the edges then start at its first
      // row, exactly where they would have got to, and no other row is walked.
      const int band_y0 = band << kBandRowsLog2, band_y1 = band_y0 + (1 << kBandRowsLog2);
      mine.ctx.clip.y0 = mine_affine.ctx.clip.y0 = std::max(d.s.ctx.clip.y0, band_y0);
      mine.ctx.clip.y1 = mine_affine.ctx.clip.y1 = std::min(d.s.ctx.clip.y1, band_y1);
    }
    if (mine.ctx.clip.y0 >= mine.ctx.clip.y1) continue;
    for_each_prepared_triangle(j.screen + d.first_vertex, j.codes + d.first_vertex, j.vertices + d.first_vertex,
                               d.vertex_count, j.indices + d.first_index + 3 * size_t(group.first), group.count,
                               [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
                                 // With w the same at all three corners the division by w is
                                 // the same everywhere: affine texturing is then exact and cheaper.
                                 const bool same_w = a.iw == b.iw && a.iw == c.iw;
                                 setup_and_draw(same_w ? mine_affine : mine, a, b, c);
                               },
                               j.masks + d.first_index / 3 + size_t(group.first), bit);
  }
}

// Waits until `done` reaches `total`: only for work other threads have
// claimed and are doing.
void wait_done(const std::atomic<int>& done, int total) {
  for (int spin = 0; done.load(std::memory_order_acquire) < total; ++spin) {
    if (spin < 4096) cpu_relax();
    else std::this_thread::yield();
  }
}

// What every thread of a job runs: it claims slices of vertices, then groups
// of triangles, then bands, until none are left. The first two steps write
// what the next reads, so each ends when all its work is done.
void run_job(void* context, int, int) {
  Job& j = *static_cast<Job*>(context);
  const int slices = (j.vertex_count + kVertexSlice - 1) / kVertexSlice;
  for (int k; (k = j.next_slice.fetch_add(1, std::memory_order_relaxed)) < slices;) {
    const int first = k * kVertexSlice, n = std::min(kVertexSlice, j.vertex_count - first);
    prepare_screen_vertices(j.screen + first, j.codes + first, j.vertices + first, n);
    j.slices_done.fetch_add(1, std::memory_order_acq_rel);
  }
  wait_done(j.slices_done, slices);
  for (int g; (g = j.next_group.fetch_add(1, std::memory_order_relaxed)) < j.group_count;) {
    TriangleGroup& group = j.groups[g];
    const SharedDraw& d = j.draws[group.draw];
    uint64_t* masks = j.masks + d.first_index / 3 + size_t(group.first);
    uint64_t all = 0;
    for (int t = 0; t < group.count; ++t) all |= masks[t] = triangle_bands(j, d, group.first + t);
    group.bands = all;
    j.groups_done.fetch_add(1, std::memory_order_acq_rel);
  }
  wait_done(j.groups_done, j.group_count);
  for (int b; (b = j.next_band.fetch_add(1, std::memory_order_relaxed)) < j.bands;) draw_band(j, b);
}

// The bands of rows above `rows_end`.
int bands_for(int rows_end) { return (rows_end + (1 << kBandRowsLog2) - 1) >> kBandRowsLog2; }

constexpr int kThreadedDrawTriangles = 256;

}  // namespace

// The draws of a batch, their vertices and indices copied one after another,
// and the work areas of shared draws (a batch's, or one large draw's).
struct Batch {
  bool open = false;
  std::vector<SharedDraw> draws;
  std::vector<RasterVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<ScreenVertex> screen;
  std::vector<uint32_t> codes;
  std::vector<uint64_t> masks;
  std::vector<TriangleGroup> groups;
};
void batch_free(Batch* batch) { delete batch; }

namespace {
void batch_add(Batch& b, const Setup& s, const Setup& affine, const RasterVertex* vertices, int vertex_count,
               const uint32_t* indices, int triangle_count) {
  b.draws.push_back(SharedDraw{s, affine, b.vertices.size(), b.indices.size(), vertex_count, triangle_count});
  b.vertices.insert(b.vertices.end(), vertices, vertices + vertex_count);
  b.indices.insert(b.indices.end(), indices, indices + size_t(triangle_count) * 3);
}

// Draws `draws` (with their vertices and indices in the given arrays) on
// `threads` threads, the work areas from `b`.
void run_shared(Batch& b, const SharedDraw* draws, int draw_count, const RasterVertex* vertices, int vertex_count,
                const uint32_t* indices, int threads) {
  if (b.screen.size() < size_t(vertex_count)) {
    b.screen.resize(size_t(vertex_count));
    b.codes.resize(size_t(vertex_count));
  }
  size_t triangles = 0;
  int lowest = 0;
  b.groups.clear();
  for (int i = 0; i < draw_count; ++i) {
    const SharedDraw& d = draws[i];
    triangles = std::max(triangles, d.first_index / 3 + size_t(d.triangle_count));
    lowest = std::max(lowest, d.s.ctx.clip.y1);
    for (int first = 0; first < d.triangle_count; first += kGroupTriangles)
      b.groups.push_back(TriangleGroup{i, first, std::min(kGroupTriangles, d.triangle_count - first), 0});
  }
  if (b.masks.size() < triangles) b.masks.resize(triangles);
  Job job;
  job.draws = draws;
  job.vertices = vertices;
  job.indices = indices;
  job.vertex_count = vertex_count;
  job.screen = b.screen.data();
  job.codes = b.codes.data();
  job.masks = b.masks.data();
  job.groups = b.groups.data();
  job.group_count = int(b.groups.size());
  job.bands = bands_for(lowest);
  threads = std::min(threads, job.bands);
  if (threads < 2 || !run_on_threads(threads, run_job, &job)) run_job(&job, 0, 1);
}
}  // namespace
}  // namespace raster

void raster_draw_triangles(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                           int vertex_count, const uint32_t* indices, int triangle_count, RasterWork* work) {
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
    s.ctx.tex_w_scale = double(1 << tex->width_log2) * 65536.0;
    s.ctx.tex_h_scale = double(1 << tex->height_log2) * 65536.0;
  }
  s.ctx.fog_r = (state.fog_color >> 16) & 0xFF;
  s.ctx.fog_g = (state.fog_color >> 8) & 0xFF;
  s.ctx.fog_b = state.fog_color & 0xFF;
  s.ctx.alpha_ref = state.alpha_reference;
  s.ctx.specular = state.specular;
  s.ctx.dither = state.dither;
  s.ctx.tables = &pixel_tables();
  s.cull = state.cull;
  s.depth = state.depth != RasterDepthMode::none;
  s.alpha = state.blend || state.alpha_test;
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
  VariantKey key;
  key.depth = int(state.depth) < 3 ? int(state.depth) : 0;
  key.tex = tex_mode;
  key.blend = state.blend;
  key.alpha_test = state.alpha_test;
  key.fog = state.fog;
  key.extra = state.specular || state.dither;
  s.fn = kTriangleFns[variant_index(key)];

  // The same state with affine texturing, for triangles whose three w are
  // equal (see draw_in_band).
  Setup affine = s;
  if (s.persp) {
    affine.persp = false;
    key.tex = affine_of(key.tex);
    affine.fn = kTriangleFns[variant_index(key)];
  }
  if (!vertices || !indices || vertex_count <= 0 || triangle_count <= 0) return;
  if (work && work->batch && work->batch->open) {
    batch_add(*work->batch, s, affine, vertices, vertex_count, indices, triangle_count);
    return;
  }
  RasterWork& w = work ? *work : thread_work();
  // Waking the threads pays for itself on draws of many triangles; smaller
  // ones are drawn at once on this thread (batches gather them).
  const int threads = raster_threads();
  if (threads > 1 && triangle_count >= kThreadedDrawTriangles) {
    if (!w.batch) w.batch = new Batch;
    const SharedDraw draw{s, affine, 0, 0, vertex_count, triangle_count};
    run_shared(*w.batch, &draw, 1, vertices, vertex_count, indices, threads);
    return;
  }
  if (w.codes.size() < size_t(vertex_count)) {
    w.screen.resize(size_t(vertex_count));
    w.codes.resize(size_t(vertex_count));
  }
  prepare_screen_vertices(w.screen.data(), w.codes.data(), vertices, vertex_count);
  for_each_prepared_triangle(w.screen.data(), w.codes.data(), vertices, vertex_count, indices, triangle_count,
                             [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
                               // With w the same at all three corners the division by w is
                               // the same everywhere: affine texturing is then exact and cheaper.
                               const bool same_w = a.iw == b.iw && a.iw == c.iw;
                               setup_and_draw(same_w ? affine : s, a, b, c);
                             });
}

void raster_batch_begin(RasterWork* work) {
  using namespace raster;
  if (!work || raster_threads() < 2) return;
  if (!work->batch) work->batch = new Batch;
  Batch& b = *work->batch;
  b.open = true;
  b.draws.clear();
  b.vertices.clear();
  b.indices.clear();
}

void raster_batch_end(RasterWork* work) {
  using namespace raster;
  if (!work || !work->batch || !work->batch->open) return;
  Batch& b = *work->batch;
  b.open = false;
  if (b.draws.empty()) return;
  run_shared(b, b.draws.data(), int(b.draws.size()), b.vertices.data(), int(b.vertices.size()), b.indices.data(),
             raster_threads());
}
