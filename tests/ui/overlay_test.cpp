// Counters, span sprites and the overlay pass on 16-bit surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/arena.h"
#include "core/element_state.h"
#include "core/math_tables.h"
#include "core/resource_table.h"
#include "scene/scene.h"
#include "ui/picture_bytes.h"
#include "ui/ui.h"

namespace {

using picture_bytes::TestSurface;

// A digit strip of 13 glyphs, 2 x 3 pixels each, glyph g of index 10 (g + 1).
struct StripFixture {
  CounterStrip* strip = nullptr;
  // Builds pixels and record in one block: 26 x 3 = 78 bytes of pixels, then the record at offset
  // 80, the next multiple of 4. The 4 spare bytes in the request pay for that rounding.
  StripFixture() {
    const int w = 13 * 2, h = 3;
    uint8_t* pixels = data_area_take(uint32_t(w * h) + sizeof(CounterStrip) + 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels[y * w + x] = uint8_t(10 * (x / 2 + 1));
    strip = reinterpret_cast<CounterStrip*>(pixels + ((w * h + 3) & ~3));
    strip->width = w;
    strip->height = h;
    for (int g = 0; g < 13; ++g) {
      // Each glyph address is the glyph's top-left pixel inside the shared strip, so stepping down
      // a row means adding the strip's width of 26, not the glyph's width of 2.
      strip->glyph[g] = arena_addr(pixels) + uint32_t(2 * g);
      strip->glyph_width[g] = 2;
    }
  }
};

// The glyph numbers drawn on row y, read back from the glyph colours.
std::vector<int> glyphs_on(const TestSurface& s, int x0, int y, int count) {
  // Samples only the left column of each two-pixel glyph and looks its colour up among the 13
  // glyph colours; -1 stands for a pixel that matches none, such as untouched background.
  std::vector<int> out;
  const uint16_t* table = global_pixel_table();
  for (int i = 0; i < count; ++i) {
    const uint16_t p = s.at(x0 + 2 * i, y);
    int found = -1;
    for (int g = 0; g < 13; ++g)
      if (table[10 * (g + 1)] == p) found = g;
    out.push_back(found);
  }
  return out;
}

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    canvas_clear();
    // The arguments are the bit positions of red, green and blue, here 5-6-5. The format is
    // global, so it is set again before each test.
    pixel_format_set(11, 5, 0);
    // Clears what earlier tests left behind, so the pass meets only the elements a test sets up.
    // Sixteen resource entries are enough, as the tests use slots 3 to 5.
    std::memset(element_states(), 0, kElements * kRecordSize);
    std::memset(resource_entries(), 0, 16 * kResourceEntrySize);
    ui_state.overlay_project_running = false;
    ui_state.sprite_clipping = true;
    ui_state.sprite_flash_element = -1;
  }
  // As a member this is constructed before SetUp runs, so the strip is already in the data area
  // when the canvas is set up.
  StripFixture fixture;
  CounterState counter(int32_t value, int32_t divisor, int32_t point = 0, bool sign = false) {
    CounterState c{};
    c.x = 100;
    c.y = 50;
    c.value = value;
    c.divisor = divisor;
    c.point_divisor = point;
    c.show_sign = sign;
    c.strip = fixture.strip;
    return c;
  }
};

// Digits come from dividing by the divisor, then by a tenth of it on the remainder, down to 1.
// Glyphs 0 to 9 are the digits, 10 the plus, 11 the minus and 12 the decimal point. A first
// quotient above 12 shows as 9, so 42 with divisor 1 is a single 9.
TEST_F(OverlayTest, CounterGlyphSequences) {
  struct Case {
    int32_t value, divisor, point;
    bool sign;
    std::vector<int> glyphs;
  };
  const Case cases[] = {
      {1234, 100, 0, false, {12, 3, 4}},  // 1234 / 100 = 12: the decimal-point glyph
      {1334, 100, 0, false, {9, 3, 4}},   // 13 is above 12: glyph 9
      {1234, 1000, 10, false, {1, 2, 3, 12, 4}},
      {-5, 10, 0, true, {11, 0, 5}},
      {7, 10, 0, true, {10, 0, 7}},
      {42, 1, 0, false, {9}},
  };
  for (const Case& c : cases) {
    TestSurface s(640, 480);
    const int32_t w = draw_counter(counter(c.value, c.divisor, c.point, c.sign), s.surface());
    EXPECT_EQ(w, int32_t(2 * c.glyphs.size())) << c.value;
    EXPECT_EQ(glyphs_on(s, 100, 50, int(c.glyphs.size())), c.glyphs) << c.value;
    // The pixel just past the returned width must still be background, which shows that no extra
    // glyph was drawn.
    EXPECT_EQ(s.at(100 + w, 50), 0) << c.value;
  }
}

TEST_F(OverlayTest, CounterPlacementRules) {
  TestSurface s(640, 480);
  CounterState c = counter(12, 10);
  c.x = 636;  // the second glyph would reach x 640: not drawn, x still advances
  EXPECT_EQ(draw_counter(c, s.surface()), 4);
  EXPECT_EQ(glyphs_on(s, 636, 50, 1), std::vector<int>{1});
  EXPECT_EQ(s.at(638, 50), 0);
  // At y 477 the three rows would end on 479, the last row of the surface, yet nothing is drawn: y
  // plus the height has to stay below 480.
  for (int32_t y : {477, 480, -1}) {
    c = counter(12, 10);
    c.y = y;
    EXPECT_EQ(draw_counter(c, s.surface()), 0) << y;
  }
  c = counter(5, 0);  // a zero divisor draws no digits
  EXPECT_EQ(draw_counter(c, s.surface()), 0);
}

TEST_F(OverlayTest, CounterPixelsUnderThePointer) {
  // Glyph 5's second column is transparent.
  uint8_t* five = arena_ptr<uint8_t>(fixture.strip->glyph[5]);
  for (int y = 0; y < 3; ++y) five[y * fixture.strip->width + 1] = 0;
  // The counter covers x 100 to 103 and y 50 to 52. Inside that box the answer depends on the
  // strip's pixel, so x 101 misses on the cleared column, while x 104 and y 53 are the first
  // positions outside.
  const CounterState c = counter(56, 10);  // glyphs 5 and 6 at x 100 and 102
  EXPECT_TRUE(counter_pixel_at(c, 100, 50));
  EXPECT_FALSE(counter_pixel_at(c, 101, 50));
  EXPECT_TRUE(counter_pixel_at(c, 103, 52));
  EXPECT_FALSE(counter_pixel_at(c, 104, 50));
  EXPECT_FALSE(counter_pixel_at(c, 100, 53));
  EXPECT_FALSE(counter_pixel_at(c, 99, 50));
}

TEST_F(OverlayTest, TranslucentCountersAverageEachChannel) {
  // Glyph 0 in white over pure red.
  uint8_t* first = arena_ptr<uint8_t>(fixture.strip->glyph[0]);
  for (int y = 0; y < 3; ++y) first[y * fixture.strip->width] = 255;
  CounterState c = counter(0, 1);
  c.translucent = true;
  TestSurface s(640, 480, 0xF800);
  draw_counter(c, s.surface());
  EXPECT_EQ(s.at(100, 50), 0xF800 | 0x03E0 | 0x000F);  // 5-6-5: green 63 and 0 give 31
  // Blending splits pixels by the global format, so the format has to change before the second
  // surface is drawn. Green now has 5 bits, and 31 averaged with 0 gives 15, or 0x01E0.
  pixel_format_set(10, 5, 0);
  TestSurface t(640, 480, 0x7C00);
  draw_counter(c, t.surface());
  EXPECT_EQ(t.at(100, 50), 0x7C00 | 0x01E0 | 0x000F);  // 5-5-5
  pixel_format_set(11, 5, 0);
}

// A sprite entry in slot 3: spans [1, 2, 3] at (1, 0) and [4] at (0, 2),
// pixel table entry i = 100 + i.
void make_sprite(int slot) {
  // Two 16-byte run headers with 3 and 1 pixels and a 4-byte end mark make 40 bytes; the 512 bytes
  // after them hold the pixel table.
  const uint32_t list_size = 16 + 3 + 16 + 1 + 4;
  uint8_t* b = data_area_take(list_size + 512);
  uint8_t* p = b;
  auto run = [&](int32_t col, int32_t row, std::vector<uint8_t> px) {
    // The first field is the run's byte offset on a surface 640 pixels wide with 2 bytes per
    // pixel, hence 1280 per row. The second header starts at byte 19, unaligned, so headers are
    // copied with memcpy.
    const SpriteRun r{uint32_t(row * 1280 + 2 * col), uint32_t(px.size()), col, row};
    std::memcpy(p, &r, sizeof r);
    p += sizeof r;
    std::memcpy(p, px.data(), px.size());
    p += px.size();
  };
  run(1, 0, {1, 2, 3});
  run(0, 2, {4});
  const uint32_t end = kRunListEnd;
  std::memcpy(p, &end, 4);
  p += 4;
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = uint16_t(100 + i);
  std::memcpy(p, table, 512);
  SpriteEntry& e = reinterpret_cast<SpriteEntry&>(resource_entry(slot));
  std::memcpy(e.tag, "d3e.", 4);
  e.runs = arena_addr(b);
  e.runs_size = list_size;
  e.width = 4;
  e.height = 3;
  // By now p has moved past the runs and the end mark, so it points at the table copied just
  // above.
  e.pixel_table = arena_addr(p);
}

ElementState& sprite_element(int index, int slot, int x, int y) {
  ElementState& e = element_state(index);
  e.current_picture = resource_addr(slot);
  e.position[0] = x;
  e.position[1] = y;
  e.flags = kFlagOn | kFlagVisible;
  return e;
}

TEST_F(OverlayTest, SpritesClipToTheirRectangleOrTheScreen) {
  make_sprite(3);
  ElementState& e = sprite_element(1, 3, 10, 20);
  // Placed at (10, 20), the sprite puts 101, 102, 103 at x 11 to 13 on row 20 and 104 at (10, 22).
  // The inclusive rectangle, columns 11 to 12 and rows 20 to 21, leaves only 101 and 102.
  e.dimension[0] = 11;  // clip x1, y1, x2, y2
  e.dimension[1] = 20;
  e.dimension[2] = 12;
  e.dimension[3] = 21;
  TestSurface s(640, 480, 7);
  draw_span_sprite(1, s.surface());
  EXPECT_EQ(s.at(11, 20), 101);
  EXPECT_EQ(s.at(12, 20), 102);
  EXPECT_EQ(s.at(13, 20), 7) << "outside the clip columns";
  EXPECT_EQ(s.at(10, 22), 7) << "the span's row is outside the clip rows";
  // The editors outline the sprite's rectangle on the canvas.
  EXPECT_EQ(read_pixel(11, 20), 255);
  EXPECT_EQ(read_pixel(12, 21), 255);

  ui_state.sprite_clipping = false;
  TestSurface t(640, 480, 7);
  draw_span_sprite(1, t.surface());
  EXPECT_EQ(t.at(13, 20), 103);
  EXPECT_EQ(t.at(10, 22), 104);
  // While a project runs, the sprite's own rectangle always clips and the
  // canvas is left alone.
  ui_state.overlay_project_running = true;
  // The earlier draws left their outline on the canvas; without this the check for an untouched
  // pixel would read the old 255.
  canvas_clear();
  TestSurface u(640, 480, 7);
  draw_span_sprite(1, u.surface());
  EXPECT_EQ(u.at(13, 20), 7);
  EXPECT_EQ(read_pixel(11, 20), 0);
}

TEST_F(OverlayTest, SpritesFlashAndBlend) {
  make_sprite(3);
  ElementState& e = sprite_element(1, 3, 10, 20);
  e.dimension[2] = 639;
  e.dimension[3] = 479;
  ui_state.sprite_flash_element = 1;
  TestSurface s(640, 480, 7);
  draw_span_sprite(1, s.surface());
  const uint16_t first = s.at(11, 20);
  // The flash uses index 0 or 255, which the sprite's table turns into 100 or 355. Which comes
  // first is left open; the test relies only on the next draw showing the other.
  EXPECT_TRUE(first == 100 || first == 355);
  EXPECT_EQ(s.at(12, 20), first) << "every span pixel shows the flash index";
  draw_span_sprite(1, s.surface());
  EXPECT_EQ(s.at(11, 20), first == 100 ? 355 : 100);

  ui_state.sprite_flash_element = -1;
  e.flags |= 0x20;  // translucent
  TestSurface t(640, 480, 0);
  draw_span_sprite(1, t.surface());
  // Half of 101 over black, channel by channel: blue 5 becomes 2 and green 3 becomes 1, giving 32
  // + 2 = 34. The second mask drops the green bit that the shift would push into blue.
  EXPECT_EQ(t.at(11, 20), ((101 & 0x1F) >> 1) | (((101 & 0x7E0) >> 1) & 0x7E0));
}

TEST_F(OverlayTest, PassDrawsActiveCountersAndSpritesAndTakesTheCameraAngles) {
  make_sprite(3);
  CounterEntry& ce = reinterpret_cast<CounterEntry&>(resource_entry(4));
  std::memcpy(ce.tag, "d3h.", 4);
  ce.strip = arena_addr(fixture.strip);
  std::memcpy(resource_entry(5).tag, "d30.", 4);

  ElementState& counter_element = element_state(0);
  counter_element.current_picture = resource_addr(4);
  counter_element.position[0] = 200;
  counter_element.position[1] = 100;
  // The counter shows the element's credits: 56 with first divisor 10 gives glyphs 5 and 6.
  counter_element.credits = 56;
  counter_element.dimension[0] = 10;  // first divisor
  counter_element.flags = kFlagOn | kFlagVisible;
  ElementState& hidden = sprite_element(1, 3, 10, 20);
  hidden.flags = kFlagOn;  // not shown
  ElementState& camera = element_state(2);
  camera.current_picture = resource_addr(5);
  camera.rotation[0] = 100;
  camera.rotation[1] = -1;
  camera.flags = kFlagOn | kFlagVisible;
  sprite_element(3, 3, 300, 300);  // beyond the last element given

  TestSurface s(640, 480, 7);
  ui_state.overlay_project_running = true;
  // The second argument is the last element index and is included: the camera at index 2 takes
  // effect, the sprite at 3 does not.
  overlay_pass_to(s.surface(), 2);
  EXPECT_EQ(glyphs_on(s, 200, 100, 2), (std::vector<int>{5, 6}));
  EXPECT_EQ(s.at(11, 20), 7);
  EXPECT_EQ(s.at(301, 300), 7);
  // Angles are the rotation negated and wrapped to one turn: 100 becomes a full turn less 100, -1
  // becomes 1, and 0 stays 0 instead of becoming a full turn.
  EXPECT_EQ(ui_state.camera_angles[0], kFullTurn - 100);
  EXPECT_EQ(ui_state.camera_angles[1], 1);
  EXPECT_EQ(ui_state.camera_angles[2], 0);
}

}  // namespace
