// Test helpers for the 2D layer and the loaders: PCX file bytes made from
// pixels and a palette, and 16-bit surfaces held by the test.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace picture_bytes {

using Palette = std::array<uint8_t, 768>;

// A palette whose entry i is (r, g, b) from the function.
template <class F>
Palette make_palette(F f) {
  Palette p{};
  for (int i = 0; i < 256; ++i) {
    const std::array<uint8_t, 3> c = f(i);
    p[size_t(3 * i)] = c[0];
    p[size_t(3 * i + 1)] = c[1];
    p[size_t(3 * i + 2)] = c[2];
  }
  return p;
}

inline Palette ui_palette_copy() {
  Palette p{};
  const uint8_t* u = ui_palette();
  for (size_t i = 0; i < 768; ++i) p[i] = u[i];
  return p;
}

// An 8-bit PCX: rows of even length (the pad byte is pad), runs of equal
// bytes encoded, a single byte of 0xC0 or more escaped.
inline std::string pcx(int w, int h, const std::vector<uint8_t>& pixels, const Palette& palette, uint8_t pad = 0) {
  std::string b(128, '\0');
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  auto put16 = [&](size_t at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
  };
  put16(8, w - 1);
  put16(10, h - 1);
  b[65] = 1;
  const int bpl = (w + 1) & ~1;
  put16(66, bpl);
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row(size_t(bpl), pad);
    for (int x = 0; x < w; ++x) row[size_t(x)] = pixels[size_t(y) * w + x];
    for (int x = 0; x < bpl;) {
      int n = 1;
      while (n < 63 && x + n < bpl && row[size_t(x + n)] == row[size_t(x)]) ++n;
      if (n > 1 || row[size_t(x)] >= 0xC0) b += char(0xC0 + n);
      b += char(row[size_t(x)]);
      x += n;
    }
  }
  b += char(12);
  b.append(reinterpret_cast<const char*>(palette.data()), 768);
  return b;
}

// A 16-bit surface owned by the test, filled with one pixel value.
struct TestSurface {
  int32_t width, height, pitch_pixels;
  std::vector<uint16_t> pixels;
  TestSurface(int32_t w, int32_t h, uint16_t fill = 0, int32_t extra = 0)
      : width(w), height(h), pitch_pixels(w + extra), pixels(size_t(w + extra) * h, fill) {}
  Surface surface() {
    return Surface{reinterpret_cast<uint8_t*>(pixels.data()), pitch_pixels * 2, width, height};
  }
  uint16_t at(int x, int y) const { return pixels[size_t(y) * pitch_pixels + x]; }
};

}  // namespace picture_bytes
