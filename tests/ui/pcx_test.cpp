// PCX pictures: row layout (odd widths, the header's bytes per line), the
// three palette modes, unreadable files, the scaled copy, and real files
// written by other programs compared with their PNG twins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "platform/display/png_io.h"
#include "support/test_support.h"
#include "ui/picture_bytes.h"
#include "ui/ui.h"

namespace {

using picture_bytes::make_palette;
using picture_bytes::pcx;

const picture_bytes::Palette kGreys = make_palette([](int i) {
  return std::array<uint8_t, 3>{uint8_t(i), uint8_t(i), uint8_t(i)};
});

int32_t decode(const std::string& file, uint8_t* out, int32_t mode, uint32_t capacity) {
  return pcx_decode(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), out, mode, capacity);
}

class PcxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    canvas_clear();
  }
};

TEST_F(PcxTest, OddWidthThreeHasFourCodeBytesPerRowAndRowsThreeApart) {
  // Two rows of four literal code bytes each: the fourth pixel of a row pads
  // it to an even length and is not part of the picture.
  std::string file(128, '\0');
  file[0] = 10;
  file[8] = 2;   // x max
  file[10] = 1;  // y max
  file += std::string("\x01\x02\x03\x09\x04\x05\x06\x07", 8);
  file += char(12);
  file.append(reinterpret_cast<const char*>(kGreys.data()), 768);
  std::vector<uint8_t> out(6 + 768, 0xEE);
  EXPECT_EQ(decode(file, out.data(), kPcxPalette, uint32_t(out.size())), 6);
  EXPECT_EQ(ui_state.pcx_width, 3);
  EXPECT_EQ(ui_state.pcx_height, 2);
  const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6), expected);
  EXPECT_EQ(out[6], 0) << "the palette follows the six pixels";
}

TEST_F(PcxTest, RowsFollowTheHeadersBytesPerLineWhenItCoversTheWidth) {
  // Width 3 stored with 5 bytes per line (odd, as some programs write):
  // decoding 4 bytes per row would shift every later row.
  std::string file(128, '\0');
  file[0] = 10;
  file[8] = 2;
  file[10] = 2;
  file[66] = 5;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) file += char(x < 3 ? 10 * y + x + 1 : 0x33);
  file += char(12);
  file.append(reinterpret_cast<const char*>(kGreys.data()), 768);
  std::vector<uint8_t> out(9 + 768);
  ASSERT_EQ(decode(file, out.data(), kPcxPalette, uint32_t(out.size())), 9);
  const std::vector<uint8_t> expected = {1, 2, 3, 11, 12, 13, 21, 22, 23};
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 9), expected);
}

TEST_F(PcxTest, TheThreeModes) {
  // 2 x 2 pixels 0, 1, 2, 3 with a palette of four exact UI colours.
  picture_bytes::Palette pal{};
  const uint8_t colours[4][3] = {{0, 0, 0}, {240, 16, 16}, {16, 16, 240}, {255, 255, 255}};
  std::memcpy(pal.data(), colours, sizeof colours);
  const std::string file = pcx(2, 2, {0, 1, 2, 3}, pal);
  std::vector<uint8_t> out(2048, 0xEE);

  EXPECT_EQ(decode(file, out.data(), kPcxCube, 4), 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 218);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[4], 0xEE) << "cube mode appends nothing";

  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(decode(file, out.data(), kPcxPixelTable, 4 + 512), 4);
  uint16_t table[256];
  std::memcpy(table, out.data() + 4, sizeof table);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(table[1], rgb_to_pixel(240, 16, 16));
  EXPECT_EQ(table[3], 0xFFFF);

  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(decode(file, out.data(), kPcxPalette, 4 + 768), 4);
  EXPECT_EQ(std::memcmp(out.data() + 4, pal.data(), 768), 0);
}

TEST_F(PcxTest, UnreadablePicturesGiveOnePixelOfIndexZero) {
  const std::string good = pcx(4, 4, std::vector<uint8_t>(16, 9), kGreys);
  std::string wrong_first = good;
  wrong_first[0] = 11;
  std::string inverted = good;  // x max below x min
  inverted[8] = 0;
  inverted[4] = 3;
  struct Case {
    const char* what;
    std::string file;
    uint32_t capacity;
  };
  const Case cases[] = {
      {"first byte not 10", wrong_first, 64},
      {"header cut short", good.substr(0, 100), 64},
      {"no positive width", inverted, 64},
      {"larger than the destination", good, 15},
  };
  for (const Case& c : cases) {
    uint8_t out[64];
    std::memset(out, 0xEE, sizeof out);
    ui_state.pcx_width = ui_state.pcx_height = 77;
    EXPECT_EQ(decode(c.file, out, kPcxCube, c.capacity), 1) << c.what;
    EXPECT_EQ(ui_state.pcx_width, 1) << c.what;
    EXPECT_EQ(ui_state.pcx_height, 1) << c.what;
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0) << c.what;
  }
  // A missing file through the file layer.
  uint8_t out[8];
  const std::string missing = test_support::temp_folder() + "none.pcx";
  EXPECT_EQ(pcx_load(make_text(missing), out, kPcxCube, sizeof out), 1);
  EXPECT_EQ(pcx_size(make_text(missing)), 1);
}

TEST_F(PcxTest, DataThatEndsEarlyLeavesTheRestBlack) {
  // Each row of 4 x 4 pixels of 9 is one run (C4 09); only the first row's
  // code survives.
  std::string file = pcx(4, 4, std::vector<uint8_t>(16, 9), kGreys);
  file.resize(128 + 2);
  std::vector<uint8_t> out(16 + 768, 0xEE);
  EXPECT_EQ(decode(file, out.data(), kPcxPalette, uint32_t(out.size())), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[size_t(i)], i < 4 ? 9 : 0) << i;
}

TEST_F(PcxTest, LoadAndSizeThroughFiles) {
  const std::string dir = test_support::temp_folder();
  std::vector<uint8_t> px(5 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 17);
  test_support::write_file(dir + "p.pcx", pcx(5, 3, px, kGreys, 0xFF));
  ui_state.pcx_width = ui_state.pcx_height = 0;
  EXPECT_EQ(pcx_size(make_text(dir + "p.pcx")), 15);
  EXPECT_EQ(ui_state.pcx_width, 5);
  EXPECT_EQ(ui_state.pcx_height, 3);
  std::vector<uint8_t> out(15 + 768);
  EXPECT_EQ(pcx_load(make_text(dir + "p.pcx"), out.data(), kPcxPalette, uint32_t(out.size())), 15);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 15), px);
}

TEST_F(PcxTest, ScaleBlitIsNearestNeighbourAndClipsToTheCanvas) {
  const uint8_t picture[4] = {1, 2, 3, 4};
  pcx_scale_blit(picture, 2, 2, 10, 20, 13, 23);
  const int expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(read_pixel(10 + x, 20 + y), expected[y][x]);
  // Shrinking takes every other pixel; index 0 is copied too.
  const uint8_t stripes[8] = {0, 5, 0, 5, 6, 0, 6, 0};
  fill_rect(0, 0, 10, 10, 99);
  pcx_scale_blit(stripes, 4, 2, 0, 0, 1, 0);
  EXPECT_EQ(read_pixel(0, 0), 0);
  EXPECT_EQ(read_pixel(1, 0), 0);
  // A rectangle hanging over the edges draws its visible part only.
  pcx_scale_blit(picture, 2, 2, 630, 470, 649, 489);
  EXPECT_EQ(read_pixel(639, 479), 1);
}

TEST_F(PcxTest, ToRectLoadsInCubeModeAndScales) {
  const std::string dir = test_support::temp_folder();
  test_support::write_file(dir + "q.pcx", pcx(1, 1, {3}, picture_bytes::make_palette([](int) {
                                            return std::array<uint8_t, 3>{240, 112, 16};
                                          })));
  pcx_to_rect(make_text(dir + "q.pcx"), 5, 5, 9, 9);
  EXPECT_EQ(read_pixel(5, 5), 230);
  EXPECT_EQ(read_pixel(9, 9), 230);
  EXPECT_EQ(read_pixel(10, 9), 0);
}

// Real files written by another program, against that program's own PNG decoding.
TEST_F(PcxTest, FilesWrittenByOtherProgramsMatchTheirTwins) {
  REQUIRE_ASSETS();
  const std::string dir = test_support::assets_folder() + "pcx/";
  for (const char* name : {"hopper8", "flat64", "odd75x41"}) {
    RgbImage twin;
    ASSERT_TRUE(png_read(dir + name + ".png", twin)) << name;
    std::vector<uint8_t> out(size_t(twin.width) * twin.height + 768);
    const int32_t n = pcx_load(make_text(dir + name + ".pcx"), out.data(), kPcxPalette, uint32_t(out.size()));
    ASSERT_EQ(n, twin.width * twin.height) << name;
    ASSERT_EQ(ui_state.pcx_width, twin.width) << name;
    const uint8_t* palette = out.data() + n;
    int wrong = 0;
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) wrong += palette[3 * out[size_t(i)] + k] != twin.rgb[size_t(3 * i + k)];
    EXPECT_EQ(wrong, 0) << name;
  }
}

}  // namespace
