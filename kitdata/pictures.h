// Pictures of the kit's default files: RGB drawing surfaces, the engine's UI
// palette, palette reduction, and the PCX and BMP writers.
// Standard library only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "kitdata/kitdata.h"

namespace kitdata {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// An RGB picture with drawing helpers; coordinates outside are ignored.
struct Image {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Image(int width, int height, Rgb fill = {}) : w(width), h(height), px(size_t(width) * height, fill) {}
  Rgb get(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? px[size_t(y) * w + x] : Rgb{}; }
  void set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
  }
  // Blends c over the pixel with coverage a (0..1).
  void blend(int x, int y, Rgb c, double a);
  void fill_rect(int x1, int y1, int x2, int y2, Rgb c);  // inclusive
};

// An indexed picture and its 256-colour palette.
struct Indexed {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  std::array<Rgb, 256> palette{};
  Indexed(int width, int height) : w(width), h(height), px(size_t(width) * height, 0) {}
  uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
};

// The engine's fixed UI palette (a colour cube) and its nearest colour.
const std::array<Rgb, 256>& ui_palette();
uint8_t ui_nearest(Rgb c);
// Mixes two colours: t = 0 gives a, 1 gives b.
Rgb mix(Rgb a, Rgb b, double t);

// Reduces an RGB picture to its own palette of at most `colours` entries
// (median cut); index 0 is reserved for `reserved_zero` when given (the
// transparent colour of sprites), and pixels equal to it get index 0. With
// dither, smooth gradients are mapped through a 4 x 4 ordered pattern so
// that they show no bands.
Indexed reduce_colours(const Image& image, int colours, const Rgb* reserved_zero, bool dither = false);

// File bytes: 8-bit PCX with its 768-byte palette, and an 8-bit BMP.
Bytes pcx_file(const Indexed& picture);
Bytes bmp_file(const Indexed& picture);

}  // namespace kitdata
