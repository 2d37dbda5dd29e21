// PCX pictures: decoding in the three palette modes, the header-only size,
// the scaled copy into the canvas, full-screen pictures and the panel image.
// Depends on core/files.h and core/arena.h.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "ui/ui.h"
#include "ui_local.h"

namespace {

// The whole file is read here before decoding (files up to 1 MiB).
uint8_t g_file[kPcxFileLimit];

inline int32_t s16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
inline uint32_t u16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

int32_t fail(uint8_t* destination, int32_t mode, uint32_t capacity) {
  // A 1 x 1 picture of index 0; what the mode appends after it is zero too.
  const uint32_t appended = mode == kPcxPixelTable ? 512 : mode == kPcxPalette ? 768 : 0;
  uint32_t n = 4 > 1 + appended ? 4 : 1 + appended;
  if (n > capacity) n = capacity;
  if (destination && n) std::memset(destination, 0, n);
  ui_state.pcx_width = 1;
  ui_state.pcx_height = 1;
  return 1;
}

// Width and height from a 128-byte header; false for a header that is not a
// PCX picture or whose sides are not positive.
bool header_size(const uint8_t* header, uint32_t size, int32_t& w, int32_t& h) {
  if (size < 128 || header[0] != 10) return false;
  w = s16(header + 8) - s16(header + 4) + 1;
  h = s16(header + 10) - s16(header + 6) + 1;
  return w > 0 && h > 0;
}

}  // namespace

int32_t pcx_decode(const uint8_t* file, uint32_t size, uint8_t* destination, int32_t mode, uint32_t capacity) {
  int32_t w = 0, h = 0;
  if (!file || !destination || !header_size(file, size, w, h)) return fail(destination, mode, capacity);
  const uint32_t appended = mode == kPcxPixelTable ? 512 : mode == kPcxPalette ? 768 : 0;
  const uint64_t pixels = uint64_t(w) * uint64_t(h);
  if (pixels + appended > capacity) return fail(destination, mode, capacity);

  // Each row holds the header's bytes per line when that covers the width;
  // otherwise the width rounded up to even. Only the first w bytes of a row
  // are kept, so rows end up w bytes apart.
  const uint32_t bytes_per_line = u16(file + 66);
  const uint32_t stride = bytes_per_line >= uint32_t(w) ? bytes_per_line : (uint32_t(w) + 1) & ~1u;
  uint32_t pos = 128;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* out = destination + uint64_t(y) * uint32_t(w);
    uint32_t x = 0;
    while (x < stride) {
      if (pos >= size) break;
      uint8_t code = file[pos++];
      uint32_t count = 1;
      if (code >= 0xC0) {
        count = code & 0x3F;
        if (pos >= size) break;
        code = file[pos++];
      }
      for (uint32_t i = 0; i < count && x < stride; ++i, ++x)
        if (x < uint32_t(w)) out[x] = code;
    }
    // Data that ends early leaves the rest of the picture black.
    if (x < uint32_t(w)) std::memset(out + x, 0, uint32_t(w) - x);
  }

  uint8_t palette[768] = {};
  if (size >= 768)
    std::memcpy(palette, file + size - 768, 768);
  else
    std::memcpy(palette + 768 - size, file, size);

  if (mode == kPcxPixelTable) {
    uint16_t table[256];
    make_pixel_table(palette, table);
    std::memcpy(destination + pixels, table, sizeof table);
  } else if (mode == kPcxPalette) {
    std::memcpy(destination + pixels, palette, 768);
  } else {
    uint8_t remap[256];
    for (int i = 0; i < 256; ++i)
      remap[i] = uint8_t(nearest_cube_colour(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
    for (uint64_t i = 0; i < pixels; ++i) destination[i] = remap[destination[i]];
  }
  ui_state.pcx_width = w;
  ui_state.pcx_height = h;
  return int32_t(pixels > uint64_t(INT32_MAX) ? INT32_MAX : pixels);
}

int32_t pcx_load(const TextValue& file, uint8_t* destination, int32_t mode, uint32_t capacity) {
  const int32_t size = file_size(file);
  if (size < 128 || uint32_t(size) > kPcxFileLimit) return fail(destination, mode, capacity);
  if (read_block(file, 0, uint32_t(size), g_file) != 0) return fail(destination, mode, capacity);
  return pcx_decode(g_file, uint32_t(size), destination, mode, capacity);
}

bool pcx_dimensions(const TextValue& file, int32_t& width, int32_t& height) {
  uint8_t header[128];
  width = height = 1;
  int32_t w = 0, h = 0;
  const int32_t size = file_size(file);
  if (size < 128 || read_block(file, 0, 128, header) != 0 || !header_size(header, 128, w, h)) return false;
  width = w;
  height = h;
  return true;
}

int32_t pcx_size(const TextValue& file) {
  int32_t w = 1, h = 1;
  if (!pcx_dimensions(file, w, h)) {
    ui_state.pcx_width = 1;
    ui_state.pcx_height = 1;
    return 1;
  }
  ui_state.pcx_width = w;
  ui_state.pcx_height = h;
  const int64_t n = int64_t(w) * h;
  return int32_t(n > INT32_MAX ? INT32_MAX : n);
}

void pcx_scale_blit(const uint8_t* picture, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!picture || w <= 0 || x2 < x1 || y2 < y1) return;
  const int64_t xstep = int64_t(w) * 65536 / (int64_t(x2) - x1 + 1);
  const int64_t ystep = int64_t(int16_t(h)) * 65536 / (int64_t(y2) - y1 + 1);
  const int64_t rows = h;
  int64_t yacc = 0;
  for (int64_t y = y1; y <= y2; ++y, yacc += ystep) {
    const int64_t sy = yacc >> 16;
    if (y < 0 || y >= kCanvasHeight || sy < 0 || sy >= rows) continue;
    uint8_t* out = canvas_row(int32_t(y));
    const uint8_t* src = picture + sy * w;
    int64_t xacc = 0;
    for (int64_t x = x1; x <= x2; ++x, xacc += xstep) {
      if (x < 0) continue;
      if (x >= kCanvasWidth) break;
      const int64_t sx = xacc >> 16;
      if (sx < w) out[x] = src[sx];
    }
  }
}

void pcx_to_rect(const TextValue& file, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  uint8_t* buffer = area_base(Area::picture_buffer);
  pcx_load(file, buffer, kPcxCube, area_size(Area::picture_buffer));
  pcx_scale_blit(buffer, ui_state.pcx_width, ui_state.pcx_height, x1, y1, x2, y2);
}

void pcx_show_to(const TextValue& file, const Surface& s, int32_t mode) {
  uint8_t* buffer = area_base(Area::picture_buffer);
  const int32_t n = pcx_load(file, buffer, kPcxPixelTable, area_size(Area::picture_buffer));
  if (!ui_detail::surface_usable(s)) return;
  const int32_t w = ui_state.pcx_width, h = ui_state.pcx_height;
  uint16_t table[256];
  std::memcpy(table, buffer + n, sizeof table);
  int32_t ox = 0, oy = 0;
  mode_offset(mode, ox, oy);
  const int32_t cols = std::min({w, kCanvasWidth, s.width - ox});
  const int32_t rows = std::min({h, kCanvasHeight, s.height - oy});
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = buffer + int64_t(y) * w;
    uint16_t* out = ui_detail::surface_at(s, ox, oy + y);
    for (int32_t x = 0; x < cols; ++x) out[x] = table[src[x]];
  }
}

void pcx_show(const TextValue& file) {
  Surface s;
  if (!ui_detail::lock_surface(SurfaceKind::back, s)) return;
  pcx_show_to(file, s, ui_display_mode());
  ui_detail::unlock_surface(SurfaceKind::back);
  if (ui_detail::display.flip) ui_detail::display.flip();
}

uint8_t* panel_pixels() { return area_base(Area::panels); }

void panels_load() {
  uint8_t* panels = panel_pixels();
  const uint32_t capacity = area_size(Area::panels);
  TextValue path;
  text_copy(path, file_state.data_folder);
  TextValue name = make_text("panels.pcx");
  text_append(path, name);
  std::memset(panels, 0, capacity);
  pcx_load(path, panels, kPcxCube, capacity);
  // The image is read 128 pixels wide; a picture of another width would put
  // every region in the wrong place, so it is not kept.
  if (ui_state.pcx_width != kPanelWidth) std::memset(panels, 0, capacity);
}

uint8_t panel_colour(int32_t x, int32_t y) {
  const uint32_t offset = uint32_t(y) * kPanelWidth + uint32_t(x);
  if (uint32_t(x) >= uint32_t(kPanelWidth) || offset >= area_size(Area::panels)) return 0;
  return panel_pixels()[offset];
}
