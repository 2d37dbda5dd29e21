// The bitmap fonts: the small fixed font and the UI font of the data folder,
// text widths and writing text onto the canvas in the text colour.
// Depends on core (files, text values) and the canvas.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/text_value.h"

// The font file's header (little-endian, not aligned).
#pragma pack(push, 1)
struct FontHeader {
  uint32_t bitmap;            //    0 replaced at load by the glyph bitmap's address
  uint8_t unused4[33];        //    4
  uint8_t width_mode;         //   37 255 fixed 8, 0 width table, else the pair tables
  uint8_t line_spacing;       //   38 extra line spacing
  uint8_t glyph_width[256];   //   39
  uint16_t bit_offset[256];   //  295 of each glyph in the bitmap rows
  uint16_t unused807;         //  807
  uint16_t height;            //  809 glyph height in rows
  uint16_t bytes_per_row;     //  811
  uint16_t unused813;         //  813
  uint16_t spacing;           //  815 character spacing
  uint16_t blank_width;       //  817
  uint32_t first_width[256];  //  819
  uint32_t second_width[256]; // 1843
};
#pragma pack(pop)
static_assert(sizeof(FontHeader) == 2867);
static_assert(offsetof(FontHeader, width_mode) == 37);
static_assert(offsetof(FontHeader, line_spacing) == 38);
static_assert(offsetof(FontHeader, glyph_width) == 39);
static_assert(offsetof(FontHeader, bit_offset) == 295);
static_assert(offsetof(FontHeader, height) == 809);
static_assert(offsetof(FontHeader, bytes_per_row) == 811);
static_assert(offsetof(FontHeader, spacing) == 815);
static_assert(offsetof(FontHeader, blank_width) == 817);
static_assert(offsetof(FontHeader, first_width) == 819);
static_assert(offsetof(FontHeader, second_width) == 1843);
constexpr uint32_t kFontHeaderSize = 2867;
constexpr uint32_t kFontBitmapLimit = 6000;

// Selects the fixed font "font8.fnt" (small) or the UI font "font.fnt" from
// the data folder, loading it the first time. The line spacing is forced to
// 2 / 1 and the character spacing to 0 / 2.
void font_select(bool small);
// Loads a font file as the current font with the overrides of the small or
// the UI font. False (and an empty font that draws nothing) when the file is
// missing, too short or its bitmap is larger than 6000 bytes.
bool font_load(const TextValue& file, bool small);
// The same on bytes already in memory.
bool font_load_bytes(const uint8_t* data, uint32_t size, bool small);
// Forgets the loaded fonts, so the next selection reads the files again.
void fonts_forget();
const FontHeader& font_current();

int32_t text_width(const TextValue& text);
int32_t text_width_bytes(const uint8_t* text, int32_t len);
// Extra line spacing + glyph height.
int32_t line_height();
int32_t letter_spacing();
// Writes text with its top-left corner at (x, y) in the current text colour;
// returns the x after the last character (the text cursor's next x).
int32_t write_text_at(const TextValue& text, int32_t x, int32_t y, int32_t* end_y = nullptr);
void write_text_centred(const TextValue& text, int32_t cx, int32_t cy);
void write_text_box(const TextValue& text, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Writes one character with its top-left corner at (x, y), pixel by pixel
// clipped to the canvas (the text editor's last row and status line reach
// below its bottom edge).
void write_char_clipped(uint8_t c, int32_t x, int32_t y);
// Number of lines write_text_box makes of text for a box of this width.
int32_t text_box_lines(const TextValue& text, int32_t left, int32_t right);
