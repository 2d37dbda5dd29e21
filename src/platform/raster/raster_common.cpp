// Clipping, work areas, pixel format tables and buffer clears of the
// rasteriser.
// Depends on raster_local.h.
#include "platform/raster/raster_local.h"

namespace raster {

// Clips a convex polygon in place, one plane at a time, and returns the new corner count, or 0
// when nothing is left. The array must have room for 12 corners whatever the count passed in,
// because every second plane writes its result back into it. A triangle gains at most one corner
// per plane, so seven planes give at most 10.
int clip_polygon(RasterVertex* poly, int count, uint32_t planes) {
  RasterVertex tmp[12];
  static constexpr uint32_t kPlanes[] = {kOutW, kOutNear, kOutFar, kOutLeft, kOutRight, kOutTop, kOutBottom};
  RasterVertex* in = poly;
  RasterVertex* out = tmp;
  for (uint32_t plane : kPlanes) {
    if (!(planes & plane)) continue;
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const RasterVertex& a = in[i];
      const RasterVertex& b = in[(i + 1) % count];
      const float da = plane_distance(a, plane), db = plane_distance(b, plane);
      if (da >= 0) out[n++] = a;
      // The two distances lie on opposite sides, so the divisor is never zero: da = 3 and db = -1
      // cut the edge at 0.75 of the way from a to b.
      if ((da >= 0) != (db >= 0) && n < 12) out[n++] = lerp_vertex(a, b, da / (da - db));
      if (n >= 12) break;
    }
    count = n;
    RasterVertex* t = in;
    in = out;
    out = t;
    if (count < 3) return 0;
  }
  // After an odd number of planes the result sits in the local array, which ends with this call.
  if (in != poly)
    for (int i = 0; i < count; ++i) poly[i] = in[i];
  return count;
}

RasterWork& thread_work() {
  // One area per thread, so draws made without a work area on different threads never share
  // buffers.
  static thread_local RasterWork work;
  return work;
}

namespace {
PixelTables make_tables() {
  PixelTables t{};
  for (int c = 0; c < 256; ++c) {
    // Adding 127 before dividing rounds to the nearest level: 128 gives 4095 / 255 = 16 in five
    // bits.
    const int r5 = (c * 31 + 127) / 255, g6 = (c * 63 + 127) / 255;
    t.red[c] = uint16_t(r5 << 11);
    t.green[c] = uint16_t(g6 << 5);
    t.blue[c] = uint16_t(r5);
    for (int cell = 0; cell < 16; ++cell) {
      const int d5 = dither_level(c, 31, cell), d6 = dither_level(c, 63, cell);
      t.red_dither[cell][c] = uint16_t(d5 << 11);
      t.green_dither[cell][c] = uint16_t(d6 << 5);
      t.blue_dither[cell][c] = uint16_t(d5);
    }
  }
  // The top bits refill the low ones: 16 becomes 128 | 4 = 132, and 31 becomes 255.
  for (int i = 0; i < 32; ++i) t.expand5[i] = uint8_t(i << 3 | i >> 2);
  for (int i = 0; i < 64; ++i) t.expand6[i] = uint8_t(i << 2 | i >> 4);
  return t;
}
}  // namespace

const PixelTables& pixel_tables() {
  // Built on the first call; the language makes other threads wait until it is complete.
  static const PixelTables tables = make_tables();
  return tables;
}

}  // namespace raster

RasterWork* raster_work_create() { return new RasterWork; }
void raster_work_destroy(RasterWork* work) { delete work; }

uint16_t raster_pixel(uint32_t red, uint32_t green, uint32_t blue) {
  const raster::PixelTables& t = raster::pixel_tables();
  // The masks keep the table indices in range but wrap rather than clamp: 256 counts as 0.
  return raster::pack(t, red & 0xFF, green & 0xFF, blue & 0xFF);
}

uint32_t raster_pixel_rgb(uint16_t pixel) {
  const raster::PixelTables& t = raster::pixel_tables();
  return uint32_t(t.expand5[pixel >> 11]) << 16 | uint32_t(t.expand6[(pixel >> 5) & 63]) << 8 |
         t.expand5[pixel & 31];
}

void raster_clear(const RasterTarget& target, RasterRect rect, bool clear_color, uint16_t color, bool clear_depth,
                  uint16_t depth) {
  if (target.width <= 0 || target.height <= 0 || target.width > kRasterMaxSide || target.height > kRasterMaxSide)
    return;
  const int x0 = rect.x0 > 0 ? rect.x0 : 0, y0 = rect.y0 > 0 ? rect.y0 : 0;
  const int x1 = rect.x1 < target.width ? rect.x1 : target.width;
  const int y1 = rect.y1 < target.height ? rect.y1 : target.height;
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; ++y) {
    // A null buffer is skipped on its own, so the other one is still cleared.
    if (clear_color && target.color) {
      uint16_t* p = target.color + size_t(y) * size_t(target.color_pitch);
      for (int x = x0; x < x1; ++x) p[x] = color;
    }
    if (clear_depth && target.depth) {
      uint16_t* p = target.depth + size_t(y) * size_t(target.depth_pitch);
      for (int x = x0; x < x1; ++x) p[x] = depth;
    }
  }
}
