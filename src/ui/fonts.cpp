// The bitmap fonts: loading "font.fnt" (the UI font) and "font8.fnt" (the
// fixed font) with their load-time spacing, text widths in the three width
// modes, and writing text on the canvas at a point, centred, or wrapped in a box.
// Depends on core (files, text values) and the canvas of the 2D layer.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/files.h"
#include "ui/ui.h"

namespace {

struct Font {
  FontHeader header;
  uint8_t bitmap[kFontBitmapLimit];
};

Font g_current;              // the font text is measured and drawn with
Font g_cached[2];            // [0] the UI font, [1] the fixed font
bool g_cached_ready[2] = {false, false};

void empty_font(Font& f, bool small) {
  std::memset(&f, 0, sizeof f);
  f.header.line_spacing = small ? 2 : 1;
  f.header.spacing = small ? 0 : 2;
}

bool parse_font(const uint8_t* data, uint32_t size, bool small, Font& f) {
  empty_font(f, small);
  if (!data || size < kFontHeaderSize) return false;
  FontHeader h;
  std::memcpy(&h, data, kFontHeaderSize);
  const uint32_t bitmap_size = uint32_t(h.height) * h.bytes_per_row;
  if (bitmap_size > kFontBitmapLimit) return false;
  f.header = h;
  // The bitmap lives beside the header, not at a stored address.
  f.header.bitmap = 0;
  f.header.line_spacing = small ? 2 : 1;
  f.header.spacing = small ? 0 : 2;
  const uint32_t available = size - kFontHeaderSize;
  std::memcpy(f.bitmap, data + kFontHeaderSize, std::min(bitmap_size, available));
  return true;
}

inline int32_t char_advance(const FontHeader& h, uint8_t c) {
  if (h.width_mode == 255) return 8;
  if (h.width_mode == 0) return h.glyph_width[c];
  return int32_t(h.first_width[c] + h.second_width[c]);
}

inline int32_t glyph_draw_width(const FontHeader& h, uint8_t c) { return h.width_mode == 255 ? 8 : h.glyph_width[c]; }

// Copies the set bits of glyph c onto the canvas at (x, y); the caller has
// made sure the glyph lies inside the canvas.
void draw_glyph(uint8_t c, int32_t x, int32_t y, int32_t w) {
  const FontHeader& h = g_current.header;
  const uint32_t row_bits = uint32_t(h.bytes_per_row) * 8;
  const uint32_t offset = h.bit_offset[c];
  const uint8_t colour = uint8_t(ui_state.text_colour);
  for (int32_t r = 0; r < h.height; ++r) {
    uint8_t* out = canvas_row(y + r) + x;
    const uint8_t* bits = g_current.bitmap + uint32_t(r) * h.bytes_per_row;
    for (int32_t i = 0; i < w; ++i) {
      const uint32_t b = offset + uint32_t(i);
      if (b >= row_bits) break;  // a glyph reaching past its row draws only what is there
      if (bits[b >> 3] & (0x80 >> (b & 7))) out[i] = colour;
    }
  }
}

// Writes bytes from (x, y): blanks advance by the blank width, CR returns to
// x = 0, LF goes one line down; a glyph that would leave the canvas is
// neither drawn nor advances x.
int32_t write_bytes_at(const uint8_t* text, int32_t len, int32_t x, int32_t y, int32_t* end_y) {
  const FontHeader& h = g_current.header;
  const int32_t height = h.height;
  for (int32_t i = 0; i < len; ++i) {
    const uint8_t c = text[i];
    if (c == ' ') {
      x += h.blank_width;
    } else if (c == 13) {
      x = 0;
    } else if (c == 10) {
      y += height + h.line_spacing;
    } else {
      const int32_t w = glyph_draw_width(h, c);
      if (x < 0 || int64_t(x) + w >= kCanvasWidth || y < 0 || int64_t(y) + height >= kCanvasHeight) continue;
      draw_glyph(c, x, y, w);
      x += char_advance(h, c) + h.spacing;
    }
  }
  if (end_y) *end_y = y;
  return x;
}

int32_t safe_len(const TextValue& t) { return t.len < 0 ? 0 : t.len > kTextCapacity ? kTextCapacity : t.len; }

void write_bytes_centred(const uint8_t* text, int32_t len, int32_t cx, int32_t cy) {
  if (len <= 0) return;
  const FontHeader& h = g_current.header;
  const int32_t x = cx - text_width_bytes(text, len) / 2;
  int32_t y = h.width_mode == 255 ? cy - 4 : cy - h.height / 2;
  y += h.line_spacing / 2;
  write_bytes_at(text, len, x, y, nullptr);
}

// The lines of a wrapped text as (start, length) pairs without their
// trailing blank; returns how many.
struct Line {
  int32_t start, len;
};
int32_t wrap_lines(const TextValue& text, int32_t box_width, Line* lines, int32_t max_lines) {
  const int32_t len = safe_len(text);
  const uint8_t* b = text.bytes;
  int32_t count = 0;
  int32_t line_start = 0, line_len = 0;  // the current line, its trailing blank included
  int32_t pos = 0;
  while (pos <= len) {
    int32_t end = pos;
    while (end < len && b[end] != ' ') ++end;
    // The word b[pos, end): would the line with it be wider than the box?
    if (text_width_bytes(b + line_start, end - line_start) > box_width) {
      if (count < max_lines) lines[count] = Line{line_start, line_len > 0 ? line_len - 1 : 0};
      ++count;
      line_start = pos;
    }
    line_len = end - line_start + 1;
    pos = end + 1;
  }
  if (count < max_lines) lines[count] = Line{line_start, line_len > 0 ? line_len - 1 : 0};
  ++count;
  return count;
}

}  // namespace

bool font_load_bytes(const uint8_t* data, uint32_t size, bool small) {
  return parse_font(data, size, small, g_current);
}

bool font_load(const TextValue& file, bool small) {
  std::string bytes;
  if (!read_whole_file(file, bytes, kFontHeaderSize + kFontBitmapLimit + 65536)) {
    empty_font(g_current, small);
    return false;
  }
  return font_load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), small);
}

void font_select(bool small) {
  const int k = small ? 1 : 0;
  if (!g_cached_ready[k]) {
    TextValue path;
    text_copy(path, file_state.data_folder);
    TextValue name = make_text(small ? "font8.fnt" : "font.fnt");
    text_append(path, name);
    // A font that could not be read is tried again at the next selection
    // (start-up may select before the data folder is known).
    const bool ok = font_load(path, small);
    g_cached[k] = g_current;
    g_cached_ready[k] = ok;
  }
  g_current = g_cached[k];
}

void fonts_forget() { g_cached_ready[0] = g_cached_ready[1] = false; }

const FontHeader& font_current() { return g_current.header; }

int32_t text_width_bytes(const uint8_t* text, int32_t len) {
  const FontHeader& h = g_current.header;
  if (len <= 0) return 0;
  if (h.width_mode == 255) return uint16_t(8 * len);
  uint16_t sum = 0;
  for (int32_t i = 0; i < len; ++i) {
    const uint8_t c = text[i];
    if (c == ' ')
      sum = uint16_t(sum + h.blank_width);
    else
      sum = uint16_t(sum + char_advance(h, c) + h.spacing);
  }
  return sum;
}

int32_t text_width(const TextValue& text) { return text_width_bytes(text.bytes, safe_len(text)); }

int32_t line_height() { return g_current.header.line_spacing + g_current.header.height; }

int32_t letter_spacing() { return g_current.header.spacing; }

int32_t write_text_at(const TextValue& text, int32_t x, int32_t y, int32_t* end_y) {
  return write_bytes_at(text.bytes, safe_len(text), x, y, end_y);
}

void write_text_centred(const TextValue& text, int32_t cx, int32_t cy) {
  write_bytes_centred(text.bytes, safe_len(text), cx, cy);
}

void write_char_clipped(uint8_t c, int32_t x, int32_t y) {
  const FontHeader& h = g_current.header;
  const uint32_t row_bits = uint32_t(h.bytes_per_row) * 8;
  const uint32_t offset = h.bit_offset[c];
  const int32_t w = glyph_draw_width(h, c);
  const uint8_t colour = uint8_t(ui_state.text_colour);
  for (int32_t r = 0; r < h.height; ++r) {
    uint8_t* out = canvas_row(y + r);
    if (!out) continue;
    const uint8_t* bits = g_current.bitmap + uint32_t(r) * h.bytes_per_row;
    for (int32_t i = 0; i < w; ++i) {
      const uint32_t b = offset + uint32_t(i);
      if (b >= row_bits) break;
      if (x + i >= 0 && x + i < kCanvasWidth && (bits[b >> 3] & (0x80 >> (b & 7)))) out[x + i] = colour;
    }
  }
}

int32_t text_box_lines(const TextValue& text, int32_t left, int32_t right) {
  if (safe_len(text) == 0) return 0;
  return wrap_lines(text, right - left, nullptr, 0);
}

void write_text_box(const TextValue& text, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (safe_len(text) == 0) return;
  // A text of 1020 bytes has at most 1021 words, so at most 1022 lines.
  Line lines[kTextCapacity + 2];
  const int32_t n = std::min<int32_t>(wrap_lines(text, right - left, lines, kTextCapacity + 2), kTextCapacity + 2);
  const int32_t lh = line_height();
  int32_t cy = top + (bottom - top - lh * n) / 2 + lh / 2;
  const int32_t cx = left + (right - left) / 2;
  for (int32_t i = 0; i < n; ++i, cy += lh) write_bytes_centred(text.bytes + lines[i].start, lines[i].len, cx, cy);
}
