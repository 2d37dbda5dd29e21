// Run-length pictures: the encoding of frame pictures and their drawing onto
// a 16-bit surface through a pixel table.
// Depends on ui/ui.h only.
#include "ui/ui.h"
#include "ui_local.h"

uint32_t rle_encode(const uint8_t* picture, uint8_t* out, int32_t width, int32_t rows, uint32_t capacity) {
  if (!picture || !out || width <= 0 || rows <= 0) return 0;
  uint32_t n = 0;
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = picture + int64_t(y) * width;
    int32_t x = 0;
    while (x < width) {
      const uint8_t p = row[x];
      int32_t run = 1;
      while (run < 63 && x + run < width && row[x + run] == p) ++run;
      if (run == 1 && p == 0) {
        if (n + 1 > capacity) return 0;
        out[n++] = 0;
      } else {
        if (n + 2 > capacity) return 0;
        out[n++] = uint8_t(0xC0 + run);
        out[n++] = p;
      }
      x += run;
    }
  }
  return n;
}

void rle_draw16(const uint16_t* pixel_table, int32_t width, int32_t rows, const uint8_t* code, uint32_t code_size,
                const Surface& s, int32_t x, int32_t y) {
  if (!pixel_table || !code || width <= 0 || rows <= 0 || !ui_detail::surface_usable(s)) return;
  uint32_t pos = 0;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t sy = y + r;
    uint16_t* out = sy >= 0 && sy < s.height ? ui_detail::surface_at(s, 0, sy) : nullptr;
    // The row is finished once at least width pixels are written: the end of
    // a run that crosses it still lands on this row.
    int64_t c = 0;
    while (c < width) {
      if (pos >= code_size) return;
      uint8_t p = code[pos++];
      int32_t count = 1;
      if (p >= 0xC0) {
        count = p & 0x3F;
        if (pos >= code_size) return;
        p = code[pos++];
      }
      for (int32_t i = 0; i < count; ++i, ++c) {
        const int64_t sx = x + c;
        if (out && sx >= 0 && sx < s.width) out[sx] = pixel_table[p];
      }
    }
  }
}
