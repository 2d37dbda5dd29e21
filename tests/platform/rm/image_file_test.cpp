// Picture readers and textures read from files: real BMP and PPM files
// against their PNG twins, hand-made files for the header variants, and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/png_io.h"
#include "platform/rm/image_file.h"
#include "platform/rm/rm.h"
#include "support/test_support.h"

namespace {

void put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A BMP with a 40-byte header; `pixels` are the stored rows as given.
std::string make_bmp(int width, int height, int bpp, uint32_t compression, const std::string& extra,
                     const std::string& pixels) {
  std::string s = "BM";
  put32(s, uint32_t(14 + 40 + extra.size() + pixels.size()));
  put32(s, 0);
  put32(s, uint32_t(14 + 40 + extra.size()));
  put32(s, 40);
  put32(s, uint32_t(width));
  put32(s, uint32_t(height));
  put16(s, 1);
  put16(s, uint32_t(bpp));
  put32(s, compression);
  put32(s, uint32_t(pixels.size()));
  put32(s, 2835);
  put32(s, 2835);
  put32(s, 0);
  put32(s, 0);
  return s + extra + pixels;
}

bool decode(const std::string& bytes, ImageFile& out) {
  return image_file_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// Largest channel difference between a decoded pixel and the twin's pixel.
int twin_difference(uint32_t argb, const RgbImage& png, int x, int y) {
  const uint8_t* p = &png.rgb[(size_t(y) * png.width + x) * 3];
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int((argb >> (16 - 8 * c)) & 0xFF) - int(p[c])));
  return worst;
}

struct AssetCase {
  const char* bmp;
  const char* twin;
  int depth;
  int palette_count;
};

TEST(ImageFile, BmpFilesMatchTheirPngTwins) {
  REQUIRE_ASSETS();
  const AssetCase cases[] = {
      {"bmp/pal4.bmp", "bmp/pal4.png", 8, 12},
      {"bmp/pal8.bmp", "bmp/pal8.png", 8, 252},
      {"bmp/rgb24.bmp", "bmp/rgb24.png", 32, 0},
      {"bmp/rgb32.bmp", "bmp/rgb24.png", 32, 0},
  };
  const std::string assets = test_support::assets_folder();
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.bmp);
    ImageFile file;
    ASSERT_TRUE(image_file_read(assets + c.bmp, file));
    RgbImage twin;
    ASSERT_TRUE(png_read(assets + c.twin, twin));
    const RmImage& im = file.image;
    ASSERT_EQ(im.width, 127);
    ASSERT_EQ(im.height, 64);
    ASSERT_EQ(im.width, twin.width);
    ASSERT_EQ(im.height, twin.height);
    EXPECT_EQ(im.depth, c.depth);
    EXPECT_EQ(im.bytes_per_line, im.width * im.depth / 8);
    if (c.depth == 32) {
      EXPECT_TRUE(im.rgb);
      EXPECT_EQ(im.red_mask, 0xFF0000u);
      EXPECT_EQ(im.green_mask, 0xFF00u);
      EXPECT_EQ(im.blue_mask, 0xFFu);
    } else {
      EXPECT_FALSE(im.rgb);
      EXPECT_EQ(im.palette_count, c.palette_count);
    }
    // The suite's rendering of pal8 rounds a few palette entries one step
    // differently from the file's palette (0x2A for a stored 0x2B).
    int worst = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        EXPECT_EQ(image_pixel_argb(im, x, y) >> 24, 0xFFu);
        worst = std::max(worst, twin_difference(image_pixel_argb(im, x, y), twin, x, y));
      }
    EXPECT_LE(worst, 1);
  }
}

TEST(ImageFile, PpmSamplesAreTheFileBytesAfterItsHeader) {
  REQUIRE_ASSETS();
  const std::string path = test_support::assets_folder() + "ppm/hopper.ppm";
  const std::string bytes = test_support::read_file(path);
  ImageFile file;
  ASSERT_TRUE(image_file_read(path, file));
  ASSERT_EQ(file.image.width, 128);
  ASSERT_EQ(file.image.height, 128);
  ASSERT_EQ(file.image.depth, 32);
  // The header (with its comment line) is whatever precedes the samples.
  const size_t samples = bytes.size() - 128 * 128 * 3;
  int wrong = 0;
  for (int i = 0; i < 128 * 128; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + samples + size_t(i) * 3);
    const uint32_t want = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (image_pixel_argb(file.image, i % 128, i / 128) != want) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ImageFile, HeaderVariants) {
  // 3 × 2 pixels, 24 bits, stored top-down (negative height); rows padded to 12 bytes.
  std::string rows;
  const uint32_t colours[2][3] = {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x010203}};
  for (auto& row : colours) {
    for (uint32_t c : row) rows += std::string{char(c & 0xFF), char((c >> 8) & 0xFF), char(c >> 16)};
    rows += std::string(3, '\0');
  }
  ImageFile file;
  ASSERT_TRUE(decode(make_bmp(3, -2, 24, 0, "", rows), file));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(image_pixel_argb(file.image, x, y), 0xFF000000u | colours[y][x]);

  // 16 bits with 5-6-5 bit-field masks, bottom-up: the stored row 0 is the picture's last row.
  std::string masks;
  put32(masks, 0xF800);
  put32(masks, 0x07E0);
  put32(masks, 0x001F);
  std::string px;
  put16(px, 0x001F);  // blue, bottom row
  put16(px, 0);
  put16(px, 0xF800);  // red, top row
  put16(px, 0);
  ASSERT_TRUE(decode(make_bmp(1, 2, 16, 3, masks, px), file));
  EXPECT_EQ(image_pixel_argb(file.image, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(image_pixel_argb(file.image, 0, 1), 0xFF0000FFu);

  // A mask with a gap counts by its lowest run of bits, and a channel never
  // spills into its neighbours: blue 0x00F000FF reads the low byte only.
  std::string gap_masks;
  put32(gap_masks, 0xFF000000u);
  put32(gap_masks, 0x0000FF00u);
  put32(gap_masks, 0x00F000FFu);
  std::string gap_px;
  put32(gap_px, 0x12505678u);
  ASSERT_TRUE(decode(make_bmp(1, 1, 32, 3, gap_masks, gap_px), file));
  EXPECT_EQ(image_pixel_argb(file.image, 0, 0), 0xFF125678u);
  EXPECT_EQ(file.pixels[3], 0);

  // 1 bit with a two-entry palette: bits are taken from the high end.
  std::string palette;
  put32(palette, 0x000000);
  put32(palette, 0xFFFFFF);
  ASSERT_TRUE(decode(make_bmp(9, 1, 1, 0, palette, std::string{char(0xA0), char(0x80), 0, 0}), file));
  EXPECT_EQ(file.image.depth, 8);
  const uint8_t want[9] = {1, 0, 1, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(file.image.pixels, want, 9), 0);

  // PPM with 16-bit samples and comments between the header fields.
  ASSERT_TRUE(decode(std::string("P6 # a comment\n1 #w\n1\n65535\n") + std::string{char(0xFF), char(0xFF), 0, 0,
                                                                                    char(0x80), 0},
                     file));
  EXPECT_EQ(image_pixel_argb(file.image, 0, 0), 0xFFFF0080u);

  // Samples above the maximum value are full, never spilling into the next
  // channel or the alpha byte: 14 and 9 of 7 are 255, 7 is 255, 3 is 109.
  ASSERT_TRUE(decode(std::string("P6 2 1 7\n") + std::string{14, 3, 9, 7, 0, 3}, file));
  EXPECT_EQ(image_pixel_argb(file.image, 0, 0), 0xFFFF6DFFu);
  EXPECT_EQ(image_pixel_argb(file.image, 1, 0), 0xFFFF006Du);
  EXPECT_EQ(file.pixels[3], 0);
  EXPECT_EQ(file.pixels[7], 0);
  // 16-bit samples likewise: 0x0300 of 0x0200.
  ASSERT_TRUE(decode(std::string("P6 1 1 512\n") + std::string{3, 0, 1, 0, 0, 0}, file));
  EXPECT_EQ(image_pixel_argb(file.image, 0, 0), 0xFFFF8000u);
}

TEST(ImageFile, DamagedFilesAreRefusedWithoutReadingPastThem) {
  std::string rows(16, '\x7F');  // two rows of 6 bytes, each padded to 8
  const std::string good = make_bmp(2, 2, 24, 0, "", rows);
  ImageFile file;
  ASSERT_TRUE(decode(good, file));
  // Every truncation of a good file is either refused or read within bounds.
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(decode(good.substr(0, n), file));
    EXPECT_EQ(file.image.pixels, nullptr);
  }
  const std::string bad[] = {
      make_bmp(0, 2, 24, 0, "", rows),               // no width
      make_bmp(100000, 1, 24, 0, "", rows),          // absurd width
      make_bmp(2, 2, 7, 0, "", rows),                // no such depth
      make_bmp(2, 2, 8, 1, "", rows),                // run-length coded
      make_bmp(2, -2147483647 - 1, 24, 0, "", rows), // height that cannot be negated
      "P6\n2 2\n255\n\x01\x02",                      // PPM shorter than its samples
      "P6\n2 2\n0\n",                                // PPM with no sample range
      "GIF89a",
  };
  for (const std::string& b : bad) EXPECT_FALSE(decode(b, file));
}

TEST(ImageFile, ARowIsItsPixelsOneByOne) {
  // Every kind of description, over bytes of every value: the row routine
  // gives what the pixel routine gives, inside the image and outside it.
  std::vector<uint8_t> bytes(4 * 7 * 5 + 8);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  std::vector<RmPaletteEntry> palette(5);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = {uint8_t(40 * i), uint8_t(255 - 30 * i), uint8_t(7 * i), 0};
  struct Case {
    const char* name;
    int depth;
    bool rgb;
    uint32_t red, green, blue, alpha;
    bool with_palette;
  };
  const Case cases[] = {
      {"4 bits, five colours", 4, false, 0, 0, 0, 0, true},
      {"8 bits, five colours", 8, false, 0, 0, 0, 0, true},
      {"8 bits, no palette", 8, false, 0, 0, 0, 0, false},
      {"16 bits 5-6-5", 16, true, 0xF800, 0x7E0, 0x1F, 0, false},
      {"16 bits 1-5-5-5", 16, true, 0x7C00, 0x3E0, 0x1F, 0x8000, false},
      {"24 bits", 24, true, 0xFF0000, 0xFF00, 0xFF, 0, false},
      {"32 bits", 32, true, 0xFF0000, 0xFF00, 0xFF, 0, false},
      {"32 bits with alpha", 32, true, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false},
      {"32 bits, blue high", 32, true, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, false},
      {"12 bits", 12, true, 0xF00, 0xF0, 0xF, 0, false},
      {"2 bits", 2, false, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RmImage im;
    im.width = 7;
    im.height = 5;
    im.depth = c.depth;
    im.rgb = c.rgb;
    im.bytes_per_line = 4 * 7 + 1;
    im.pixels = bytes.data();
    im.red_mask = c.red, im.green_mask = c.green, im.blue_mask = c.blue, im.alpha_mask = c.alpha;
    if (c.with_palette) {
      im.palette = palette.data();
      im.palette_count = int(palette.size());
    }
    for (int y = -1; y <= im.height; ++y) {
      uint32_t row[7];
      image_row_argb(im, y, row);
      for (int x = 0; x < im.width; ++x) EXPECT_EQ(row[x], image_pixel_argb(im, x, y)) << "x " << x << " y " << y;
    }
  }
}

TEST(TextureFile, LoadedTextureGivesItsPictureBack) {
  REQUIRE_ASSETS();
  RmContext* rm = rm_create();
  // Stored names use '\' and any letter case; the search path finds the folder.
  rm_set_search_path(rm, test_support::assets_folder() + "bmp");
  RmTexture* rgb = rm_texture_load(rm, "RGB24.BMP");
  RmTexture* pal = rm_texture_load(rm, "..\\bmp\\pal8.bmp");
  RmTexture* missing = rm_texture_load(rm, "none.bmp");
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(missing, nullptr);
  const RmImage* im = rm_texture_image(rgb);
  EXPECT_EQ(im->depth, 32);  // a 24-bit file gives a 32-bit picture
  EXPECT_TRUE(im->rgb);
  EXPECT_EQ(im->bytes_per_line, 4 * 127);
  const RmImage* ip = rm_texture_image(pal);
  EXPECT_EQ(ip->depth, 8);
  EXPECT_FALSE(ip->rgb);
  ASSERT_NE(ip->palette, nullptr);
  EXPECT_EQ(ip->palette_count, 252);
  EXPECT_EQ(rm_texture_name(rgb), "RGB24.BMP");
  const int before = rm_live_objects();
  rm_release(rgb);
  EXPECT_EQ(rgb, nullptr);
  rm_release(pal);
  rm_release(rm);
  EXPECT_EQ(rm_live_objects(), before - 3);
}

}  // namespace
