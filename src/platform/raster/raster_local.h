// What the fast and the reference rasterisers share: vertex checks, clipping
// to the depth range and the guard band, snapping to 1/256 pixel, the pixel
// format tables and texel fetches. Depends on raster.h.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"

namespace raster {

// Half the guard band: vertices further than this many pixels from the origin
// are clipped geometrically; the rest is cut by the clip rectangle.
constexpr float kGuard = 8192.0f;
constexpr float kMinW = 1e-6f;
constexpr int kSubPixelBits = 8;
constexpr int kSubPixel = 1 << kSubPixelBits;
constexpr float kMaxTexCoord = 1e6f;

// A vertex after the perspective division.
struct ScreenVertex {
  int32_t X = 0, Y = 0;  // position in 1/256 pixel
  float z = 0;           // depth 0..1
  float iw = 1;          // 1 / w
  float r = 0, g = 0, b = 0, a = 0;
  float sr = 0, sg = 0, sb = 0;
  float fog = 1;
  float u = 0, v = 0;
};

inline int32_t floor_to_int(float v) {
  int32_t t = int32_t(v);
  return t - (float(t) > v ? 1 : 0);
}
inline int64_t floor_div(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return q - ((a % b) < 0 ? 1 : 0);
}

inline float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // NaN gives 0
inline float clamp_coord(float v) {
  if (!(v == v)) return 0;
  return v < -kMaxTexCoord ? -kMaxTexCoord : (v > kMaxTexCoord ? kMaxTexCoord : v);
}

// Planes a vertex lies outside of.
enum : uint32_t {
  kOutNear = 1,
  kOutFar = 2,
  kOutLeft = 4,
  kOutRight = 8,
  kOutTop = 16,
  kOutBottom = 32,
  kOutW = 64,
};

inline bool vertex_finite(const RasterVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

inline uint32_t outcode(const RasterVertex& v) {
  uint32_t c = 0;
  if (v.z < 0) c |= kOutNear;
  if (v.z > v.w) c |= kOutFar;
  const float g = kGuard * v.w;
  if (v.x < -g) c |= kOutLeft;
  if (v.x > g) c |= kOutRight;
  if (v.y < -g) c |= kOutTop;
  if (v.y > g) c |= kOutBottom;
  if (v.w < kMinW) c |= kOutW;
  return c;
}

inline float plane_distance(const RasterVertex& v, uint32_t plane) {
  switch (plane) {
    case kOutNear: return v.z;
    case kOutFar: return v.w - v.z;
    case kOutLeft: return v.x + kGuard * v.w;
    case kOutRight: return kGuard * v.w - v.x;
    case kOutTop: return v.y + kGuard * v.w;
    case kOutBottom: return kGuard * v.w - v.y;
    default: return v.w - kMinW;
  }
}

inline RasterVertex lerp_vertex(const RasterVertex& a, const RasterVertex& b, float t) {
  RasterVertex o;
  o.x = a.x + (b.x - a.x) * t;
  o.y = a.y + (b.y - a.y) * t;
  o.z = a.z + (b.z - a.z) * t;
  o.w = a.w + (b.w - a.w) * t;
  o.r = a.r + (b.r - a.r) * t;
  o.g = a.g + (b.g - a.g) * t;
  o.b = a.b + (b.b - a.b) * t;
  o.a = a.a + (b.a - a.a) * t;
  o.sr = a.sr + (b.sr - a.sr) * t;
  o.sg = a.sg + (b.sg - a.sg) * t;
  o.sb = a.sb + (b.sb - a.sb) * t;
  o.fog = a.fog + (b.fog - a.fog) * t;
  o.u = a.u + (b.u - a.u) * t;
  o.v = a.v + (b.v - a.v) * t;
  return o;
}

// Always inlined: made for every vertex, and a call hands the result back
// through memory that the caller then copies again.
[[gnu::always_inline]] inline ScreenVertex project(const RasterVertex& v) {
  ScreenVertex s;
  const float iw = 1.0f / v.w;
  s.X = floor_to_int(v.x * iw * kSubPixel + 0.5f);
  s.Y = floor_to_int(v.y * iw * kSubPixel + 0.5f);
  s.z = clamp01(v.z * iw);
  s.iw = iw;
  s.r = clamp01(v.r);
  s.g = clamp01(v.g);
  s.b = clamp01(v.b);
  s.a = clamp01(v.a);
  s.sr = clamp01(v.sr);
  s.sg = clamp01(v.sg);
  s.sb = clamp01(v.sb);
  s.fog = clamp01(v.fog);
  s.u = clamp_coord(v.u);
  s.v = clamp_coord(v.v);
  return s;
}

}  // namespace raster

// The storage behind RasterWork: per vertex of a draw, its screen form and its
// outcode. Both only ever grow (never shrink), so a smaller draw after a larger
// one reuses them as they are; every entry below the draw's vertex count is
// written before it is read.
namespace raster {
struct Batch;  // raster_fast.cpp
void batch_free(Batch* batch);
}  // namespace raster
struct RasterWork {
  RasterWork() = default;
  RasterWork(const RasterWork&) = delete;
  RasterWork& operator=(const RasterWork&) = delete;
  ~RasterWork() { raster::batch_free(batch); }
  std::vector<raster::ScreenVertex> screen;
  std::vector<uint32_t> codes;  // bit 31: not finite
  raster::Batch* batch = nullptr;  // the draws kept between raster_batch_begin and raster_batch_end, and the
                                   // work areas of draws shared among threads
};

namespace raster {

// The work area of the calling thread, for draws not given one.
RasterWork& thread_work();

// Cuts a convex polygon (at most 3 + 7 vertices) by every plane in `planes`.
// Returns the new vertex count.
int clip_polygon(RasterVertex* poly, int count, uint32_t planes);

// The first half of a draw: every vertex's outcode, and the screen form of
// those inside all planes, into screen and codes (vertex_count entries each).
inline void prepare_screen_vertices(ScreenVertex* screen, uint32_t* codes, const RasterVertex* vertices,
                                    int vertex_count) {
  for (int i = 0; i < vertex_count; ++i) {
    const RasterVertex& v = vertices[i];
    if (!vertex_finite(v)) {
      codes[size_t(i)] = 0x80000000u;
      continue;
    }
    codes[size_t(i)] = outcode(v);
    if (codes[size_t(i)] == 0) screen[size_t(i)] = project(v);
  }
}

// The second half, which only reads what the first wrote: walks the
// triangles, drops bad ones, clips, projects, and calls emit(a, b, c) with
// screen vertices in the order given.
// With masks, triangle t is walked only when masks[t] has a bit of `bits`.
template <class Emit>
void for_each_prepared_triangle(const ScreenVertex* screen, const uint32_t* codes, const RasterVertex* vertices,
                                int vertex_count, const uint32_t* indices, int triangle_count, Emit&& emit,
                                const uint64_t* masks = nullptr, uint64_t bits = 0) {
  for (int t = 0; t < triangle_count; ++t) {
    if (masks && !(masks[t] & bits)) continue;
    const uint32_t i0 = indices[3 * size_t(t)], i1 = indices[3 * size_t(t) + 1], i2 = indices[3 * size_t(t) + 2];
    if (i0 >= uint32_t(vertex_count) || i1 >= uint32_t(vertex_count) || i2 >= uint32_t(vertex_count)) continue;
    const uint32_t c0 = codes[i0], c1 = codes[i1], c2 = codes[i2];
    if ((c0 | c1 | c2) & 0x80000000u) continue;
    if ((c0 & c1 & c2) != 0) continue;
    if ((c0 | c1 | c2) == 0) {
      emit(screen[i0], screen[i1], screen[i2]);
      continue;
    }
    RasterVertex poly[12] = {vertices[i0], vertices[i1], vertices[i2]};
    const int n = clip_polygon(poly, 3, c0 | c1 | c2);
    if (n < 3) continue;
    const ScreenVertex s0 = project(poly[0]);
    ScreenVertex prev = project(poly[1]);
    for (int k = 2; k < n; ++k) {
      const ScreenVertex cur = project(poly[k]);
      emit(s0, prev, cur);
      prev = cur;
    }
  }
}

// Both halves on the calling thread, in the work area.
template <class Emit>
void for_each_screen_triangle(RasterWork& work, const RasterVertex* vertices, int vertex_count,
                              const uint32_t* indices, int triangle_count, Emit&& emit) {
  if (!vertices || !indices || vertex_count <= 0 || triangle_count <= 0) return;
  if (work.codes.size() < size_t(vertex_count)) {
    work.screen.resize(size_t(vertex_count));
    work.codes.resize(size_t(vertex_count));
  }
  prepare_screen_vertices(work.screen.data(), work.codes.data(), vertices, vertex_count);
  for_each_prepared_triangle(work.screen.data(), work.codes.data(), vertices, vertex_count, indices, triangle_count,
                             emit);
}

// Drawing on several threads. The rows of a target are cut into bands of
// 2^kBandRowsLog2 rows; each band is drawn whole by one thread, every
// triangle over it in the draws' order, so every pixel sees the same
// triangles in the same order whatever the count, and whichever thread
// takes the band.
constexpr int kBandRowsLog2 = 4;
constexpr int kMaxThreads = 64;
using ThreadRoutine = void (*)(void* context, int thread, int threads);
// Calls routine(context, 0, threads) on the calling thread and the same with
// k = 1 .. threads - 1 on those of the pool's threads that wake before that
// call returns (possibly none), and returns when all these are done: the
// routine claims its work from what is left, so it must leave nothing over
// when it returns on the calling thread. False (and nothing called) when the
// pool is drawing for another thread or cannot start: the caller then draws
// alone.
bool run_on_threads(int threads, ThreadRoutine routine, void* context);
// A pause in a wait that spins.
void cpu_relax();

// The clip rectangle of a state limited to its target; false when empty.
inline bool effective_clip(const RasterTarget& t, const RasterState& s, RasterRect& r) {
  if (!t.color || t.width <= 0 || t.height <= 0 || t.width > kRasterMaxSide || t.height > kRasterMaxSide)
    return false;
  if (s.depth != RasterDepthMode::none && !t.depth) return false;
  r.x0 = s.clip.x0 > 0 ? s.clip.x0 : 0;
  r.y0 = s.clip.y0 > 0 ? s.clip.y0 : 0;
  r.x1 = s.clip.x1 < t.width ? s.clip.x1 : t.width;
  r.y1 = s.clip.y1 < t.height ? s.clip.y1 : t.height;
  return r.x0 < r.x1 && r.y0 < r.y1;
}

// The ordered dither's 4 × 4 pattern: cell ((y & 3) << 2) | (x & 3) adds
// (2k + 1) / 32 of a level before rounding down, k its entry here.
constexpr int kDitherOrder[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
// The dithered level of an 8-bit channel c reduced to `levels` + 1 levels
// in cell `cell`: floor(c · levels / 255 + (2k + 1) / 32) in integers.
constexpr int dither_level(int c, int levels, int cell) {
  const int k2 = 2 * kDitherOrder[cell] + 1;
  const int d = (c * levels * 32 + k2 * 255) / (255 * 32);
  return d > levels ? levels : d;
}

// Pixel format tables: 8-bit channel to 5 or 6 bits, rounded, already
// shifted into place; the dithered forms per cell of the 4 × 4 pattern.
struct PixelTables {
  uint16_t red[256], green[256], blue[256];
  uint16_t red_dither[16][256], green_dither[16][256], blue_dither[16][256];
  uint8_t expand5[32], expand6[64];
};
const PixelTables& pixel_tables();

inline uint16_t pack(const PixelTables& t, uint32_t r, uint32_t g, uint32_t b) {
  return uint16_t(t.red[r] | t.green[g] | t.blue[b]);
}
[[gnu::always_inline]] inline uint16_t pack_dither(const PixelTables& t, uint32_t r, uint32_t g, uint32_t b, int x,
                                                   int y) {
  const int cell = ((y & 3) << 2) | (x & 3);
  return uint16_t(t.red_dither[cell][r] | t.green_dither[cell][g] | t.blue_dither[cell][b]);
}

// Texels by 16.16 texel coordinates, repeating.
struct TexelSource {
  const uint32_t* texels;
  int width_log2;
  uint32_t u_mask, v_mask;  // size - 1
};
inline TexelSource texel_source(const RasterTexture& t) {
  return TexelSource{t.texels, t.width_log2, (1u << t.width_log2) - 1, (1u << t.height_log2) - 1};
}
inline uint32_t texel_nearest(const TexelSource& s, uint32_t u, uint32_t v) {
  return s.texels[(((v >> 16) & s.v_mask) << s.width_log2) + ((u >> 16) & s.u_mask)];
}
// Bilinear between the four texels around (u, v), with texel centres at
// half-integer coordinates; weights are 8-bit.
inline uint32_t texel_linear(const TexelSource& s, uint32_t u, uint32_t v) {
  const uint32_t uu = u - 0x8000u, vv = v - 0x8000u;
  const uint32_t x0 = (uu >> 16) & s.u_mask, x1 = (x0 + 1) & s.u_mask;
  const uint32_t y0 = (vv >> 16) & s.v_mask, y1 = (y0 + 1) & s.v_mask;
  const uint32_t fu = (uu >> 8) & 0xFF, fv = (vv >> 8) & 0xFF;
  const uint32_t* r0 = s.texels + (y0 << s.width_log2);
  const uint32_t* r1 = s.texels + (y1 << s.width_log2);
  auto lerp = [](uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t rb = ((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8;
    const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f);
    return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
  };
  return lerp(lerp(r0[x0], r0[x1], fu), lerp(r1[x0], r1[x1], fu), fv);
}

// 16.16 texel coordinate of a texture coordinate, taken modulo 2^16 texels
// (a multiple of every texture side, so repetition is kept).
inline uint32_t texel_coord(double t, int side_log2) {
  double d = t * double(1 << side_log2) * 65536.0;
  if (!(d == d)) d = 0;
  d = d < -4e18 ? -4e18 : (d > 4e18 ? 4e18 : d);
  return uint32_t(uint64_t(int64_t(d)));
}

}  // namespace raster
