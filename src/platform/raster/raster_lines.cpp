// Lines for wireframes: clipped like triangles, then one pixel per step of
// the longer axis, sampled at pixel centres from the first end up to the
// second. Depends on raster_local.h.
#include <cmath>

#include "platform/raster/raster_local.h"

namespace raster {
namespace {

// Cuts the segment a-b to the inside of every plane; false when nothing is left.
bool clip_segment(RasterVertex& a, RasterVertex& b, uint32_t planes) {
  static constexpr uint32_t kPlanes[] = {kOutW, kOutNear, kOutFar, kOutLeft, kOutRight, kOutTop, kOutBottom};
  // The kept part is the interval t0..t1 along the original a-b. Distances are taken from the
  // untouched ends, so each plane just narrows the interval and the plane order does not change
  // the result.
  float t0 = 0, t1 = 1;
  for (uint32_t plane : kPlanes) {
    if (!(planes & plane)) continue;
    const float da = plane_distance(a, plane), db = plane_distance(b, plane);
    if (da < 0 && db < 0) return false;
    if (da < 0) {
      // The two distances differ in sign here, so the divisor is not zero. With da = -1 and db =
      // 3, t is 0.25 and the first quarter of the segment goes.
      const float t = da / (da - db);
      if (t > t0) t0 = t;
    } else if (db < 0) {
      const float t = da / (da - db);
      if (t < t1) t1 = t;
    }
  }
  if (t0 >= t1) return false;
  // Both new ends are measured on the original segment; without the copies, b would be
  // interpolated from an a that has already moved.
  const RasterVertex oa = a, ob = b;
  if (t0 > 0) a = lerp_vertex(oa, ob, t0);
  if (t1 < 1) b = lerp_vertex(oa, ob, t1);
  return true;
}

void draw_segment(const RasterTarget& target, const RasterState& st, const RasterRect& clip, const RasterVertex& va,
                  const RasterVertex& vb) {
  const ScreenVertex a = project(va), b = project(vb);
  const float ax = float(a.X) / kSubPixel, ay = float(a.Y) / kSubPixel;
  const float bx = float(b.X) / kSubPixel, by = float(b.Y) / kSubPixel;
  const float dx = bx - ax, dy = by - ay;
  const bool x_major = std::fabs(dx) >= std::fabs(dy);
  const float major0 = x_major ? ax : ay, major1 = x_major ? bx : by;
  const float len = major1 - major0;
  // The major axis is the longer one, so a zero length means both ends snapped to the same point.
  // Returning here also keeps the division by len below valid.
  if (len == 0) return;
  const float dir = len > 0 ? 1.0f : -1.0f;
  // Pixel centres c + 0.5 with major0 <= c + 0.5 < major1 (in the line's direction).
  int first, last;  // inclusive, in the direction of travel
  if (dir > 0) {
    // From 2.25 to 5.5 this gives ceil(1.75) = 2 and ceil(5.0) - 1 = 4. Pixel 5, whose centre is
    // exactly the second end, is left to a line that starts there.
    first = int(std::ceil(major0 - 0.5f));
    last = int(std::ceil(major1 - 0.5f)) - 1;
  } else {
    // The mirror case: from 5.5 to 2.25, first is floor(5.0) = 5 and last is floor(1.75) + 1 = 2,
    // so the start centre is again included.
    first = int(std::floor(major0 - 0.5f));
    last = int(std::floor(major1 - 0.5f)) + 1;
  }
  const PixelTables& tables = pixel_tables();
  const int step = dir > 0 ? 1 : -1;
  // Only the part of the major axis inside the clip rectangle.
  const int lo = x_major ? clip.x0 : clip.y0, hi = (x_major ? clip.x1 : clip.y1) - 1;
  if (step > 0) {
    first = first < lo ? lo : first;
    last = last > hi ? hi : last;
  } else {
    first = first > hi ? hi : first;
    last = last < lo ? lo : last;
  }
  // A short line between two centres, or one outside the clip rectangle, leaves an empty run. It
  // has to stop here because the loop ends on m == last and would step past it.
  if ((last - first) * step < 0) return;
  for (int m = first;; m += step) {
    // Measured from the unclipped end, so cutting the run to the rectangle does not shift depth,
    // colour or position along the line.
    const float t = (float(m) + 0.5f - major0) / len;
    const float minor = x_major ? ay + dy * t : ax + dx * t;
    const int mi = floor_to_int(minor);
    const int x = x_major ? m : mi, y = x_major ? mi : m;
    if (x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1) {
      const float z = a.z + (b.z - a.z) * t;
      const uint32_t zv = uint32_t(clamp01(z) * 65535.0f + 0.5f);
      uint16_t* zp = target.depth ? target.depth + size_t(y) * size_t(target.depth_pitch) + x : nullptr;
      // With depth off, zp may be null and is not read; otherwise effective_clip has made sure of
      // a depth buffer. Equal depth fails, so the earlier pixel stays.
      if (st.depth == RasterDepthMode::none || zv < *zp) {
        // Without gouraud the whole line takes the colour of its first end, while depth and fog
        // still vary.
        const float tc = st.gouraud ? t : 0.0f;
        auto ch = [&](float ca, float cb) { return uint32_t((ca + (cb - ca) * tc) * 255.0f + 0.5f); };
        uint32_t r = ch(a.r, b.r), g = ch(a.g, b.g), bl = ch(a.b, b.b), al = ch(a.a, b.a);
        if (!st.alpha_test || al >= st.alpha_reference) {
          if (st.fog) {
            const uint32_t f = uint32_t((a.fog + (b.fog - a.fog) * t) * 255.0f + 0.5f);
            r = (r * f + ((st.fog_color >> 16) & 0xFF) * (255 - f) + 127) / 255;
            g = (g * f + ((st.fog_color >> 8) & 0xFF) * (255 - f) + 127) / 255;
            bl = (bl * f + (st.fog_color & 0xFF) * (255 - f) + 127) / 255;
          }
          uint16_t* cp = target.color + size_t(y) * size_t(target.color_pitch) + x;
          if (st.blend) {
            const uint32_t d = raster_pixel_rgb(*cp);
            r = (r * al + ((d >> 16) & 0xFF) * (255 - al) + 127) / 255;
            g = (g * al + ((d >> 8) & 0xFF) * (255 - al) + 127) / 255;
            bl = (bl * al + (d & 0xFF) * (255 - al) + 127) / 255;
          }
          *cp = st.dither ? pack_dither(tables, r, g, bl, x, y) : pack(tables, r, g, bl);
          // Written after the alpha test, so a rejected pixel leaves the depth buffer as it was.
          if (st.depth == RasterDepthMode::test_write) *zp = uint16_t(zv);
        }
      }
    }
    if (m == last) break;
  }
}

}  // namespace
}  // namespace raster

void raster_draw_lines(const RasterTarget& target, const RasterState& state, const RasterVertex* vertices,
                       int vertex_count, const uint32_t* indices, int line_count) {
  using namespace raster;
  RasterRect clip;
  if (!effective_clip(target, state, clip) || !vertices || !indices || vertex_count <= 0) return;
  for (int l = 0; l < line_count; ++l) {
    const uint32_t i0 = indices[2 * size_t(l)], i1 = indices[2 * size_t(l) + 1];
    if (i0 >= uint32_t(vertex_count) || i1 >= uint32_t(vertex_count)) continue;
    RasterVertex a = vertices[i0], b = vertices[i1];
    // Comparisons with NaN are false, so outcode could report such a vertex as inside.
    if (!vertex_finite(a) || !vertex_finite(b)) continue;
    const uint32_t ca = outcode(a), cb = outcode(b);
    // Both ends lie outside one common plane, so nothing between them can be visible.
    if (ca & cb) continue;
    if ((ca | cb) && !clip_segment(a, b, ca | cb)) continue;
    draw_segment(target, state, clip, a, b);
  }
}
