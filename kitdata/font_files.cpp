// Writes the engine's two bitmap fonts into data/: "font.fnt", the
// proportional UI font (DejaVu Sans), and "font8.fnt", the fixed 8 x 12 font
// of the text editor (DejaVu Sans Mono). Characters 128-255 follow code page
// 437, so the degree sign the editors write is byte 0xF8.
// Depends on FreeType through glyphs.h.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kitdata/glyphs.h"
#include "kitdata/kitdata.h"

namespace {

using kitdata::Bytes;
using kitdata::Glyph;
using kitdata::GlyphFace;

constexpr int kHeaderSize = 2867;
constexpr int kBitmapLimit = 6000;

struct FontBuild {
  int width_mode = 0;
  int line_spacing = 0;
  int spacing = 0;
  int blank_width = 0;
  int height = 0;
  int widths[256] = {};
  std::vector<std::vector<uint8_t>> cells = std::vector<std::vector<uint8_t>>(256);  // width x height, 0/1
};

void put_at(Bytes& b, size_t offset, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes font_file(const FontBuild& f) {
  // Glyphs side by side in one bitmap, each at its own bit offset.
  int offsets[256] = {};
  int bits = 0;
  for (int c = 0; c < 256; ++c) {
    offsets[c] = bits;
    bits += f.widths[c];
  }
  const int bytes_per_row = (bits + 7) / 8;
  if (bytes_per_row * f.height > kBitmapLimit || bits > 0xFFFF) {
    std::fprintf(stderr, "kitdata: a font bitmap does not fit its 6000 bytes\n");
    std::exit(1);
  }
  Bytes b(size_t(kHeaderSize) + size_t(bytes_per_row) * size_t(f.height), 0);
  b[37] = uint8_t(f.width_mode);
  b[38] = uint8_t(f.line_spacing);
  for (int c = 0; c < 256; ++c) {
    b[39 + size_t(c)] = uint8_t(f.widths[c]);
    put_at(b, 295 + 2 * size_t(c), uint32_t(offsets[c]), 2);
    // The pair tables give the same widths: no extra space before a glyph.
    put_at(b, 819 + 4 * size_t(c), 0, 4);
    put_at(b, 1843 + 4 * size_t(c), uint32_t(f.widths[c]), 4);
  }
  put_at(b, 809, uint32_t(f.height), 2);
  put_at(b, 811, uint32_t(bytes_per_row), 2);
  put_at(b, 815, uint32_t(f.spacing), 2);
  put_at(b, 817, uint32_t(f.blank_width), 2);
  for (int c = 0; c < 256; ++c)
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.widths[c]; ++x)
        if (f.cells[c][size_t(y) * f.widths[c] + x]) {
          const int bit = offsets[c] + x;
          b[size_t(kHeaderSize) + size_t(y) * bytes_per_row + size_t(bit >> 3)] |= uint8_t(0x80 >> (bit & 7));
        }
  return b;
}

// The UI font: glyphs cut to their ink, since the engine adds two pixels
// between characters; rows from the ascender to the descender.
FontBuild ui_font() {
  GlyphFace face(kitdata::dejavu_path("DejaVuSans.ttf"), 12);
  FontBuild f;
  f.width_mode = 0;
  f.line_spacing = 1;
  f.spacing = 2;
  const int baseline = face.ascender() - 1;  // the topmost row of accents is rarely inked
  f.height = baseline + face.descender();
  for (int c = 0; c < 256; ++c) {
    const uint32_t cp = kitdata::cp437_codepoint(uint8_t(c));
    if (cp == 0 || c == ' ' || !face.has(cp)) continue;
    const Glyph g = face.render(cp, true);
    int lo = g.width, hi = -1;
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.on(x, y)) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    if (hi < lo) continue;
    const int w = hi - lo + 1;
    f.widths[c] = w;
    f.cells[c].assign(size_t(w) * f.height, 0);
    for (int y = 0; y < g.rows; ++y) {
      const int row = baseline - g.top + y;
      if (row < 0 || row >= f.height) continue;
      for (int x = lo; x <= hi; ++x)
        if (g.on(x, y)) f.cells[c][size_t(row) * w + (x - lo)] = 1;
    }
  }
  const Glyph blank = face.render(' ', true);
  f.blank_width = std::max(2, blank.advance - 1);
  return f;
}

// Lines of the code page 437 box-drawing characters 0xB3-0xDA: up, down,
// left, right, each 0 none, 1 single, 2 double.
constexpr uint8_t kBoxLines[40][4] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

// Box-drawing, shade and block characters fill the whole 8 x 12 cell so
// that they join their neighbours.
bool cell_graphic(int c, std::vector<uint8_t>& cell) {
  auto set = [&](int x, int y) {
    if (x >= 0 && x < 8 && y >= 0 && y < 12) cell[size_t(y) * 8 + x] = 1;
  };
  if (c >= 0xB0 && c <= 0xB2) {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool light = (x % 2 == 0) && ((y + x / 2) % 2 == 0);
        const bool medium = (x + y) % 2 == 0;
        if (c == 0xB0 ? light : c == 0xB1 ? medium : !light) set(x, y);
      }
    return true;
  }
  if (c >= 0xB3 && c <= 0xDA) {
    const uint8_t* l = kBoxLines[c - 0xB3];
    const int cx = 3, cy = 5;
    // Double lines run one pixel either side of the single line's place;
    // they reach across the junction so corners close.
    for (int k = 0; k < 2; ++k) {
      const bool vertical = k == 0;
      const int a = l[vertical ? 0 : 2], b = l[vertical ? 1 : 3];
      if (!a && !b) continue;
      const int lo = vertical ? (a ? 0 : (b == 2 ? cy - 1 : cy)) : (a ? 0 : (b == 2 ? cx - 1 : cx));
      const int hi = vertical ? (b ? 11 : (a == 2 ? cy + 1 : cy)) : (b ? 7 : (a == 2 ? cx + 1 : cx));
      const bool twin = a == 2 || b == 2;
      for (int t = lo; t <= hi; ++t) {
        if (twin) {
          vertical ? (set(cx - 1, t), set(cx + 1, t)) : (set(t, cy - 1), set(t, cy + 1));
        } else {
          vertical ? set(cx, t) : set(t, cy);
        }
      }
    }
    return true;
  }
  if (c >= 0xDB && c <= 0xDF) {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x)
        if (c == 0xDB || (c == 0xDC && y >= 6) || (c == 0xDD && x < 4) || (c == 0xDE && x >= 4) || (c == 0xDF && y < 6))
          set(x, y);
    return true;
  }
  if (c == 0xFE) {
    for (int y = 3; y <= 8; ++y)
      for (int x = 1; x <= 6; ++x) set(x, y);
    return true;
  }
  return false;
}

// The fixed font: every character in an 8 x 12 cell, the baseline on row 9.
FontBuild fixed_font() {
  GlyphFace face(kitdata::dejavu_path("DejaVuSansMono.ttf"), 11);
  FontBuild f;
  f.width_mode = 255;
  f.line_spacing = 2;
  f.spacing = 0;
  f.height = 12;
  f.blank_width = 8;
  const int baseline = 9;
  for (int c = 0; c < 256; ++c) {
    f.widths[c] = 8;
    f.cells[c].assign(size_t(8) * f.height, 0);
    if (cell_graphic(c, f.cells[c])) continue;
    const uint32_t cp = kitdata::cp437_codepoint(uint8_t(c));
    if (cp == 0 || c == ' ' || !face.has(cp)) continue;
    const Glyph g = face.render(cp, true);
    // Centred in the cell on the glyph's own advance.
    const int pen = (8 - g.advance + 1) / 2;
    for (int y = 0; y < g.rows; ++y) {
      const int row = baseline - g.top + y;
      if (row < 0 || row >= f.height) continue;
      for (int x = 0; x < g.width; ++x) {
        const int col = pen + g.left + x;
        if (col >= 0 && col < 8 && g.on(x, y)) f.cells[c][size_t(row) * 8 + col] = 1;
      }
    }
  }
  return f;
}

}  // namespace

KITDATA_WRITER(font_files) {
  kitdata::write_file("data/font.fnt", font_file(ui_font()));
  kitdata::write_file("data/font8.fnt", font_file(fixed_font()));
}
