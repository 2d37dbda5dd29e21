// The canvas primitives: clipping, the line rule, inverted rectangles and
// lines, the display-area frame, and the UI palette's nearest colour.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "ui/ui.h"

namespace {

// Drawing tests start from a canvas that SetUp initialises and clears, and read the result back
// either as the set of coordinates holding one colour or as a copy of the whole buffer. Comparing
// a set shows that the expected pixels are there and that no others are; comparing copies shows
// that an operation undoes itself. The palette tests use no canvas and check colours, tables and
// conversions against fixed values. The last of them changes the shared pixel format and must put
// it back.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    canvas_clear();
  }
  // Pairs hold x first, so the set is ordered by column: begin() is a leftmost pixel and rbegin()
  // a rightmost one.
  static std::set<std::pair<int, int>> set_pixels(int colour) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x)
        if (canvas_row(y)[x] == colour) s.insert({x, y});
    return s;
  }
  static std::vector<uint8_t> snapshot() {
    return std::vector<uint8_t>(canvas_pixels(), canvas_pixels() + kCanvasBytes);
  }
};

TEST_F(CanvasTest, RowTableAddressesRowsOf640Bytes) {
  EXPECT_EQ(canvas_row(0), canvas_pixels());
  EXPECT_EQ(canvas_row(479), canvas_pixels() + 479 * 640);
  EXPECT_EQ(canvas_row(480), nullptr);
  EXPECT_EQ(canvas_row(-1), nullptr);
  EXPECT_EQ(canvas_width(), 640);
  EXPECT_EQ(canvas_height(), 480);
}

TEST_F(CanvasTest, PlotClipsAndReadPixelGivesXOutside) {
  plot(0, 0, 7);
  plot(639, 479, 9);
  plot(640, 0, 5);
  plot(-1, 10, 5);
  plot(10, 480, 5);
  EXPECT_EQ(read_pixel(0, 0), 7);
  EXPECT_EQ(read_pixel(639, 479), 9);
  EXPECT_EQ(set_pixels(5).size(), 0u);
  // Outside the canvas the x argument itself comes back, whichever coordinate is out of range:
  // (700, 5) reads 700 and (5, 480) reads 5.
  EXPECT_EQ(read_pixel(700, 5), 700);
  EXPECT_EQ(read_pixel(-3, 5), -3);
  EXPECT_EQ(read_pixel(5, 480), 5);
}

TEST_F(CanvasTest, DrawLineFollowsTheStepRule) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> expected;
  };
  // In the first case the differences are 4 and 1, so the error gains 1 a column and reaches 4
  // only at x = 4, the single step in y. In the third they are 4 along y and 2 along x: the error
  // reaches 4 at y = 12 and again at y = 14, and x steps there.
  const Case cases[] = {
      // Along x: the minor axis steps when the error reaches the major difference.
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
      // The same line given from the other end starts at the smaller x.
      {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
      // Along y with a negative minor step.
      {10, 10, 8, 14, {{10, 10}, {10, 11}, {9, 12}, {9, 13}, {8, 14}}},
      {5, 5, 5, 5, {{5, 5}}},
      {2, 3, 5, 6, {{2, 3}, {3, 4}, {4, 5}, {5, 6}}},
  };
  for (const Case& c : cases) {
    // Without this the pixels of the previous case would join the set.
    canvas_clear();
    draw_line(c.x1, c.y1, c.x2, c.y2, 42);
    EXPECT_EQ(set_pixels(42), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(CanvasTest, DrawLineClipsToTheCanvasAndKeepsItsSlope) {
  // From far off the top-left corner: the visible part is exactly the part
  // of the whole line that lies on the canvas.
  draw_line(-1000000, -500000, 1000000, 500000, 9);
  const auto seen = set_pixels(9);
  ASSERT_EQ(seen.size(), 640u);
  // The line gains a row every two columns: x = 0 gives 500000 - 500000 = row 0, and x = 639 gives
  // row 319.
  for (const auto& p : seen) EXPECT_EQ(p.second, (int64_t(p.first) + 1000000) / 2 - 500000) << p.first;
  EXPECT_EQ(seen.begin()->first, 0);
  EXPECT_EQ(seen.rbegin()->first, 639);
  canvas_clear();
  // Both lines cross valid rows, but one stays left of column 0 and the other right of column 639.
  draw_line(-5, -5, -1, 470, 3);
  draw_line(700, 0, 800, 10, 3);
  EXPECT_TRUE(set_pixels(3).empty());
}

TEST_F(CanvasTest, FillRectClampsAndRejects) {
  fill_rect(630, 470, 2000, 2000, 11);  // clamped to 639, 479
  // Both corners are inclusive, so columns 630 to 639 and rows 470 to 479 are filled.
  EXPECT_EQ(set_pixels(11).size(), 10u * 10u);
  canvas_clear();
  fill_rect(-1, 0, 10, 10, 11);  // negative x1 counts as large: nothing
  fill_rect(0, 480, 10, 490, 11);
  fill_rect(20, 20, 10, 30, 11);  // x2 < x1
  EXPECT_TRUE(set_pixels(11).empty());
  fill_rect(3, 4, 3, 4, 11);
  EXPECT_EQ(set_pixels(11), (std::set<std::pair<int, int>>{{3, 4}}));
}

TEST_F(CanvasTest, NegativeColoursInvertAndTwiceRestore) {
  // A varied background makes the comparison depend on each pixel's own earlier value; a flat one
  // would hide a pixel restored from the wrong place.
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) canvas_row(y)[x] = uint8_t(x * 7 + y * 13);
  const auto before = snapshot();
  fill_rect(100, 50, 300, 200, -255);
  // The low byte of 255 flips all eight bits. The cast drops the high bits that ~ sets once the
  // byte is promoted to int.
  EXPECT_EQ(read_pixel(100, 50), uint8_t(~before[50 * 640 + 100]));
  EXPECT_EQ(read_pixel(99, 50), before[50 * 640 + 99]);
  fill_rect(100, 50, 300, 200, -255);
  EXPECT_EQ(snapshot(), before);
  // -c XORs with the low byte of c.
  fill_rect(0, 0, 0, 0, -0x10F);
  EXPECT_EQ(read_pixel(0, 0), before[0] ^ 0x0F);
  plot(5, 5, -1);
  EXPECT_EQ(read_pixel(5, 5), before[5 * 640 + 5] ^ 1);
}

TEST_F(CanvasTest, FrameRectDrawsFourEdges) {
  frame_rect(10, 20, 14, 23, 200);
  const auto s = set_pixels(200);
  // The frame is 5 columns by 4 rows: two edges of 5, and on each side the 2 rows between them, 14
  // pixels with no corner counted twice.
  EXPECT_EQ(s.size(), 2u * 5 + 2u * 2);
  EXPECT_TRUE(s.count({10, 20}) && s.count({14, 20}) && s.count({14, 23}) && s.count({10, 23}));
  EXPECT_FALSE(s.count({12, 21}));
}

TEST_F(CanvasTest, XorRecursiveLineInvertsAndASecondCallRestores) {
  std::memset(canvas_pixels(), 0x55, kCanvasBytes);
  const auto before = snapshot();
  draw_line_xor_recursive(10, 10, 50, 30);
  const auto after = snapshot();
  EXPECT_NE(after, before);
  // Only pixels on or next to the straight line change, and only by inversion.
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      const uint8_t v = after[size_t(y) * 640 + x];
      if (v == 0x55) continue;
      EXPECT_EQ(v, 0xAA);
      EXPECT_GE(x, 10);
      EXPECT_LE(x, 50);
      // The cross product of the line's direction (40, 20) and the pixel's offset is 0 on the line
      // and changes by 40 for each row away from it, so the limit allows one row either side.
      EXPECT_LE(std::abs((y - 10) * 40 - (x - 10) * 20), 40) << x << "," << y;
    }
  draw_line_xor_recursive(10, 10, 50, 30);
  EXPECT_EQ(snapshot(), before);
  // A short line is one inverted pixel at its start.
  draw_line_xor_recursive(3, 3, 4, 4);
  EXPECT_EQ(read_pixel(3, 3), 0xAA);
  EXPECT_EQ(read_pixel(4, 4), 0x55);
  // An end outside the canvas: nothing.
  draw_line_xor_recursive(3, 3, 640, 4);
  EXPECT_EQ(read_pixel(3, 3), 0xAA);
}

TEST_F(CanvasTest, DisplayAreaFrameEraseRestoresTheRememberedRectangle) {
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) canvas_row(y)[x] = uint8_t(x ^ y);
  const auto before = snapshot();
  display_area_frame(true, 160, 120, 479, 359);
  EXPECT_EQ(read_pixel(160, 120), uint8_t(~before[120 * 640 + 160]));
  display_area_frame(false, 0, 0, 639, 479);  // erase ignores the arguments
  EXPECT_EQ(snapshot(), before);
}

TEST(Palette, NearestCubeColour) {
  struct Case {
    int r, g, b, index;
  };
  const Case cases[] = {
      {15, 16, 16, 1}, {10, 5, 5, 0}, {255, 255, 255, 255}, {241, 241, 250, 254}, {255, 0, 0, 218},
      {0, 0, 0, 0},    {8, 8, 8, 1},  {248, 248, 248, 254}, {16, 16, 240, 7},     {80, 80, 80, 81},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_cube_colour(c.r, c.g, c.b), c.index) << c.r << "," << c.g << "," << c.b;
  // Every UI palette colour is its own nearest colour.
  const uint8_t* p = ui_palette();
  // This also requires 256 different colours, since two equal entries could not both be returned.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(nearest_cube_colour(p[3 * i], p[3 * i + 1], p[3 * i + 2]), i);
}

TEST(Palette, RecurringEditorColours) {
  const uint8_t* p = ui_palette();
  struct Case {
    int index, r, g, b;
  };
  const Case cases[] = {{7, 16, 16, 240},   {31, 16, 208, 240},   {81, 80, 80, 80},    {130, 144, 144, 112},
                        {131, 144, 144, 144}, {210, 208, 208, 208}, {218, 240, 16, 16}, {230, 240, 112, 16},
                        {254, 248, 248, 248}, {255, 255, 255, 255}, {1, 8, 8, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(p[3 * c.index], c.r) << c.index;
    EXPECT_EQ(p[3 * c.index + 1], c.g) << c.index;
    EXPECT_EQ(p[3 * c.index + 2], c.b) << c.index;
  }
}

TEST(Palette, PixelTablesAndConversionsIn565And555) {
  uint8_t palette[768] = {};
  const uint8_t colours[4][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {8, 4, 8}};
  std::memcpy(palette, colours, sizeof colours);
  uint16_t table[256];
  // The arguments are the lowest bit positions of red, green and blue.
  pixel_format_set(11, 5, 0);
  make_pixel_table(palette, table);
  EXPECT_EQ(table[0], 0xFFFF);
  EXPECT_EQ(table[1], 0xF800);
  EXPECT_EQ(table[2], 0x07E0);
  // Red and blue keep five bits, so 8 becomes 1; green keeps six, so 4 becomes 1. Together they
  // give 0x0821.
  EXPECT_EQ(table[3], (1 << 11) | (1 << 5) | 1);
  EXPECT_EQ(rgb_to_pixel(0xFF8040u), rgb_to_pixel(255, 128, 64));
  // The bits lost in packing come back as zero, so full red returns as 0xF8 and not 0xFF, under a
  // top byte of 0xFF.
  EXPECT_EQ(pixel_to_rgb(0xF800), 0xFFF80000u);
  EXPECT_EQ(pixel_to_rgb(0x07E0), 0xFF00FC00u);
  EXPECT_EQ(pixel_red(rgb_to_pixel(200, 100, 50)), 200 & 0xF8);
  EXPECT_EQ(pixel_green(rgb_to_pixel(200, 100, 50)), 100 & 0xFC);
  EXPECT_EQ(pixel_blue(rgb_to_pixel(200, 100, 50)), 50 & 0xF8);
  EXPECT_EQ(global_pixel_table()[255], 0xFFFF);

  pixel_format_set(10, 5, 0);
  make_pixel_table(palette, table);
  EXPECT_EQ(table[0], 0x7FFF);
  EXPECT_EQ(table[2], 0x03E0);
  EXPECT_EQ(pixel_to_rgb(0x03E0), 0xFF00F800u);
  // The shared table follows the format by itself; only the local table needed a new
  // make_pixel_table call.
  EXPECT_EQ(global_pixel_table()[255], 0x7FFF);
  // The format outlives this test, so later ones would otherwise work with 10, 5, 0.
  pixel_format_set(11, 5, 0);
}

}  // namespace
