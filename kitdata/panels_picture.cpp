// Writes data/panels.pcx, the look of every window and control: 128 pixels
// wide, in UI palette colours. Row 0-3 hold the colour samples and the 4 x 4
// frame tiles of windows, buttons and fields; rows 4-25 the title-bar graphic;
// rows 26-39 the two window-button graphics; rows 40-55 the mouse pointer and
// the scratch block the presentation saves the canvas under it into.
// Depends on pictures.h.
#include <cmath>

#include "kitdata/kitdata.h"
#include "kitdata/pictures.h"

namespace {

using kitdata::Indexed;
using kitdata::Rgb;

// The theme, as UI palette indices.
constexpr uint8_t kBackground = 253;  // (240, 240, 240) window background
constexpr uint8_t kTitle = 54;        // (48, 112, 208) title bar and window border
constexpr uint8_t kDark = 2;          // (16, 16, 16) outlines, captions and message text
constexpr uint8_t kLight = 255;       // highlights
constexpr uint8_t kShadow = 131;      // (144, 144, 144)
constexpr uint8_t kFill = 210;        // (208, 208, 208) button and field fill
constexpr uint8_t kStrip = 211;       // (208, 208, 240) path strip of the file list

constexpr int kWidth = 128;
constexpr int kHeight = 56;

// A 4 x 4 tile from four rows of four indices.
void tile(Indexed& p, int x, const uint8_t rows[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) p.at(x + c, r) = rows[r][c];
}

void window_tiles(Indexed& p) {
  const uint8_t B = kBackground, T = kTitle;
  // Border: three rows at the top, two columns at the sides and the bottom.
  const uint8_t top_left[4][4] = {{B, T, T, T}, {T, T, T, T}, {T, T, T, T}, {T, T, B, B}};
  const uint8_t top[4][4] = {{T, T, T, T}, {T, T, T, T}, {T, T, T, T}, {B, B, B, B}};
  const uint8_t top_right[4][4] = {{T, T, T, B}, {T, T, T, T}, {T, T, T, T}, {B, B, T, T}};
  const uint8_t left[4][4] = {{T, T, B, B}, {T, T, B, B}, {T, T, B, B}, {T, T, B, B}};
  const uint8_t strip[4][4] = {{kStrip, kStrip, kStrip, kStrip}, {kStrip, kStrip, kStrip, kStrip},
                               {kStrip, kStrip, kStrip, kStrip}, {kStrip, kStrip, kStrip, kStrip}};
  const uint8_t right[4][4] = {{B, B, T, T}, {B, B, T, T}, {B, B, T, T}, {B, B, T, T}};
  const uint8_t bottom_left[4][4] = {{T, T, B, B}, {T, T, B, B}, {T, T, T, T}, {B, T, T, T}};
  const uint8_t bottom[4][4] = {{B, B, B, B}, {B, B, B, B}, {T, T, T, T}, {T, T, T, T}};
  const uint8_t bottom_right[4][4] = {{B, B, T, T}, {B, B, T, T}, {T, T, T, T}, {T, T, T, B}};
  tile(p, 0, top_left);
  tile(p, 4, top);
  tile(p, 8, top_right);
  tile(p, 12, left);
  tile(p, 16, strip);
  tile(p, 20, right);
  tile(p, 24, bottom_left);
  tile(p, 28, bottom);
  tile(p, 32, bottom_right);
}

void button_tiles(Indexed& p) {
  // Raised: a dark outline, white highlight at the top and left, grey shadow
  // at the right and bottom, one column of window background as a margin.
  const uint8_t B = kBackground, D = kDark, W = kLight, S = kShadow, F = kFill;
  const uint8_t top_left[4][4] = {{B, D, D, D}, {B, D, W, W}, {B, D, W, F}, {B, D, W, F}};
  const uint8_t top[4][4] = {{D, D, D, D}, {W, W, W, W}, {F, F, F, F}, {F, F, F, F}};
  const uint8_t top_right[4][4] = {{D, D, D, B}, {W, S, D, B}, {F, S, D, B}, {F, S, D, B}};
  const uint8_t left[4][4] = {{B, D, W, F}, {B, D, W, F}, {B, D, W, F}, {B, D, W, F}};
  const uint8_t fill[4][4] = {{F, F, F, F}, {F, F, F, F}, {F, F, F, F}, {F, F, F, F}};
  const uint8_t right[4][4] = {{F, S, D, B}, {F, S, D, B}, {F, S, D, B}, {F, S, D, B}};
  const uint8_t bottom_left[4][4] = {{B, D, W, F}, {B, D, S, S}, {B, D, D, D}, {B, B, B, B}};
  const uint8_t bottom[4][4] = {{F, F, F, F}, {S, S, S, S}, {D, D, D, D}, {B, B, B, B}};
  const uint8_t bottom_right[4][4] = {{F, S, D, B}, {S, S, D, B}, {D, D, D, B}, {B, B, B, B}};
  tile(p, 36, top_left);
  tile(p, 40, top);
  tile(p, 44, top_right);
  tile(p, 48, left);
  tile(p, 52, fill);
  tile(p, 56, right);
  tile(p, 60, bottom_left);
  tile(p, 64, bottom);
  tile(p, 68, bottom_right);
}

void field_tiles(Indexed& p) {
  // Sunken: grey and dark at the top and left, window background and white
  // at the right and bottom.
  const uint8_t D = kDark, W = kLight, S = kShadow, F = kFill, L = kBackground;
  const uint8_t top_left[4][4] = {{S, S, S, S}, {S, D, D, D}, {S, D, F, F}, {S, D, F, F}};
  const uint8_t top[4][4] = {{S, S, S, S}, {D, D, D, D}, {F, F, F, F}, {F, F, F, F}};
  const uint8_t top_right[4][4] = {{S, S, S, W}, {D, D, L, W}, {F, F, L, W}, {F, F, L, W}};
  const uint8_t left[4][4] = {{S, D, F, F}, {S, D, F, F}, {S, D, F, F}, {S, D, F, F}};
  const uint8_t fill[4][4] = {{F, F, F, F}, {F, F, F, F}, {F, F, F, F}, {F, F, F, F}};
  const uint8_t right[4][4] = {{F, F, L, W}, {F, F, L, W}, {F, F, L, W}, {F, F, L, W}};
  const uint8_t bottom_left[4][4] = {{S, D, F, F}, {S, D, F, F}, {S, L, L, L}, {W, W, W, W}};
  const uint8_t bottom[4][4] = {{F, F, F, F}, {F, F, F, F}, {L, L, L, L}, {W, W, W, W}};
  const uint8_t bottom_right[4][4] = {{F, F, L, W}, {F, F, L, W}, {L, L, L, W}, {W, W, W, W}};
  tile(p, 72, top_left);
  tile(p, 76, top);
  tile(p, 80, top_right);
  tile(p, 84, left);
  tile(p, 88, fill);
  tile(p, 92, right);
  tile(p, 96, bottom_left);
  tile(p, 100, bottom);
  tile(p, 104, bottom_right);
}

// Anti-aliased shapes are drawn in RGB over the title colour and then put into
// the picture as the nearest UI colours.
struct Canvas {
  kitdata::Image image;
  Canvas(int w, int h, Rgb fill) : image(w, h, fill) {}
  // Coverage of a pixel by a shape given as a point test, 4 x 4 samples.
  template <class Inside>
  void shape(Rgb colour, Inside inside) {
    for (int y = 0; y < image.h; ++y)
      for (int x = 0; x < image.w; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
        image.blend(x, y, colour, hits / 16.0);
      }
  }
};

bool rounded_box(double x, double y, double x1, double y1, double x2, double y2, double radius) {
  if (x < x1 || x > x2 || y < y1 || y > y2) return false;
  const double cx = std::fmax(x1 + radius, std::fmin(x, x2 - radius));
  const double cy = std::fmax(y1 + radius, std::fmin(y, y2 - radius));
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  double t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy);
  t = std::fmax(0, std::fmin(1, t));
  const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

void put_image(Indexed& p, const kitdata::Image& image, int x0, int y0, bool title_transparent) {
  const Rgb title = kitdata::ui_palette()[kTitle];
  for (int y = 0; y < image.h; ++y)
    for (int x = 0; x < image.w; ++x) {
      const Rgb c = image.get(x, y);
      p.at(x0 + x, y0 + y) = title_transparent && c == title ? 0 : kitdata::ui_nearest(c);
    }
}

// Rows 4-25: drawn over the title bar with index 0 transparent. Its first
// column covers the border column beside the bar; at its left a small
// four-pointed sparkle.
void title_graphic(Indexed& p) {
  const Rgb title = kitdata::ui_palette()[kTitle];
  Canvas c(kWidth, 22, title);
  const double cx = 11.5, cy = 11.0;
  auto star = [&](double x, double y) {
    const double dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    // An astroid-like star: the points reach 7 pixels out.
    return std::pow(dx / 7.0, 0.6) + std::pow(dy / 7.0, 0.6) <= 1.0;
  };
  c.shape(Rgb{255, 255, 255}, star);
  c.shape(Rgb{240, 208, 80}, [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= 2.2; });
  put_image(p, c.image, 0, 4, true);
  for (int y = 4; y < 26; ++y) p.at(0, y) = kTitle;
}

// Rows 26-39: minimize and close (x 0) and minimize only (x 34), opaque, on
// the title colour. The close box is the graphic's columns 18-33.
void window_buttons(Indexed& p) {
  const Rgb title = kitdata::ui_palette()[kTitle];
  for (int variant = 0; variant < 2; ++variant) {
    Canvas c(34, 14, title);
    // Minimize: a light rounded square with a dark bar.
    c.shape(Rgb{16, 16, 16}, [](double x, double y) { return rounded_box(x, y, 1, 0, 15, 14, 3); });
    c.shape(Rgb{240, 240, 240}, [](double x, double y) { return rounded_box(x, y, 2, 1, 14, 13, 2.2); });
    c.shape(Rgb{16, 16, 16}, [](double x, double y) { return x >= 5 && x <= 11 && y >= 9 && y <= 11; });
    if (variant == 0) {
      // Close: a red rounded square with a white cross.
      c.shape(Rgb{16, 16, 16}, [](double x, double y) { return rounded_box(x, y, 19, 0, 33, 14, 3); });
      c.shape(Rgb{240, 16, 16}, [](double x, double y) { return rounded_box(x, y, 20, 1, 32, 13, 2.2); });
      c.shape(Rgb{255, 255, 255}, [](double x, double y) {
        return segment_distance(x, y, 23, 4, 29, 10) <= 1.1 || segment_distance(x, y, 29, 4, 23, 10) <= 1.1;
      });
    }
    put_image(p, c.image, variant * 34, 26, false);
  }
}

// Rows 40-55, x 0-15: the arrow pointer, dark outline and white body; 0 is
// transparent. x 16-31 stays empty: the canvas under the pointer is saved there.
void pointer(Indexed& p) {
  static const char* const rows[16] = {
      "D",          "DD",         "DWD",         "DWWD",        "DWWWD",       "DWWWWD",
      "DWWWWWD",    "DWWWWWWD",   "DWWWWWWWD",   "DWWWWWDDDD",  "DWWDWWD",     "DWD DWWD",
      "DD  DWWD",   "D    DWWD",  "     DWWD",   "      DD",
  };
  for (int y = 0; y < 16; ++y)
    for (int x = 0; rows[y][x]; ++x) {
      const char ch = rows[y][x];
      p.at(x, 40 + y) = ch == 'D' ? 1 : ch == 'W' ? kLight : 0;
    }
}

}  // namespace

KITDATA_WRITER(panels_picture) {
  Indexed p(kWidth, kHeight);
  p.palette = kitdata::ui_palette();
  window_tiles(p);
  button_tiles(p);
  field_tiles(p);
  title_graphic(p);
  window_buttons(p);
  pointer(p);
  kitdata::write_file("data/panels.pcx", kitdata::pcx_file(p));
}
