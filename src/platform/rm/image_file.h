// Pictures as the scene library sees them: a described pixel buffer (size,
// depth, bytes per line, colour masks or a palette), and the readers of BMP
// and binary PPM files that textures are loaded from. Standard library only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RmPaletteEntry {
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t flags = 0;
};

// A picture described to the scene library. Rows run top to bottom, each
// `bytes_per_line` bytes long.
//  - depth 32, rgb: one little-endian 32-bit word per pixel, channels picked
//    out by the masks (the readers give 0x00RRGGBB: red 0xFF0000, green 0xFF00,
//    blue 0xFF, alpha mask 0 because the files carry no alpha);
//  - depth 16 or 24, rgb: 2 or 3 bytes per pixel, little-endian, by the masks;
//  - depth 8, not rgb: one palette index per byte;
//  - depth 4, not rgb: two pixels per byte, the left one in the low nibble.
// The readers never give depth 4: 1- and 4-bit files are widened to depth 8
// so that rows need no sub-byte addressing. `palette` holds `palette_count`
// entries (the readers allocate 256); an index at or beyond the count reads as
// black.
struct RmImage {
  int width = 0;
  int height = 0;
  int aspect_x = 1, aspect_y = 1;
  int depth = 0;
  bool rgb = false;
  int bytes_per_line = 0;
  uint8_t* pixels = nullptr;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
  int palette_count = 0;
  RmPaletteEntry* palette = nullptr;
};

// A picture read from a file, owning its pixels and palette. Rows are packed:
// bytes_per_line is 4 × width at depth 32 and width at depth 8, so a reader may
// walk the pixels row after row without gaps.
struct ImageFile {
  RmImage image;
  std::vector<uint8_t> pixels;
  std::vector<RmPaletteEntry> palette;
};

// Largest width or height the readers accept.
constexpr int kImageFileMaxSide = 16384;

// Decodes a BMP (1, 4, 8, 16, 24 or 32 bits; uncompressed or with bit-field
// masks; rows bottom-up or top-down, each padded to 4 bytes) or a binary PPM
// (P6, 8 or 16 bits per sample; samples above the maximum value read as the
// maximum). Paletted BMPs give depth 8 with the palette;
// every other file gives depth 32 as 0x00RRGGBB (a 32-bit BMP whose header
// names an alpha mask keeps its alpha, and the image's alpha mask is then
// 0xFF000000). Returns false, leaving `out` empty, for anything else or for a
// file too short for what its header claims.
bool image_file_decode(const uint8_t* data, size_t size, ImageFile& out);
// Reads the file at `path` and decodes it.
bool image_file_read(const std::string& path, ImageFile& out);
// The pixel at (x, y) of an image of any of the depths above as 0xAARRGGBB:
// masked channels widened to 8 bits, palette colours for indexed images,
// alpha 255 when the image has no alpha mask. 0 outside the image or for a
// description that does not hold together (no pixels, unknown depth).
uint32_t image_pixel_argb(const RmImage& image, int x, int y);
// Row y of the image, image_pixel_argb of each of its pixels, into
// out[0 .. width): one pass over the row for whole pictures.
void image_row_argb(const RmImage& image, int y, uint32_t* out);
