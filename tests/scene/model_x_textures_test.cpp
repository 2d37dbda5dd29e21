// The texture-name cache of model files (one texture per name across model
// elements, untextured faces when a texture is missing) and the alpha
// pictures: palettised and 32-bit textures with an alpha picture of their
// size, and the pictures and textures that leave a texture unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rm/rm.h"
#include "scene/model_x.h"
#include "scene/model_x_fixture.h"
#include "ui/picture_bytes.h"

using namespace model_x_test;

namespace {

// Palette entry i: (i, 255 - i, i / 2), as 0x00RRGGBB.
uint32_t colour_of(int i) { return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2); }

std::vector<uint32_t> palette() {
  std::vector<uint32_t> p;
  for (int i = 0; i < 256; ++i) p.push_back(colour_of(i));
  return p;
}

uint8_t texel_index(int x, int y) { return uint8_t((x + 3 * y) & 0xFF); }
uint8_t alpha_index(int x, int y) { return uint8_t((5 * x + y * 7 + 1) & 0xFF); }

// A picture of w x h whose pixel (x, y) is texel_index, palettised or as
// its palette colours.
std::string texture_file(int w, int h, int bits) {
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(bits == 8 ? texel_index(x, y) : colour_of(texel_index(x, y)));
  return bmp(w, h, bits, px, palette());
}

std::string alpha_file(int w, int h) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(alpha_index(x, y));
  return picture_bytes::pcx(w, h, px, picture_bytes::make_palette([](int i) {
                              return std::array<uint8_t, 3>{uint8_t(i), uint8_t(i), uint8_t(i)};
                            }));
}

class ModelTextures : public ModelXFixture {
 protected:
  // The faces of a slot's meshes, with their textures.
  std::vector<RmTexture*> face_textures(int s) {
    std::vector<RmTexture*> out;
    RmMesh* m = rm_mesh_create();
    rm_mesh_add_frame(m, slot(s));
    for (int f = 0; f < rm_mesh_face_count(m); ++f) {
      RmFace* face = rm_mesh_face(m, f);
      out.push_back(rm_face_texture(face));
      rm_release(face);
    }
    rm_release(m);
    return out;
  }
};

TEST_F(ModelTextures, AlphaPictures) {
  const struct {
    const char* name;
    int w, h, bits;     // the texture file
    int alpha_w, alpha_h;  // the alpha picture, 0 for none
    bool alpha;            // the texture gets the picture's indexes as alpha
  } cases[] = {
      {"pal64", 64, 64, 8, 64, 64, true},        // a new 32-bit texture of the palette colours
      {"pal64_half", 64, 64, 8, 64, 32, false},  // another size: unchanged
      {"pal64_bare", 64, 64, 8, 0, 0, false},    // no alpha picture
      {"pal48", 48, 48, 8, 48, 48, false},       // sides that are not powers of two
      {"rgb32", 64, 32, 32, 64, 32, true},       // the alpha goes into its own pixels
      {"rgb24", 64, 64, 24, 64, 64, false},      // a 24-bit texture is used unchanged
  };
  rm_set_search_path(rm_, base_ + "tex");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".bmp";
    put("tex/" + name, texture_file(c.w, c.h, c.bits));
    if (c.alpha_w) put("tex/" + std::string(c.name) + ".pcx", alpha_file(c.alpha_w, c.alpha_h));
    RmTexture* t = model_texture(rm_, name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(model_texture(rm_, name), t) << "the cache gives the same texture again";
    const RmImage& image = *rm_texture_image(t);
    ASSERT_EQ(image.width, c.w);
    ASSERT_EQ(image.height, c.h);
    if (c.alpha) {
      EXPECT_EQ(image.depth, 32);
      EXPECT_EQ(image.alpha_mask, 0xFF000000u);
      // A palettised texture is replaced by one made from its colours; a
      // 32-bit one keeps the texture loaded from the file.
      EXPECT_EQ(rm_texture_name(t).empty(), c.bits == 8);
    } else {
      EXPECT_NE(rm_texture_name(t), "");
      EXPECT_EQ(image.depth, c.bits == 8 ? 8 : 32);
      EXPECT_EQ(image.alpha_mask, 0u);
    }
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint32_t want = colour_of(texel_index(x, y)) | (c.alpha ? uint32_t(alpha_index(x, y)) << 24 : 0xFF000000u);
        if (image_pixel_argb(image, x, y) != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ModelTextures, AFourBitPictureGetsItsColoursAndTheAlpha) {
  // Two pixels a byte, the left one in the low nibble.
  const int w = 4, h = 2;
  uint8_t pixels[4] = {0x21, 0x43, 0x65, 0x87};
  RmPaletteEntry colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {uint8_t(16 * i), uint8_t(i), uint8_t(255 - i), 0};
  RmImage image;
  image.width = w;
  image.height = h;
  image.depth = 4;
  image.bytes_per_line = 2;
  image.pixels = pixels;
  image.palette_count = 16;
  image.palette = colours;
  RmTexture* t = rm_texture_create(image);
  ASSERT_NE(t, nullptr);
  put("tex/tiny.pcx", alpha_file(w, h));
  rm_set_search_path(rm_, base_ + "tex");
  RmTexture* made = texture_alpha_apply(rm_, t, "tiny.bmp", 4);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, t);
  const RmImage& out = *rm_texture_image(made);
  ASSERT_EQ(out.depth, 32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int index = 1 + y * 4 + x;
      const uint32_t want = uint32_t(alpha_index(x, y)) << 24 | uint32_t(16 * index) << 16 | uint32_t(index) << 8 |
                            uint32_t(255 - index);
      EXPECT_EQ(image_pixel_argb(out, x, y), want) << x << "," << y;
    }
  rm_release(made);
}

TEST_F(ModelTextures, ModelElementsSharingATextureNameShareOneTexture) {
  // Two folders, each with its own "skin.bmp": the name decides, so the
  // second model gets the texture the first one loaded.
  put("a/skin.bmp", bmp(2, 2, 24, {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000}));
  put("b/skin.bmp", bmp(2, 2, 24, {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00}));
  put("b/other.bmp", bmp(2, 2, 24, {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}));
  put("a/one.x", x_text(x_box_mesh("one", {0, 0, 0}, {1, 1, 1}, "skin.bmp")));
  put("b/two.x", x_text(x_box_mesh("two", {0, 0, 0}, {1, 1, 1}, "skin.bmp")));
  put("b/three.x", x_text(x_box_mesh("three", {0, 0, 0}, {1, 1, 1}, "other.bmp")));
  element(0, "a/one.x", 0);
  element(1, "b/two.x", 1);
  element(2, "b/three.x", 2);
  model_load_all(model_scene_, 3);
  const std::vector<RmTexture*> one = face_textures(0), two = face_textures(1), three = face_textures(2);
  ASSERT_EQ(one.size(), 12u);
  ASSERT_EQ(two.size(), 12u);
  ASSERT_NE(one[0], nullptr);
  for (RmTexture* t : one) EXPECT_EQ(t, one[0]);
  for (RmTexture* t : two) EXPECT_EQ(t, one[0]);
  EXPECT_EQ(image_pixel_argb(*rm_texture_image(one[0]), 0, 0), 0xFFFF0000u);
  ASSERT_FALSE(three.empty());
  EXPECT_NE(three[0], one[0]);
  EXPECT_EQ(model_texture_count(), 2);
}

TEST_F(ModelTextures, AMissingTextureLeavesTheFacesUntextured) {
  put("m/lost.x", x_text(x_box_mesh("lost", {0, 0, 0}, {1, 1, 1}, "nowhere.bmp")));
  element(0, "m/lost.x", 0);
  model_load_all(model_scene_, 1);
  const std::vector<RmTexture*> faces = face_textures(0);
  ASSERT_EQ(faces.size(), 12u);
  for (RmTexture* t : faces) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(model_texture_count(), 0);
}

}  // namespace
