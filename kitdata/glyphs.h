// Glyphs of the kit's fonts and pictures, rendered with FreeType from the
// DejaVu fonts installed on the build machine (fonts-dejavu-core).
// Depends on FreeType (kitdata only; the engine does not link it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kitdata/pictures.h"

namespace kitdata {

struct Glyph {
  int width = 0, rows = 0;  // bitmap size
  int left = 0, top = 0;    // bitmap origin from the pen position (top: rows above the baseline)
  int advance = 0;          // pixels, rounded
  std::vector<uint8_t> coverage;  // width x rows, 0..255 (0 or 255 when rendered mono)
  bool on(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < rows && coverage[size_t(y) * width + x] >= 128; }
};

// One face at one pixel size; stops the program when the font is missing.
class GlyphFace {
 public:
  GlyphFace(const std::string& file_name, int pixel_size);
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;
  Glyph render(uint32_t codepoint, bool mono) const;
  bool has(uint32_t codepoint) const;
  int ascender() const { return ascender_; }    // pixels above the baseline
  int descender() const { return descender_; }  // pixels below it
  // Draws UTF-32 text anti-aliased with its baseline at y; returns the pen x after it.
  int draw(Image& image, int x, int y, const std::u32string& text, Rgb colour) const;
  int measure(const std::u32string& text) const;

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
  int ascender_ = 0, descender_ = 0;
};

// The folder of the DejaVu fonts.
std::string dejavu_path(const char* file_name);

// The code page 437 character of each byte value as a Unicode code point
// (0 for the control bytes 0-31 and 127).
uint32_t cp437_codepoint(uint8_t byte);

}  // namespace kitdata
