// BMP pictures read for the canvas: real files of 4, 8, 24 and 32 bits
// against their PNG twins, the kit's error picture, and the 1 x 1 picture
// for what cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/display/png_io.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "ui/ui.h"

namespace {

// The suite's reference renderings round some palette colours one step
// differently from the files' own palettes (42 for 43): a pixel matches when
// its index is the nearest colour of the twin's pixel or of a neighbour one
// step away in any channel.
bool matches(uint8_t index, const uint8_t* rgb) {
  for (int dr = -1; dr <= 1; ++dr)
    for (int dg = -1; dg <= 1; ++dg)
      for (int db = -1; db <= 1; ++db)
        if (index == nearest_cube_colour(std::clamp(rgb[0] + dr, 0, 255), std::clamp(rgb[1] + dg, 0, 255),
                                         std::clamp(rgb[2] + db, 0, 255)))
          return true;
  return false;
}

TEST(BmpPicture, FilesWrittenByOtherProgramsBecomeNearestUiColours) {
  REQUIRE_ASSETS();
  const std::string dir = test_support::assets_folder() + "bmp/";
  struct Case {
    const char* file;
    const char* twin;
  };
  const Case cases[] = {{"pal4.bmp", "pal4.png"}, {"pal8.bmp", "pal8.png"}, {"rgb24.bmp", "rgb24.png"},
                        {"rgb32.bmp", "rgb24.png"}};
  for (const Case& c : cases) {
    RgbImage twin;
    ASSERT_TRUE(png_read(dir + c.twin, twin)) << c.twin;
    std::vector<uint8_t> out(size_t(twin.width) * twin.height + 16, 0xEE);
    int32_t w = 0, h = 0;
    const int32_t n = bmp_picture_load(make_text(dir + c.file), out.data(), uint32_t(out.size()), w, h);
    ASSERT_EQ(w, twin.width) << c.file;
    ASSERT_EQ(h, twin.height) << c.file;
    ASSERT_EQ(n, w * h) << c.file;
    int wrong = 0;
    for (int i = 0; i < n; ++i) wrong += !matches(out[size_t(i)], &twin.rgb[size_t(3 * i)]);
    EXPECT_EQ(wrong, 0) << c.file;
    EXPECT_EQ(out[size_t(n)], 0xEE) << c.file << ": rows without gaps, nothing after them";
  }
}

TEST(BmpPicture, UnreadableOrTooLargeGivesOnePixelAndWritesNothing) {
  const std::string dir = test_support::temp_folder();
  test_support::write_file(dir + "bad.bmp", "BM this is not a picture");
  uint8_t out[64];
  for (const std::string& f : {dir + "bad.bmp", dir + "none.bmp"}) {
    std::fill(out, out + sizeof out, 0xEE);
    int32_t w = 0, h = 0;
    EXPECT_EQ(bmp_picture_load(make_text(f), out, sizeof out, w, h), 1) << f;
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(out[0], 0xEE) << f;
  }
  int32_t w = 0, h = 0;
  const std::string kit_error = test_support::kit_folder() + "data/error.bmp";
  EXPECT_EQ(bmp_picture_load(make_text(kit_error), out, sizeof out, w, h), 1) << "64 x 64 does not fit 64 bytes";
  std::vector<uint8_t> room(64 * 64);
  EXPECT_EQ(bmp_picture_load(make_text(kit_error), room.data(), uint32_t(room.size()), w, h), 64 * 64);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(room[0], nearest_cube_colour(240, 16, 240)) << "the checkerboard's first square";
}

}  // namespace
