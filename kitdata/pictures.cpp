// The picture helpers of the kit's default files: drawing, the UI palette,
// median-cut palette reduction, the PCX writer (run-length rows of even
// length, palette marker 12 and 768 palette bytes) and the 8-bit BMP writer.
// Standard library only.
#include "kitdata/pictures.h"

#include <algorithm>
#include <cmath>

namespace kitdata {

// Coverage at or below zero, like a position outside the picture, leaves the pixels alone.
// Coverage above 1 is cut to 1 because mix would otherwise run past c and could wrap in a byte.
void Image::blend(int x, int y, Rgb c, double a) {
  if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
  if (a > 1) a = 1;
  px[size_t(y) * w + x] = mix(px[size_t(y) * w + x], c, a);
}

// Corners in the wrong order draw nothing; parts outside the picture are dropped pixel by pixel in
// set.
void Image::fill_rect(int x1, int y1, int x2, int y2, Rgb c) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) set(x, y, c);
}

Rgb mix(Rgb a, Rgb b, double t) {
  // Works in int so that v - u may be negative, then rounds halves away from zero: 10 to 20 at t =
  // 0.25 gives 12.5, stored as 13.
  auto m = [t](int u, int v) { return uint8_t(std::lround(u + (v - u) * t)); };
  return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

const std::array<Rgb, 256>& ui_palette() {
  static const std::array<Rgb, 256> p = [] {
    static const uint8_t red[7] = {16, 48, 80, 144, 176, 208, 240};
    static const uint8_t gb[6] = {16, 80, 112, 144, 208, 240};
    // Value initialisation leaves entry 0 black; the cube below fills 2 to 253.
    std::array<Rgb, 256> q{};
    q[1] = Rgb{8, 8, 8};
    for (int r = 0; r < 7; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) q[2 + 36 * r + 6 * g + b] = Rgb{red[r], gb[g], gb[b]};
    q[254] = Rgb{248, 248, 248};
    q[255] = Rgb{255, 255, 255};
    return q;
  }();
  return p;
}

uint8_t ui_nearest(Rgb c) {
  const int r = c.r, g = c.g, b = c.b;
  // Dark greys bypass the cube: a channel sum of 24, as in (8, 8, 8), gives entry 1, and a smaller
  // sum gives 0.
  if (r < 16 && r + g < 32 && r + g + b < 48) return r + g + b < 24 ? 0 : 1;
  if (r > 240 && r + g > 480 && r + g + b > 720) return r + g + b <= 744 ? 254 : 255;
  // The shifts scale red by 7/256 and green and blue by 6/256, so each step is an equal band and
  // needs no search. (200, 100, 50) gives steps 5, 2 and 1, hence 2 + 180 + 12 + 1 = 195.
  return uint8_t(2 + 36 * ((r * 1792) >> 16) + 6 * ((g * 1536) >> 16) + ((b * 1536) >> 16));
}

namespace {

// Holds one entry per pixel, duplicates included, so medians and averages are weighted by how
// often a colour occurs.
struct Box {
  std::vector<Rgb> colours;
};

int channel(const Rgb& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; }

// Needs a non-empty list, since it divides by the size; reduce_colours creates no empty box.
Rgb average(const std::vector<Rgb>& v) {
  double r = 0, g = 0, b = 0;
  for (const Rgb& c : v) {
    r += c.r;
    g += c.g;
    b += c.b;
  }
  const double n = double(v.size());
  return Rgb{uint8_t(std::lround(r / n)), uint8_t(std::lround(g / n)), uint8_t(std::lround(b / n))};
}

}  // namespace

Indexed reduce_colours(const Image& image, int colours, const Rgb* reserved_zero, bool dither) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Indexed out(image.w, image.h);
  const int first = reserved_zero ? 1 : 0;
  std::vector<Rgb> all;
  all.reserve(image.px.size());
  for (const Rgb& c : image.px)
    if (!reserved_zero || !(c == *reserved_zero)) all.push_back(c);
  std::vector<Box> boxes;
  if (!all.empty()) boxes.push_back(Box{all});
  // The reserved entry uses up one place: 64 colours with a reserved one leave 63 boxes.
  const int wanted = std::min(colours, 256) - first;
  while (int(boxes.size()) < wanted) {
    // Split the box with the widest channel range at its median.
    int best = -1, best_range = 0, best_channel = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
      for (int k = 0; k < 3; ++k) {
        int lo = 255, hi = 0;
        for (const Rgb& c : boxes[i].colours) {
          lo = std::min(lo, channel(c, k));
          hi = std::max(hi, channel(c, k));
        }
        // The strict comparison keeps the first box on a tie and passes over boxes of a single
        // colour, so a chosen box has at least two pixels and both halves get some.
        if (hi - lo > best_range) {
          best_range = hi - lo;
          best = i;
          best_channel = k;
        }
      }
    }
    // Every box holds a single colour, so the palette ends up smaller than asked for.
    if (best < 0) break;
    auto& v = boxes[best].colours;
    std::sort(v.begin(), v.end(), [k = best_channel](const Rgb& a, const Rgb& b) { return channel(a, k) < channel(b, k); });
    // The upper half is copied before the resize discards it; five pixels split into two and
    // three. The push_back comes last because it may move the boxes and leave v dangling.
    Box upper{std::vector<Rgb>(v.begin() + long(v.size() / 2), v.end())};
    v.resize(v.size() / 2);
    boxes.push_back(std::move(upper));
  }
  if (reserved_zero) out.palette[0] = *reserved_zero;
  for (size_t i = 0; i < boxes.size(); ++i) out.palette[first + i] = average(boxes[i].colours);
  const int used = first + int(boxes.size());
  for (size_t i = 0; i < image.px.size(); ++i) {
    const Rgb c = image.px[i];
    // Reserved pixels skip the dither, and the search below starts at first, so no other pixel can
    // land on index 0.
    if (reserved_zero && c == *reserved_zero) {
      out.px[i] = 0;
      continue;
    }
    const int x = int(i % size_t(image.w)), y = int(i / size_t(image.w));
    // Pattern values 0 to 15 become offsets from -11 to 11, added alike to all three channels so
    // that only brightness shifts.
    const int offset = dither ? (bayer[y % 4][x % 4] * 2 - 15) * 3 / 4 : 0;
    const int r = std::clamp(c.r + offset, 0, 255), g = std::clamp(c.g + offset, 0, 255), b = std::clamp(c.b + offset, 0, 255);
    int best = first, best_d = 1 << 30;
    for (int p = first; p < used; ++p) {
      const int dr = r - out.palette[p].r, dg = g - out.palette[p].g, db = b - out.palette[p].b;
      // Squared distance weighted towards green; on a tie the lower index stays.
      const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      if (d < best_d) {
        best_d = d;
        best = p;
      }
    }
    out.px[i] = uint8_t(best);
  }
  return out;
}

Bytes pcx_file(const Indexed& picture) {
  Bytes b;
  const int bytes_per_line = (picture.w + 1) & ~1;
  put_u8(b, 10);  // manufacturer
  put_u8(b, 5);   // version
  put_u8(b, 1);   // run-length encoding
  put_u8(b, 8);   // bits per pixel
  put_u16(b, 0);
  put_u16(b, 0);
  // The window's far corner is inclusive, hence width and height less one.
  put_u16(b, uint32_t(picture.w - 1));
  put_u16(b, uint32_t(picture.h - 1));
  put_u16(b, 72);
  put_u16(b, 72);
  for (int i = 0; i < 48; ++i) put_u8(b, 0);
  put_u8(b, 0);  // reserved
  put_u8(b, 1);  // planes
  put_u16(b, uint32_t(bytes_per_line));
  put_u16(b, 1);  // colour palette
  put_u16(b, uint32_t(picture.w));
  put_u16(b, uint32_t(picture.h));
  while (b.size() < 128) put_u8(b, 0);
  // For an odd width the last byte is never overwritten and stays zero as padding.
  std::vector<uint8_t> row(size_t(bytes_per_line), 0);
  for (int y = 0; y < picture.h; ++y) {
    std::copy_n(picture.px.begin() + long(y) * picture.w, picture.w, row.begin());
    for (int x = 0; x < bytes_per_line;) {
      const uint8_t p = row[size_t(x)];
      int n = 1;
      while (n < 63 && x + n < bytes_per_line && row[size_t(x + n)] == p) ++n;
      // A byte with both top bits set is a run count in its low six bits, so runs stop at 63 and a
      // lone pixel of 0xC0 or more needs a count of one: 0xC5 is written as C1 C5. A hundred equal
      // pixels become runs of 63 and 37.
      if (n > 1 || p >= 0xC0) put_u8(b, 0xC0u + uint32_t(n));
      put_u8(b, p);
      x += n;
    }
  }
  put_u8(b, 12);
  for (const Rgb& c : picture.palette) {
    put_u8(b, c.r);
    put_u8(b, c.g);
    put_u8(b, c.b);
  }
  return b;
}

Bytes bmp_file(const Indexed& picture) {
  Bytes b;
  // Rows are padded to a multiple of four bytes: width 5 takes 8.
  const uint32_t row_bytes = (uint32_t(picture.w) + 3) & ~3u;
  // File header, info header and 256 palette entries of four bytes put the pixels at offset 1078.
  const uint32_t data = 14 + 40 + 1024;
  const uint32_t size = data + row_bytes * uint32_t(picture.h);
  put_u8(b, 'B');
  put_u8(b, 'M');
  put_u32(b, size);
  put_u32(b, 0);
  put_u32(b, data);
  put_u32(b, 40);
  put_u32(b, uint32_t(picture.w));
  put_u32(b, uint32_t(picture.h));  // rows bottom-up
  put_u16(b, 1);
  put_u16(b, 8);
  put_u32(b, 0);
  put_u32(b, row_bytes * uint32_t(picture.h));
  put_u32(b, 2835);
  put_u32(b, 2835);
  put_u32(b, 256);
  put_u32(b, 0);
  for (const Rgb& c : picture.palette) {
    // BMP palette entries run blue, green, red and a zero byte, the reverse of the PCX order.
    put_u8(b, c.b);
    put_u8(b, c.g);
    put_u8(b, c.r);
    put_u8(b, 0);
  }
  // The positive height in the header means the bottom row comes first.
  for (int y = picture.h - 1; y >= 0; --y) {
    for (int x = 0; x < picture.w; ++x) put_u8(b, picture.px[size_t(y) * picture.w + x]);
    for (uint32_t x = uint32_t(picture.w); x < row_bytes; ++x) put_u8(b, 0);
  }
  return b;
}

}  // namespace kitdata
