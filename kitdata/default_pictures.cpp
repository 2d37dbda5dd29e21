// Writes the kit's default pictures: "counters/default_.pcx" (13 digit-strip
// glyphs, each followed by one separator pixel of index 255 in the first
// row), "sprites/default_.pcx", "frames/default_.pcx" and
// "images/default_.pcx" (640 x 480), and the error pictures "data/error.pcx"
// (64 x 64, a power of two for flat shapes) and "data/error.bmp".
// Depends on pictures.h and glyphs.h (FreeType).
#include <algorithm>
#include <cmath>

#include "kitdata/glyphs.h"
#include "kitdata/kitdata.h"
#include "kitdata/pictures.h"

namespace {

using kitdata::Image;
using kitdata::Indexed;
using kitdata::Rgb;

// The digit strip: glyphs 0-9, "+" (a value that is not negative), "-" and
// the decimal point, bold gold digits with a dark outline on index 0.
Indexed counter_picture() {
  kitdata::GlyphFace face(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 24);
  const char32_t glyphs[13] = {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U'+', U'-', U'.'};
  const int baseline = face.ascender() - 2;
  const int height = 1 + baseline + 3;  // row 0 holds only the separators
  // Digits share one width, so numbers keep their place as they change; the
  // signs share another.
  auto ink = [&](char32_t c) { return face.render(uint32_t(c), false); };
  int digit_width = 0, sign_width = 0;
  for (int i = 0; i < 10; ++i) digit_width = std::max(digit_width, ink(glyphs[i]).width + 2);
  sign_width = std::max(ink(U'+').width, ink(U'-').width) + 2;
  const int point_width = ink(U'.').width + 2;
  int widths[13];
  int total = 0;
  for (int i = 0; i < 13; ++i) {
    widths[i] = i < 10 ? digit_width : i < 12 ? sign_width : point_width;
    total += widths[i] + 1;
  }
  Indexed out(total, height);
  out.palette = kitdata::ui_palette();
  int x0 = 0;
  for (int i = 0; i < 13; ++i) {
    const kitdata::Glyph g = ink(glyphs[i]);
    const int w = widths[i];
    // The glyph's ink, centred in its cell, as a mask of the rows below row 0.
    std::vector<uint8_t> mask(size_t(w) * height, 0);
    const int left = (w - g.width) / 2;
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) {
        const int cx = left + x, cy = 1 + baseline - g.top + y;
        if (cx >= 0 && cx < w && cy >= 1 && cy < height && g.coverage[size_t(y) * g.width + x] >= 100)
          mask[size_t(cy) * w + cx] = 1;
      }
    for (int y = 1; y < height; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t index = 0;
        if (mask[size_t(y) * w + x]) {
          // Light gold at the top to orange at the bottom.
          const double t = double(y - 1) / std::max(1, height - 2);
          index = kitdata::ui_nearest(kitdata::mix(Rgb{240, 240, 144}, Rgb{240, 112, 16}, t));
        } else {
          bool edge = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx, ny = y + dy;
              if (nx >= 0 && nx < w && ny >= 1 && ny < height && mask[size_t(ny) * w + nx]) edge = true;
            }
          if (edge) index = 1;
        }
        out.at(x0 + x, y) = index;
      }
    x0 += w;
    out.at(x0, 0) = 255;  // the separator
    ++x0;
  }
  return out;
}

// A soft four-pointed gold star with a glow, on index 0.
Indexed sprite_picture() {
  const int n = 64;
  Image image(n, n, Rgb{0, 0, 0});
  std::vector<double> alpha(size_t(n) * n, 0);
  const double c = (n - 1) / 2.0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double cover = 0, r_sum = 0;
      for (int s = 0; s < 16; ++s) {
        const double px = x + (s % 4 + 0.5) / 4 - c - 0.5, py = y + (s / 4 + 0.5) / 4 - c - 0.5;
        const double dx = std::fabs(px), dy = std::fabs(py);
        const double star = std::pow(dx / 30.0, 0.55) + std::pow(dy / 30.0, 0.55);
        const double glow = std::sqrt(px * px + py * py) / 17.0;
        if (star <= 1.0 || glow <= 1.0) {
          cover += 1;
          r_sum += std::min(star, glow);
        }
      }
      if (cover < 8) continue;
      const double r = r_sum / cover;
      alpha[size_t(y) * n + x] = 1;
      // White at the heart, gold, then deep orange at the tips.
      const Rgb col = r < 0.35 ? kitdata::mix(Rgb{255, 255, 255}, Rgb{255, 236, 140}, r / 0.35)
                               : kitdata::mix(Rgb{255, 236, 140}, Rgb{232, 120, 24}, (r - 0.35) / 0.65);
      image.set(x, y, col);
    }
  // Every visible pixel gets a colour other than the transparent black.
  for (size_t i = 0; i < image.px.size(); ++i)
    if (alpha[i] > 0 && image.px[i] == Rgb{0, 0, 0}) image.px[i] = Rgb{8, 8, 8};
  const Rgb transparent{0, 0, 0};
  return kitdata::reduce_colours(image, 256, &transparent);
}

// Anti-aliased text with a soft shadow.
void caption(Image& image, const kitdata::GlyphFace& face, const std::u32string& text, int cx, int baseline, Rgb colour) {
  const int x = cx - face.measure(text) / 2;
  face.draw(image, x + 2, baseline + 2, text, Rgb{0, 0, 0});
  face.draw(image, x, baseline, text, colour);
}

// The default frame picture: a deep blue card with a fine grid and the kit's name.
Indexed frame_picture() {
  Image image(640, 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const double t = y / 479.0;
      Rgb c = kitdata::mix(Rgb{20, 34, 74}, Rgb{6, 10, 26}, t);
      const double dx = (x - 320) / 320.0, dy = (y - 240) / 240.0;
      c = kitdata::mix(c, Rgb{44, 76, 150}, std::max(0.0, 0.45 - 0.45 * (dx * dx + dy * dy)));
      if (x % 32 == 0 || y % 32 == 0) c = kitdata::mix(c, Rgb{90, 120, 190}, 0.18);
      image.set(x, y, c);
    }
  for (int i = 0; i < 4; ++i) {
    const int m = 12 + i;
    for (int x = m; x < 640 - m; ++x) {
      image.blend(x, m, Rgb{150, 180, 240}, i == 0 ? 0.6 : 0.12);
      image.blend(x, 479 - m, Rgb{150, 180, 240}, i == 0 ? 0.6 : 0.12);
    }
    for (int y = m; y < 480 - m; ++y) {
      image.blend(m, y, Rgb{150, 180, 240}, i == 0 ? 0.6 : 0.12);
      image.blend(639 - m, y, Rgb{150, 180, 240}, i == 0 ? 0.6 : 0.12);
    }
  }
  kitdata::GlyphFace big(kitdata::dejavu_path("DejaVuSans-Bold.ttf"), 64);
  kitdata::GlyphFace small(kitdata::dejavu_path("DejaVuSans.ttf"), 20);
  caption(image, big, U"Glimmer", 320, 250, Rgb{236, 242, 255});
  caption(image, small, U"frame picture", 320, 290, Rgb{170, 190, 230});
  return kitdata::reduce_colours(image, 256, nullptr, true);
}

// The default picture: hills under an evening sky with a low sun.
Indexed landscape_picture() {
  Image image(640, 480);
  const double sun_x = 430, sun_y = 250;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const double t = y / 300.0;
      Rgb sky = t < 1 ? kitdata::mix(Rgb{28, 60, 130}, Rgb{250, 170, 110}, std::pow(t, 1.6)) : Rgb{250, 170, 110};
      const double d = std::hypot(x - sun_x, y - sun_y);
      sky = kitdata::mix(sky, Rgb{255, 236, 180}, std::max(0.0, 1.0 - d / 160.0) * 0.55);
      if (d < 34) sky = kitdata::mix(Rgb{255, 250, 225}, sky, std::max(0.0, d - 33));
      image.set(x, y, sky);
    }
  // Three ranges of hills, the nearest darkest.
  struct Range {
    double base, amplitude, frequency, phase;
    Rgb colour;
  };
  const Range ranges[3] = {{285, 38, 0.011, 0.5, Rgb{120, 96, 130}},
                           {330, 30, 0.017, 2.1, Rgb{72, 70, 100}},
                           {385, 26, 0.023, 4.0, Rgb{34, 48, 56}}};
  for (const Range& r : ranges)
    for (int x = 0; x < 640; ++x) {
      const double top = r.base - r.amplitude * (0.6 * std::sin(x * r.frequency + r.phase) +
                                                 0.4 * std::sin(x * r.frequency * 2.3 + r.phase * 1.7));
      for (int y = 0; y < 480; ++y) {
        const double cover = std::clamp(y - top + 0.5, 0.0, 1.0);
        if (cover > 0) image.blend(x, y, kitdata::mix(r.colour, Rgb{10, 14, 20}, std::max(0.0, (y - top) / 400.0)), cover);
      }
    }
  return kitdata::reduce_colours(image, 256, nullptr, true);
}

// The error picture: a magenta and black checkerboard with a red cross.
Indexed error_picture() {
  const int n = 64;
  Image image(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) image.set(x, y, ((x / 8 + y / 8) % 2) ? Rgb{24, 24, 24} : Rgb{240, 16, 240});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double a = std::fabs(x - y) / std::sqrt(2.0), b = std::fabs(x + y - (n - 1)) / std::sqrt(2.0);
      const double d = std::min(a, b);
      const bool inside = x >= 10 && x <= n - 11 && y >= 10 && y <= n - 11;
      if (!inside) continue;
      if (d < 6.5) image.set(x, y, Rgb{255, 255, 255});
      if (d < 4.0) image.set(x, y, Rgb{232, 24, 24});
    }
  return kitdata::reduce_colours(image, 16, nullptr);
}

}  // namespace

KITDATA_WRITER(default_pictures) {
  kitdata::write_file("counters/default_.pcx", kitdata::pcx_file(counter_picture()));
  kitdata::write_file("sprites/default_.pcx", kitdata::pcx_file(sprite_picture()));
  kitdata::write_file("frames/default_.pcx", kitdata::pcx_file(frame_picture()));
  kitdata::write_file("images/default_.pcx", kitdata::pcx_file(landscape_picture()));
  const Indexed error = error_picture();
  kitdata::write_file("data/error.pcx", kitdata::pcx_file(error));
  kitdata::write_file("data/error.bmp", kitdata::bmp_file(error));
}
