// Presenting the canvas on 16-bit surfaces: conversion, the pointer and its
// edge rule, the transparent overlay, mode offsets, screen clearing, the
// display hooks, the surface helpers, and the run-length pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/picture_bytes.h"
#include "ui/ui.h"

namespace {

using picture_bytes::TestSurface;

// A pointer image of 16 x 16 pixels of index 218 with a transparent first row.
void set_pointer_image() {
  uint8_t* panels = panel_pixels();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) panels[(40 + y) * kPanelWidth + x] = y == 0 ? 0 : 218;
}

// A display that hands out one surface and counts the calls.
struct Fake {
  static inline Surface surface;
  static inline int locks = 0, unlocks = 0, blanks = 0;
  static inline bool ready = true;
};

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 0; x < kCanvasWidth; ++x) canvas_row(y)[x] = uint8_t((x + y) % 7 + 2);
    std::memset(panel_pixels(), 0, 16384);
    set_pointer_image();
    ui_state.pointer_hidden = false;
  }
  void TearDown() override { ui_display_set(UiDisplay{}); }
  static std::vector<uint8_t> snapshot() { return std::vector<uint8_t>(canvas_pixels(), canvas_pixels() + kCanvasBytes); }
};

TEST_F(PresentTest, ConvertsEveryCanvasPixelThroughTheGlobalTable) {
  TestSurface s(640, 480, 0x1234, 16);
  const auto before = snapshot();
  canvas_present_to(s.surface(), 1, false, 0, 0);
  const uint16_t* table = global_pixel_table();
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(s.at(x, y), table[canvas_row(y)[x]]) << x << "," << y;
  EXPECT_EQ(s.pixels[640], 0x1234) << "the pitch's extra pixels stay";
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PresentTest, PointerAtTheRightEdgeShowsOnlyItsLeftColumns) {
  TestSurface s(640, 480);
  const auto before = snapshot();
  canvas_present_to(s.surface(), 1, true, 630, 100);
  const uint16_t red = global_pixel_table()[218];
  int pointer_columns = 0;
  for (int x = 620; x < 640; ++x) pointer_columns += s.at(x, 101) == red;
  EXPECT_EQ(pointer_columns, 10);
  EXPECT_EQ(s.at(630, 101), red);
  EXPECT_EQ(s.at(639, 115), red);
  EXPECT_NE(s.at(630, 100), red) << "index 0 of the pointer is transparent";
  EXPECT_NE(s.at(630, 116), red);
  // The canvas is as it was: the block under the pointer was put back.
  EXPECT_EQ(snapshot(), before);
  // At the bottom only the rows above 480 are drawn.
  canvas_present_to(s.surface(), 1, true, 0, 470);
  EXPECT_EQ(s.at(15, 479), red);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PresentTest, HiddenPointerAndPlainPresentDrawNoPointer) {
  TestSurface front(640, 480);
  Fake::surface = front.surface();
  Fake::locks = Fake::unlocks = Fake::blanks = 0;
  Fake::ready = true;
  UiDisplay d;
  d.surfaces_ready = [] { return Fake::ready; };
  d.lock = [](SurfaceKind, Surface& out) {
    ++Fake::locks;
    out = Fake::surface;
    return true;
  };
  d.unlock = [](SurfaceKind) { ++Fake::unlocks; };
  d.wait_vertical_blank = [] { ++Fake::blanks; };
  d.mouse_position = [](int32_t& x, int32_t& y) {
    x = 50;
    y = 60;
  };
  d.display_mode = [] { return 1; };
  ui_display_set(d);
  const uint16_t red = global_pixel_table()[218];

  canvas_present_plain();
  EXPECT_NE(front.at(55, 65), red);
  EXPECT_FALSE(ui_state.pointer_hidden) << "the flag is restored";
  canvas_present();
  EXPECT_EQ(front.at(55, 65), red);
  EXPECT_EQ(Fake::locks, 2);
  EXPECT_EQ(Fake::unlocks, 2);
  EXPECT_EQ(Fake::blanks, 2);

  // Surfaces not ready: nothing is locked or drawn.
  Fake::ready = false;
  std::fill(front.pixels.begin(), front.pixels.end(), 0);
  canvas_present();
  canvas_overlay();
  screen_clear();
  surface_fill(0, 0, 10, 10, 0xFFFF);
  EXPECT_EQ(Fake::locks, 2);
  EXPECT_EQ(front.at(0, 0), 0);
}

TEST_F(PresentTest, OverlayLeavesTheSurfaceUnderIndexZero) {
  canvas_clear();
  plot(5, 5, 218);
  plot(6, 5, 7);
  fill_rect(100, 100, 103, 100, 31);  // four in a row: the skipping path
  TestSurface s(640, 480, 0x0841);
  canvas_overlay_to(s.surface(), 1, false, 0, 0);
  EXPECT_EQ(s.at(5, 5), global_pixel_table()[218]);
  EXPECT_EQ(s.at(6, 5), global_pixel_table()[7]);
  EXPECT_EQ(s.at(103, 100), global_pixel_table()[31]);
  EXPECT_EQ(s.at(7, 5), 0x0841);
  EXPECT_EQ(s.at(0, 0), 0x0841);
}

TEST_F(PresentTest, LargerModesAreCentred) {
  struct Case {
    int mode, w, h, ox, oy;
  };
  const Case cases[] = {{4, 800, 600, 80, 60}, {16, 1024, 768, 192, 144}, {1, 640, 480, 0, 0}, {8, 800, 600, 0, 0}};
  for (const Case& c : cases) {
    int32_t ox, oy;
    mode_offset(c.mode, ox, oy);
    EXPECT_EQ(ox, c.ox);
    EXPECT_EQ(oy, c.oy);
    TestSurface s(c.w, c.h, 0x5555);
    canvas_present_to(s.surface(), c.mode, false, 0, 0);
    EXPECT_EQ(s.at(c.ox, c.oy), global_pixel_table()[canvas_row(0)[0]]) << c.mode;
    EXPECT_EQ(s.at(c.ox + 639, c.oy + 479), global_pixel_table()[canvas_row(479)[639]]) << c.mode;
    if (c.ox) {
      EXPECT_EQ(s.at(c.ox - 1, c.oy), 0x5555) << c.mode;
    }
  }
  // A surface smaller than the canvas gets what fits.
  TestSurface tiny(100, 50);
  canvas_present_to(tiny.surface(), 1, true, 95, 45);
  EXPECT_EQ(tiny.at(99, 49), global_pixel_table()[218]);
}

TEST_F(PresentTest, ScreenClearZeroesTheVisibleRowsOfTheMode) {
  struct Case {
    int mode, w, h;
    bool clears;
  };
  const Case cases[] = {{1, 640, 480, true}, {4, 800, 600, true}, {16, 1024, 768, true}, {2, 640, 480, false}};
  for (const Case& c : cases) {
    TestSurface s(c.w + 10, c.h + 2, 0xAAAA);
    screen_clear_to(s.surface(), c.mode);
    EXPECT_EQ(s.at(c.w - 1, c.h - 1), c.clears ? 0 : 0xAAAA) << c.mode;
    EXPECT_EQ(s.at(c.w, 0), 0xAAAA) << c.mode;
    EXPECT_EQ(s.at(0, c.h), 0xAAAA) << c.mode;
  }
}

TEST_F(PresentTest, SurfaceHelpers) {
  TestSurface s(64, 32, 0);
  surface_fill_to(s.surface(), 60, 30, 70, 40, 0xF800);
  EXPECT_EQ(surface_read_from(s.surface(), 63, 31), 0xF800);
  EXPECT_EQ(surface_read_from(s.surface(), 59, 31), 0);
  EXPECT_EQ(surface_read_from(s.surface(), 64, 0), 0);
  surface_pointer_to(s.surface(), 50, 20);
  EXPECT_EQ(s.at(50, 21), global_pixel_table()[218]);
  EXPECT_EQ(s.at(50, 20), 0);
}

TEST(RunLength, EncodesSinglePixelsAndRuns) {
  const uint8_t row[5] = {0, 5, 5, 5, 200};
  uint8_t out[16];
  ASSERT_EQ(rle_encode(row, out, 5, 1, sizeof out), 5u);
  const uint8_t expected[5] = {0x00, 0xC3, 0x05, 0xC1, 0xC8};
  EXPECT_EQ(std::memcmp(out, expected, 5), 0);
  // Runs stop at 63 pixels and at the end of every row.
  std::vector<uint8_t> picture(70 * 2, 9);
  std::vector<uint8_t> code(400);
  const uint32_t n = rle_encode(picture.data(), code.data(), 70, 2, uint32_t(code.size()));
  const std::vector<uint8_t> runs = {0xFF, 9, 0xC7, 9, 0xFF, 9, 0xC7, 9};
  EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.begin() + n), runs);
  // Too little room: nothing beyond it is written and the result is 0.
  uint8_t small[3] = {0, 0, 0xEE};
  EXPECT_EQ(rle_encode(row, small, 5, 1, 2), 0u);
  EXPECT_EQ(small[2], 0xEE);
}

TEST(RunLength, DrawDecodesThroughThePixelTable) {
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint16_t(1000 + i);
  std::vector<uint8_t> picture(6 * 3);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i % 4 == 0 ? 0 : i / 5);
  std::vector<uint8_t> code(64);
  const uint32_t n = rle_encode(picture.data(), code.data(), 6, 3, uint32_t(code.size()));
  TestSurface s(10, 5, 7);
  rle_draw16(table, 6, 3, code.data(), n, s.surface(), 2, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(s.at(2 + x, 1 + y), 1000 + picture[size_t(y) * 6 + x]);
  EXPECT_EQ(s.at(1, 1), 7);
  EXPECT_EQ(s.at(8, 1), 7);

  // A run crossing the row end stays on its row; the next row starts with
  // the next code byte. Cut code stops the drawing.
  const uint8_t crossing[] = {0xC4, 1, 2, 3, 4};
  TestSurface t(8, 3, 7);
  rle_draw16(table, 3, 3, crossing, sizeof crossing, t.surface(), 0, 0);
  EXPECT_EQ(t.at(3, 0), 1001);
  EXPECT_EQ(t.at(0, 1), 1002);
  EXPECT_EQ(t.at(2, 1), 1004);
  EXPECT_EQ(t.at(0, 2), 7);
}

}  // namespace
