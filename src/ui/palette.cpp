// The fixed UI palette (a 7 x 6 x 6 colour cube with black, near-black and
// two whites), the nearest cube colour, display pixel tables and the
// conversions between display pixels and RGB.
// Depends on ui/ui.h only.
#include <array>

#include "ui/ui.h"
#include "ui_local.h"

namespace {

// Uneven steps from 16 to 240; the index arithmetic in nearest_cube_colour relies on there being
// seven red levels and six for green and blue.
constexpr uint8_t kRedLevels[7] = {16, 48, 80, 144, 176, 208, 240};
constexpr uint8_t kGreenBlueLevels[6] = {16, 80, 112, 144, 208, 240};

constexpr std::array<uint8_t, 768> make_ui_palette() {
  std::array<uint8_t, 768> p{};
  // Entry 0 stays black from the zero initialisation; entry 1 is the near-black.
  p[3] = p[4] = p[5] = 8;
  for (int r = 0; r < 7; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        // Blue varies fastest and red slowest, so the cube fills entries 2 to 253, between the two
        // dark entries and the two whites.
        const int i = 2 + 36 * r + 6 * g + b;
        p[3 * i] = kRedLevels[r];
        p[3 * i + 1] = kGreenBlueLevels[g];
        p[3 * i + 2] = kGreenBlueLevels[b];
      }
  p[3 * 254] = p[3 * 254 + 1] = p[3 * 254 + 2] = 248;
  p[3 * 255] = p[3 * 255 + 1] = p[3 * 255 + 2] = 255;
  return p;
}
constexpr std::array<uint8_t, 768> kUiPalette = make_ui_palette();

int32_t g_red_shift = 11, g_green_shift = 5, g_blue_shift = 0;
// Holds zeros until pixel_format_set first fills it.
uint16_t g_pixel_table[256];

inline int32_t green_divisor() { return g_red_shift == 10 ? 8 : 4; }

}  // namespace

const uint8_t* ui_palette() { return kUiPalette.data(); }

// Expects components from 0 to 255, since nothing is masked here. The near-black and near-white
// corners are taken out first; the rest is cut into equal bands, seven for red and six for green
// and blue, without measuring distances. For example, (100, 150, 200) gives bands 2, 3 and 4, so 2
// + 72 + 18 + 4 = 96, which is the colour (80, 144, 208).
int32_t nearest_cube_colour(int32_t r, int32_t g, int32_t b) {
  if (r < 16 && r + g < 32 && r + g + b < 48) return r + g + b < 24 ? 0 : 1;
  if (r > 240 && r + g > 480 && r + g + b > 720) return r + g + b <= 744 ? 254 : 255;
  return 2 + 36 * ((r * 1792) >> 16) + 6 * ((g * 1536) >> 16) + ((b * 1536) >> 16);
}

void make_pixel_table(const uint8_t* palette, uint16_t* destination) {
  const int32_t gd = green_divisor();
  for (int i = 0; i < 256; ++i) {
    const int32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    destination[i] = uint16_t((r / 8) << g_red_shift | (g / gd) << g_green_shift | (b / 8) << g_blue_shift);
  }
}

void pixel_format_set(int32_t red_shift, int32_t green_shift, int32_t blue_shift) {
  // Only the two 16-bit layouts exist: red shift 10 is 5-5-5, anything else
  // 5-6-5; both keep green at bit 5 and blue at bit 0.
  (void)green_shift;
  (void)blue_shift;
  g_red_shift = red_shift == 10 ? 10 : 11;
  g_green_shift = 5;
  g_blue_shift = 0;
  // The global table depends on the layout and is rebuilt with it; tables that callers made
  // earlier with make_pixel_table keep the old layout.
  make_pixel_table(kUiPalette.data(), g_pixel_table);
}

int32_t pixel_red_shift() { return g_red_shift; }
bool pixel_format_565() { return g_red_shift != 10; }
const uint16_t* global_pixel_table() { return g_pixel_table; }

uint16_t rgb_to_pixel(int32_t r, int32_t g, int32_t b) {
  r &= 0xFF;
  g &= 0xFF;
  b &= 0xFF;
  return uint16_t((r / 8) << g_red_shift | (g / green_divisor()) << g_green_shift | (b / 8) << g_blue_shift);
}

// The shifted values still carry higher bits; the masks in the other overload drop them, so the
// top byte of rgb has no effect.
uint16_t rgb_to_pixel(uint32_t rgb) { return rgb_to_pixel(int32_t(rgb >> 16), int32_t(rgb >> 8), int32_t(rgb)); }

// The mask drops bit 15, which is no part of red in 5-5-5.
int32_t pixel_red(uint16_t p) { return ((p >> g_red_shift) << 3) & 0xFF; }
int32_t pixel_green(uint16_t p) { return g_red_shift == 10 ? ((p >> 5) & 31) << 3 : ((p >> 5) & 63) << 2; }
int32_t pixel_blue(uint16_t p) { return (p & 0x1F) << 3; }

// The low bits lost in packing come back as zeros: 0xFFFF in 5-6-5 gives 0xFFF8FCF8.
uint32_t pixel_to_rgb(uint16_t p) {
  return 0xFF000000u | uint32_t(pixel_red(p)) << 16 | uint32_t(pixel_green(p)) << 8 | uint32_t(pixel_blue(p));
}

namespace ui_detail {

PixelFields pixel_fields() {
  return g_red_shift == 11 ? PixelFields{0xF800, 0x7E0} : PixelFields{0x7C00, 0x3E0};
}

// Looks up the fields on each call; pixel loops such as draw_counter fetch them once and pass them
// in.
uint16_t average_pixels(uint16_t a, uint16_t b) { return average_pixels(a, b, pixel_fields()); }

}  // namespace ui_detail
