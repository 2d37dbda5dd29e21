// The bitmap fonts: the load-time spacing, the three width modes, writing at
// a point and centred (the canvas edge rule, CR and LF), word-wrapped boxes,
// rejected files, and the kit's two fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "ui/ui.h"

namespace {

// A font of 4 rows: "A" is 3 pixels wide and solid, "B" 2 pixels with only
// its top row set; blank 3.
std::vector<uint8_t> small_font(uint8_t width_mode, uint16_t height = 4, uint16_t bytes_per_row = 4) {
  FontHeader h{};
  h.width_mode = width_mode;
  h.line_spacing = 9;  // replaced at load
  h.spacing = 9;       // replaced at load
  h.height = height;
  h.bytes_per_row = bytes_per_row;
  h.blank_width = 3;
  h.glyph_width['A'] = 3;
  h.glyph_width['B'] = 2;
  h.bit_offset['A'] = 0;
  h.bit_offset['B'] = 3;
  h.first_width['A'] = 1;
  h.second_width['A'] = 4;
  h.first_width['B'] = 0;
  h.second_width['B'] = 2;
  std::vector<uint8_t> bytes(kFontHeaderSize + size_t(height) * bytes_per_row, 0);
  std::memcpy(bytes.data(), &h, kFontHeaderSize);
  for (int r = 0; r < height; ++r) bytes[kFontHeaderSize + size_t(r) * bytes_per_row] = r == 0 ? 0xFC : 0xE0;
  return bytes;
}

bool load(const std::vector<uint8_t>& f, bool fixed) { return font_load_bytes(f.data(), uint32_t(f.size()), fixed); }

int32_t width(const char* s) { return text_width(make_text(s)); }

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    canvas_clear();
    text_colour_set(200);
  }
  void TearDown() override { fonts_forget(); }
  // The columns of row y holding the text colour.
  static std::vector<int> inked(int y) {
    std::vector<int> xs;
    for (int x = 0; x < kCanvasWidth; ++x)
      if (read_pixel(x, y) == 200) xs.push_back(x);
    return xs;
  }
};

TEST_F(FontTest, WidthModesAndLoadTimeSpacing) {
  ASSERT_TRUE(load(small_font(255), true));
  EXPECT_EQ(width("AB"), 16);
  EXPECT_EQ(width("A B"), 24);
  EXPECT_EQ(letter_spacing(), 0);
  EXPECT_EQ(line_height(), 4 + 2);

  ASSERT_TRUE(load(small_font(0), false));
  EXPECT_EQ(letter_spacing(), 2);
  EXPECT_EQ(line_height(), 4 + 1);
  EXPECT_EQ(width("A B"), (3 + 2) + 3 + (2 + 2));
  EXPECT_EQ(width(""), 0);
  ASSERT_TRUE(load(small_font(0), true));
  EXPECT_EQ(width("A B"), 3 + 3 + 2);

  // Any other mode: the two pair tables.
  ASSERT_TRUE(load(small_font(7), false));
  EXPECT_EQ(width("AB"), (1 + 4 + 2) + (0 + 2 + 2));
}

TEST_F(FontTest, UnusableFilesGiveAnEmptyFont) {
  const std::vector<uint8_t> too_big = small_font(0, 100, 61);  // 6100 bitmap bytes
  EXPECT_FALSE(load(too_big, false));
  EXPECT_EQ(width("AB"), 0 + 2 + 0 + 2);
  std::vector<uint8_t> short_file = small_font(0);
  short_file.resize(2000);
  EXPECT_FALSE(load(short_file, false));
  EXPECT_FALSE(font_load(make_text(test_support::temp_folder() + "none.fnt"), false));
  write_text_centred(make_text("AAAA"), 320, 240);
  EXPECT_TRUE(inked(240).empty());
  // A bitmap cut short is read as far as it goes.
  std::vector<uint8_t> cut = small_font(0);
  cut.resize(kFontHeaderSize + 4);
  EXPECT_TRUE(load(cut, false));
}

TEST_F(FontTest, WritesCentredOnAPoint) {
  ASSERT_TRUE(load(small_font(0), false));
  // Width of "AB" is 5 + 4 = 9: x starts at 100 - 4; y at 50 - 4 / 2.
  write_text_centred(make_text("AB"), 100, 50);
  EXPECT_EQ(inked(48), (std::vector<int>{96, 97, 98, 101, 102}));
  EXPECT_EQ(inked(49), (std::vector<int>{96, 97, 98}));
  EXPECT_TRUE(inked(47).empty());
  EXPECT_TRUE(inked(52).empty());

  canvas_clear();
  ASSERT_TRUE(load(small_font(255), true));
  // The fixed font: y starts 4 above the centre, plus half the line spacing;
  // every glyph is 8 bits of its rows (here "A"'s top row has 6 set).
  write_text_centred(make_text("A"), 100, 50);
  EXPECT_EQ(inked(47), (std::vector<int>{96, 97, 98, 99, 100, 101}));
  EXPECT_EQ(inked(48), (std::vector<int>{96, 97, 98}));
  EXPECT_TRUE(inked(46).empty());
}

TEST_F(FontTest, CanvasEdgeCarriageReturnAndLineFeed) {
  ASSERT_TRUE(load(small_font(0), false));
  // "A" at 637 would reach x 640: neither drawn nor advancing, so "B" lands at 637.
  EXPECT_EQ(write_text_at(make_text("AB"), 637, 10), 637 + 4);
  EXPECT_EQ(inked(10), (std::vector<int>{637, 638}));
  canvas_clear();
  EXPECT_EQ(write_text_at(make_text("A"), 10, 477), 10) << "the glyph would reach row 480";
  int32_t y = 0;
  write_text_at(make_text("A\rB\nB"), 20, 30, &y);
  EXPECT_EQ(y, 30 + 4 + 1);
  EXPECT_EQ(inked(30), (std::vector<int>{0, 1, 20, 21, 22}));
  EXPECT_EQ(inked(35), (std::vector<int>{4, 5}));
}

TEST_F(FontTest, PrintTextWithoutAnOutputDrawsAtTheTextCursor) {
  text_state_reset();
  ASSERT_TRUE(load(small_font(0), false));
  text_colour_set(200);
  text_cursor_set(40, 60);
  deselect_output();
  print_text(make_text("AB"));
  EXPECT_EQ(inked(60), (std::vector<int>{40, 41, 42, 45, 46}));
  EXPECT_EQ(text_cursor_x(), 40 + 9);
  print_text(make_text("A"));
  EXPECT_EQ(inked(61), (std::vector<int>{40, 41, 42, 49, 50, 51}));
}

TEST_F(FontTest, BoxWrapsGreedilyAndCentresTheBlock) {
  ASSERT_TRUE(load(small_font(0), false));
  // "AA" is 10 wide, "AA AA" 23: a box 20 wide holds one word per line.
  EXPECT_EQ(text_box_lines(make_text("AA AA AA"), 0, 20), 3);
  EXPECT_EQ(text_box_lines(make_text("AA AA AA"), 0, 23), 2);
  EXPECT_EQ(text_box_lines(make_text(""), 0, 20), 0);
  // A first word wider than the box is preceded by an empty line.
  const TextValue wide = make_text("AAAAA");  // 25 wide
  EXPECT_EQ(text_box_lines(wide, 0, 20), 2);
  write_text_box(wide, 100, 100, 120, 140);
  // Line height 5, two lines: the first centre is 100 + (40 - 10) / 2 + 2 =
  // 117, the second 122; a line is drawn from its centre - 2.
  EXPECT_TRUE(inked(115).empty());
  EXPECT_EQ(inked(120).size(), 15u);
  // Lines are centred on x = left + (right - left) / 2: 110 - 23 / 2 for the word.
  EXPECT_EQ(inked(120).front(), 110 - 25 / 2);
}

TEST_F(FontTest, KitFontsHaveTheEditorsCharacters) {
  text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
  fonts_forget();
  font_select(false);
  const FontHeader& ui = font_current();
  EXPECT_EQ(ui.width_mode, 0);
  EXPECT_GE(int(ui.height), 10);
  EXPECT_EQ(letter_spacing(), 2);
  EXPECT_EQ(line_height(), int(ui.height) + 1);
  for (int c = '!'; c <= '~'; ++c) EXPECT_GT(ui.glyph_width[c], 0) << char(c);
  EXPECT_GT(ui.glyph_width[0xF8], 0) << "the degree sign";
  EXPECT_GT(width("W"), width("i"));
  // The degree sign leaves ink above the middle of the line.
  write_text_at(make_text("\xF8"), 10, 10);
  int top_ink = 0;
  for (int y = 10; y < 10 + ui.height / 2; ++y) top_ink += int(inked(y).size());
  EXPECT_GT(top_ink, 0);

  font_select(true);
  const FontHeader& fixed = font_current();
  EXPECT_EQ(fixed.width_mode, 255);
  EXPECT_EQ(int(fixed.height), 12);
  EXPECT_EQ(width("AB"), 16);
  EXPECT_EQ(line_height(), 14);
  font_select(false);
  EXPECT_EQ(font_current().width_mode, 0);
}

}  // namespace
