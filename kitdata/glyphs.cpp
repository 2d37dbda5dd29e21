// FreeType rendering for the kit's fonts and pictures, and the code page 437
// table that places the 8-bit characters (the degree sign at 0xF8).
// Depends on FreeType.
#include "kitdata/glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef GLIMMER_FONT_DIR
// Used only when the build has not defined the macro. It carries no trailing slash because
// dejavu_path adds one.
#define GLIMMER_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace kitdata {

std::string dejavu_path(const char* file_name) { return std::string(GLIMMER_FONT_DIR) + "/" + file_name; }

// Both handles stay in locals until all three FreeType calls succeed. Any failure ends the
// program, so the other methods use face_ without testing it.
GlyphFace::GlyphFace(const std::string& file_name, int pixel_size) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  // The order matters: || stops at the first failure, so no face is opened on a library that did
  // not start. A width of 0 tells FreeType to use the height for both.
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, file_name.c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size)) != 0) {
    std::fprintf(stderr, "kitdata: cannot open the font %s (install fonts-dejavu-core)\n", file_name.c_str());
    std::exit(1);
  }
  library_ = lib;
  face_ = face;
  // Size metrics are in 1/64 pixel, hence the shift by 6.
  ascender_ = int(face->size->metrics.ascender >> 6);
  // FreeType's descender is negative below the baseline, so it is negated, then rounded up to keep
  // the lowest partial row: -300 gives 363 >> 6 = 5.
  descender_ = int((-face->size->metrics.descender + 63) >> 6);
}

GlyphFace::~GlyphFace() {
  // The face goes first, because closing the library also destroys its faces and would leave this
  // handle dangling.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Index 0 is the font's missing-glyph entry. render does not check for it, so a caller that must
// avoid the substitute shape asks here first.
bool GlyphFace::has(uint32_t codepoint) const { return FT_Get_Char_Index(static_cast<FT_Face>(face_), codepoint) != 0; }

Glyph GlyphFace::render(uint32_t codepoint, bool mono) const {
  FT_Face face = static_cast<FT_Face>(face_);
  Glyph g;
  const FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  // A failed load returns the empty Glyph, with zero size and zero advance, so draw and measure
  // pass over that character.
  if (FT_Load_Char(face, codepoint, flags) != 0) return g;
  // The slot belongs to the face and the next load overwrites it, so the pixels are copied into g.
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.width = int(bm.width);
  g.rows = int(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  // Rounds 1/64 pixels to the nearest whole pixel: 500 becomes 532 >> 6 = 8.
  g.advance = int((slot->advance.x + 32) >> 6);
  g.coverage.assign(size_t(g.width) * g.rows, 0);
  for (int y = 0; y < g.rows; ++y) {
    // Pitch is the byte step between rows; it can exceed the width through padding or be negative,
    // so width cannot replace it.
    const uint8_t* row = bm.buffer + long(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      uint8_t v;
      // Mono bitmaps pack eight pixels per byte, leftmost in the highest bit: x = 10 tests mask
      // 0x20 of byte 1.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else
        v = row[x];
      g.coverage[size_t(y) * g.width + x] = v;
    }
  }
  return g;
}

int GlyphFace::draw(Image& image, int x, int y, const std::u32string& text, Rgb colour) const {
  for (char32_t c : text) {
    const Glyph g = render(uint32_t(c), false);
    for (int gy = 0; gy < g.rows; ++gy)
      for (int gx = 0; gx < g.width; ++gx)
        image.blend(x + g.left + gx, y - g.top + gy, colour, g.coverage[size_t(gy) * g.width + gx] / 255.0);
    // No kerning is applied, so the returned x equals the starting x plus measure(text).
    x += g.advance;
  }
  return x;
}

int GlyphFace::measure(const std::u32string& text) const {
  int w = 0;
  for (char32_t c : text) w += render(uint32_t(c), false).advance;
  return w;
}

uint32_t cp437_codepoint(uint8_t byte) {
  static const uint16_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  // Bytes 32 to 126 equal their code points; from 128 the table is indexed by byte - 128, so 0xF8
  // (248) reads entry 120, 0x00B0.
  if (byte < 32 || byte == 127) return 0;
  if (byte < 128) return byte;
  return high[byte - 128];
}

}  // namespace kitdata
