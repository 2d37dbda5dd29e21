// BACKGROUND elements: the "d3g." entry from a picture (its size and the
// colour index of its top-left pixel) or from a .g3d file, the kit's
// default picture, and the pixel the rectangle is filled with.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/files.h"
#include "core/resource_table.h"
#include "model_fixture.h"
#include "scene/ground.h"
#include "ui/ui.h"

namespace {

// An 8-bit PCX of w x h whose pixels are `index` but for the top-left one,
// with a palette where entry k is (k, 255 - k, k / 2).
std::string pcx(int w, int h, uint8_t top_left, uint8_t index) {
  std::string s(128, '\0');
  s[0] = 10, s[1] = 5, s[2] = 1, s[3] = 8;
  auto put16 = [&](int at, int v) { s[size_t(at)] = char(v & 0xFF), s[size_t(at) + 1] = char(v >> 8); };
  put16(8, w - 1);
  put16(10, h - 1);
  s[65] = 1;
  put16(66, (w + 1) & ~1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < ((w + 1) & ~1); ++x) {
      s += char(0xC1);
      s += char(y == 0 && x == 0 ? top_left : index);
    }
  s += char(12);
  for (int k = 0; k < 256; ++k) s += char(k), s += char(255 - k), s += char(k / 2);
  return s;
}

class Backgrounds : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    put("bckgrnds/default_.pcx", test_support::read_file(test_support::kit_folder() + "bckgrnds/default_.pcx"));
  }
  const BackgroundEntry& entry(int slot) { return reinterpret_cast<const BackgroundEntry&>(resource_entry(slot)); }
};

TEST_F(Backgrounds, PictureGivesItsSizeAndTopLeftColourInTheCube) {
  // Palette entry 0 is (0, 255, 0): pure green in the fixed cube.
  put("bckgrnds/green.pcx", pcx(6, 3, 0, 200));
  load_background(path("bckgrnds/green.pcx"), 2);
  const BackgroundEntry& e = entry(2);
  EXPECT_EQ(std::memcmp(e.tag, "d3g.", 4), 0);
  EXPECT_EQ(e.width, 6);
  EXPECT_EQ(e.height, 3);
  EXPECT_EQ(e.colour_index, uint32_t(nearest_cube_colour(0, 255, 0)));
  EXPECT_EQ(background_pixel(2), global_pixel_table()[e.colour_index]);
}

TEST_F(Backgrounds, TopLeftColourZeroFillsWithTheCubesColourZero) {
  // Palette entry 128 is (128, 127, 64); a black top-left pixel is the cube's 0.
  std::string p = pcx(4, 4, 0, 128);
  const size_t palette = p.size() - 768;
  p[palette] = p[palette + 1] = p[palette + 2] = 0;
  put("bckgrnds/dark.pcx", p);
  load_background(path("bckgrnds/dark.pcx"), 0);
  EXPECT_EQ(entry(0).colour_index, 0u);
  EXPECT_EQ(background_pixel(0), global_pixel_table()[0]);
}

TEST_F(Backgrounds, G3dFileIsReadAsItsFirst64Bytes) {
  std::string g3d(80, '\0');
  std::memcpy(g3d.data(), "xxxx", 4);  // a damaged tag is still a background
  const int32_t words[3] = {320, 200, 0x1234};
  std::memcpy(g3d.data() + 4, words, sizeof words);
  g3d[40] = 'k';
  g3d[70] = 'z';  // beyond the entry
  put("bckgrnds/sky.G3D", g3d);
  load_background(path("bckgrnds/sky.G3D"), 1);
  const BackgroundEntry& e = entry(1);
  EXPECT_EQ(std::memcmp(e.tag, "d3g.", 4), 0);
  EXPECT_EQ(e.width, 320);
  EXPECT_EQ(e.height, 200);
  EXPECT_EQ(e.colour_index & 0xFF, 0x34u);
  EXPECT_EQ(reinterpret_cast<const char*>(&e)[40], 'k');
  EXPECT_EQ(background_pixel(1), global_pixel_table()[0x34]);
}

TEST_F(Backgrounds, MissingFileUsesTheKitsDefaultPicture) {
  load_background(path("bckgrnds/none.pcx"), 5);
  load_background(path("bckgrnds/default_.pcx"), 6);
  EXPECT_EQ(std::memcmp(&entry(5), &entry(6), 64), 0);
  EXPECT_EQ(entry(5).width, 64);
  EXPECT_NE(entry(5).colour_index, 0u);
  // Another kind of entry gives no fill colour.
  std::memcpy(resource_entry(7).tag, "d3m.", 4);
  EXPECT_EQ(background_pixel(7), 0);
}

}  // namespace
