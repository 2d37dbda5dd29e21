// Private state shared by the sources of the 2D layer: the display hooks, the
// panel image regions and small pixel helpers.
// Depends on ui/ui.h only.
#pragma once
#include <cstdint>

#include "ui/ui.h"

namespace ui_detail {

extern UiDisplay display;

// Locks a surface through the display hooks: false when the surfaces are not
// ready or the lock fails (the caller then draws nothing).
bool lock_surface(SurfaceKind which, Surface& s);
void unlock_surface(SurfaceKind which);
void mouse_position(int32_t& x, int32_t& y);

// The panel image regions the presentation uses.
constexpr int32_t kPointerTop = 40;
constexpr int32_t kPointerSize = 16;
constexpr int32_t kPointerScratchX = 16;

// Pixel address on a surface; the caller has clipped (x, y) to it.
inline uint16_t* surface_at(const Surface& s, int32_t x, int32_t y) {
  return reinterpret_cast<uint16_t*>(s.pixels + int64_t(y) * s.pitch) + x;
}
inline bool surface_usable(const Surface& s) {
  return s.pixels && s.width > 0 && s.height > 0 && s.pitch >= s.width * 2;
}
// The per-channel average of two display pixels in the current format.
uint16_t average_pixels(uint16_t a, uint16_t b);
// The red and green fields of the current pixel format (blue is the low 5
// bits in both), for averaging many pixels with the fields fetched once.
struct PixelFields {
  uint32_t red, green;
};
PixelFields pixel_fields();
inline uint16_t average_pixels(uint16_t a, uint16_t b, PixelFields f) {
  const uint32_t blue = (((a & 0x1Fu) + (b & 0x1Fu)) >> 1) & 0x1Fu;
  const uint32_t green = (((a & f.green) + (b & f.green)) >> 1) & f.green;
  const uint32_t red = (((a & f.red) + (b & f.red)) >> 1) & f.red;
  return uint16_t(red | green | blue);
}

}  // namespace ui_detail
