// The 2D drawing layer: the 640 x 480 one-byte-per-pixel canvas and its UI
// palette, the canvas primitives, PCX pictures, run-length pictures, the
// presentation of the canvas on 16-bit display surfaces, the overlay of
// counters and sprites, and the text state (colour, cursor, print_text).
// Depends on core (arena, files, text values, element states, resources).
#pragma once
#include <cstdint>

#include "core/element_state.h"
#include "core/text_value.h"

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

constexpr int32_t kCanvasWidth = 640;
constexpr int32_t kCanvasHeight = 480;
constexpr uint32_t kCanvasBytes = uint32_t(kCanvasWidth) * kCanvasHeight;  // 307,200
constexpr uint32_t kCanvasSpare = 4096;  // spare bytes after the last row

// Fills the row table, sets the canvas size, builds the global pixel table
// for RGB565 and resets the text state. Start-up calls it once after the
// work areas exist; calling it again is harmless.
void canvas_init();
// The canvas size every clipping test reads (640 x 480).
int32_t canvas_width();
int32_t canvas_height();
// The canvas bytes (row-major, 640 bytes per row) and the row table.
uint8_t* canvas_pixels();
uint8_t* canvas_row(int32_t y);  // nullptr outside 0..479

void canvas_clear();
// A negative colour c inverts: every touched pixel is XOR-ed with the low
// byte of -c (so -255 inverts all bits). Every primitive clips to the canvas.
void plot(int32_t x, int32_t y, int32_t colour);
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// Inverts the pixels of a line traced by midpoint subdivision; a second call
// with the same ends restores the canvas. Nothing when an end is outside.
void draw_line_xor_recursive(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// The four edges as lines: top, right, bottom, left.
void frame_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// The canvas index at (x, y), or x itself when the point is outside.
int32_t read_pixel(int32_t x, int32_t y);
// Inverts the display-area rectangle and remembers it (draw), or inverts the
// remembered rectangle again (erase, coordinates ignored).
void display_area_frame(bool draw, int32_t x1 = 0, int32_t y1 = 0, int32_t x2 = 0, int32_t y2 = 0);

// ---------------------------------------------------------------------------
// Palette and display pixels
// ---------------------------------------------------------------------------

// Colour indices that recur in the editors.
enum : uint8_t {
  kColourBlack = 0,
  kColourBlue = 7,
  kColourCyan = 31,
  kColourGrey = 81,
  kColourGreyLight = 131,
  kColourSilver = 210,
  kColourRed = 218,
  kColourOrange = 230,
  kColourWhite = 255,
};

// The fixed UI palette: 768 bytes of R, G, B.
const uint8_t* ui_palette();
int32_t nearest_cube_colour(int32_t r, int32_t g, int32_t b);
// 256 display pixels from a 768-byte palette, in the current pixel format.
void make_pixel_table(const uint8_t* palette, uint16_t* destination);

// The display pixel format: shifts of the red, green and blue fields. A red
// shift of 10 means 5-5-5, any other 5-6-5. Setting it rebuilds the global
// pixel table from the UI palette.
void pixel_format_set(int32_t red_shift, int32_t green_shift, int32_t blue_shift);
int32_t pixel_red_shift();
bool pixel_format_565();
// The global pixel table: the UI palette as display pixels (256 entries).
const uint16_t* global_pixel_table();

uint16_t rgb_to_pixel(uint32_t rgb);  // 0xRRGGBB
uint16_t rgb_to_pixel(int32_t r, int32_t g, int32_t b);
uint32_t pixel_to_rgb(uint16_t p);  // 0xFFRRGGBB
int32_t pixel_red(uint16_t p);
int32_t pixel_green(uint16_t p);
int32_t pixel_blue(uint16_t p);

// ---------------------------------------------------------------------------
// Display surfaces and presentation
// ---------------------------------------------------------------------------

// Any 16-bit surface: pixel pointer, pitch in bytes, size in pixels.
struct Surface {
  uint8_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t width = 0;
  int32_t height = 0;
};

enum class SurfaceKind : int { front, back };

// What the 2D layer needs from the display; the host wiring fills it. A
// missing hook means "not available": drawing calls then do nothing.
struct UiDisplay {
  bool (*surfaces_ready)() = nullptr;                     // the surfaces-ready flag
  bool (*lock)(SurfaceKind which, Surface& out) = nullptr; // restores a lost surface first
  void (*unlock)(SurfaceKind which) = nullptr;
  void (*flip)() = nullptr;
  void (*wait_vertical_blank)() = nullptr;
  void (*mouse_position)(int32_t& x, int32_t& y) = nullptr;
  int32_t (*display_mode)() = nullptr;  // display mode code: 1, 2, 4, 8, 16, 32
};
void ui_display_set(const UiDisplay& display);
// The hooks on the engine's display buffers (platform/display), the host's
// vertical blank, the host's mouse position and the display mode code.
UiDisplay ui_display_of_buffers();
int32_t ui_display_mode();
// The row pitch of the display surfaces noted at start-up (bytes); sprite run
// lists are made for it. 1280 until the display says otherwise.
void display_pitch_set(int32_t pitch);
int32_t display_pitch();

// Where the 640 x 480 canvas sits on the screen of a display mode: (80, 60)
// in mode 4, (192, 144) in mode 16, else (0, 0).
void mode_offset(int32_t mode, int32_t& x, int32_t& y);

// Canvas to the front surface with the pointer (waits for the vertical blank).
void canvas_present();
// The same with the pointer suppressed for that call.
void canvas_present_plain();
// Canvas over the back surface, index 0 transparent, with the pointer; the
// caller flips.
void canvas_overlay();
// A 640 x 480 picture of display pixels to the front surface, every pixel
// under a canvas pixel that is not 0 (the pointer drawn in) inverted: marks
// and text stay readable over any picture (waits for the vertical blank).
void canvas_invert_over(const uint16_t* picture);
// Zeroes the visible rows of the front surface in modes 1, 4 and 16.
void screen_clear();

// The same work on a surface the caller holds. The pointer is drawn at
// (pointer_x, pointer_y) unless with_pointer is false.
void canvas_present_to(const Surface& s, int32_t mode, bool with_pointer, int32_t pointer_x, int32_t pointer_y);
void canvas_overlay_to(const Surface& s, int32_t mode, bool with_pointer, int32_t pointer_x, int32_t pointer_y);
void screen_clear_to(const Surface& s, int32_t mode);

// Direct work on the back surface (each locks and unlocks it).
void surface_pointer();
uint16_t surface_read(int32_t x, int32_t y);
void surface_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel);
// The same on a surface the caller holds (clipped to it).
void surface_pointer_to(const Surface& s, int32_t pointer_x, int32_t pointer_y);
uint16_t surface_read_from(const Surface& s, int32_t x, int32_t y);
void surface_fill_to(const Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel);

// ---------------------------------------------------------------------------
// Panel image
// ---------------------------------------------------------------------------

constexpr int32_t kPanelWidth = 128;
// The decoded panels.pcx (128 pixels wide, in the panels area).
uint8_t* panel_pixels();
// Decodes data folder + "panels.pcx" into the panels area in cube mode. A
// missing or unusable file leaves the area zero.
void panels_load();
// The canvas index at (x, y) of the panel image: the colour samples.
uint8_t panel_colour(int32_t x, int32_t y);

// ---------------------------------------------------------------------------
// PCX pictures
// ---------------------------------------------------------------------------

enum : int32_t {
  kPcxCube = 0,        // pixels remapped to the UI palette
  kPcxPixelTable = 1,  // own indices, then a 512-byte pixel table
  kPcxPalette = 2,     // own indices, then the 768-byte palette
};
constexpr uint32_t kPcxFileLimit = 1048576;  // files up to 1 MiB are read

// Each load or size leaves the picture's width and height in
// ui_state.pcx_width and pcx_height.

// Decodes a PCX file into destination (capacity bytes). Returns width x
// height. A file that cannot be read, a header whose first byte is not 10, a
// picture that does not fit the capacity or a file larger than 1 MiB give a
// 1 x 1 picture of index 0 and the result 1.
int32_t pcx_load(const TextValue& file, uint8_t* destination, int32_t mode, uint32_t capacity);
// The same on the bytes of a file already in memory.
int32_t pcx_decode(const uint8_t* file, uint32_t size, uint8_t* destination, int32_t mode, uint32_t capacity);
// Width x height from the header only, or 1.
int32_t pcx_size(const TextValue& file);
// The header's width and height; false when the file cannot be read or is
// not a PCX picture with positive sides.
bool pcx_dimensions(const TextValue& file, int32_t& width, int32_t& height);
// Nearest-neighbour copy of a w x h picture into the canvas rectangle
// (inclusive); every index is copied, 0 included. Pixels outside the canvas
// are skipped.
void pcx_scale_blit(const uint8_t* picture, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Loads a picture in cube mode and scales it into the canvas rectangle.
void pcx_to_rect(const TextValue& file, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Shows a 640 x 480 picture on the back surface through its own pixel table
// and flips (loading and end pictures).
void pcx_show(const TextValue& file);
void pcx_show_to(const TextValue& file, const Surface& s, int32_t mode);

// ---------------------------------------------------------------------------
// Run-length pictures (frame pictures)
// ---------------------------------------------------------------------------

// Encodes rows of width pixels: a single 0 as 00, any other single pixel as
// C1 p, a run of 2..63 as (C0 + n) p; runs never cross a row end. Returns the
// bytes written; nothing beyond capacity is written (the result is then 0).
uint32_t rle_encode(const uint8_t* picture, uint8_t* out, int32_t width, int32_t rows, uint32_t capacity);
// Decodes rows of width pixels from code (code_size bytes) through a pixel
// table into the surface with its top-left corner at (x, y). A run may cross
// a row end. Pixels outside the surface are skipped.
void rle_draw16(const uint16_t* pixel_table, int32_t width, int32_t rows, const uint8_t* code, uint32_t code_size,
                const Surface& s, int32_t x, int32_t y);

// ---------------------------------------------------------------------------
// Counters, sprites, frame pictures and the overlay pass
// ---------------------------------------------------------------------------

// The digit strip of a counter: 13 glyphs of one picture (row stride =
// width). Glyphs 0-9 are the digits, 10 the sign of a non-negative value, 11
// the minus sign, 12 the decimal point. Stored after the counter's pixels.
struct CounterStrip {
  int32_t width;            //   0 picture width (row stride)
  int32_t height;           //   4
  uint32_t glyph[13];       //   8 glyph start addresses in the first row (glyph 0 = the pixels)
  int32_t glyph_width[13];  //  60
};
static_assert(sizeof(CounterStrip) == 112);

struct CounterState {
  int32_t x, y;             // screen position
  int32_t value;
  int32_t divisor;          // first divisor (1000 for four digits)
  int32_t point_divisor;    // the decimal point is drawn after this digit
  bool show_sign;
  bool translucent;
  const CounterStrip* strip;
};
// Draws the counter on the surface; returns the width drawn.
int32_t draw_counter(const CounterState& c, const Surface& s);
// True when (px, py) lies on a non-zero glyph pixel of the counter as
// draw_counter lays it out (the hit test of picking a counter).
bool counter_pixel_at(const CounterState& c, int32_t px, int32_t py);
// The counter state of an element whose current resource is a counter;
// false when it is not.
bool counter_state_of(const ElementState& e, CounterState& out);

// Draws the sprite of element index (its current resource must be a sprite).
void draw_span_sprite(int32_t element, const Surface& s);
// Draws a frame picture entry (tag "d3f.") at the mode offset of the surface.
void draw_frame_picture(int32_t slot, const Surface& s, int32_t mode);
// The overlay pass for elements 0..last_element: active counters and sprites
// on the back surface; before it the camera angles.
void overlay_pass(int32_t last_element);
void overlay_pass_to(const Surface& s, int32_t last_element);

// ---------------------------------------------------------------------------
// Text state (the fonts are in fonts.h)
// ---------------------------------------------------------------------------

void text_colour_set(int32_t colour);
// The text cursor used by print_text when no output file is selected.
void text_cursor_set(int32_t x, int32_t y);
int32_t text_cursor_x();
int32_t text_cursor_y();
// Text colour 31, cursor (0, 0), the UI font selected, and print_text with no
// output drawing on the canvas at the text cursor.
void text_state_reset();

// ---------------------------------------------------------------------------
// The 2D layer's state
// ---------------------------------------------------------------------------

struct UiState {
  // While set, presenting draws no pointer.
  bool pointer_hidden = false;
  // Width and height of the last picture loaded or sized.
  int32_t pcx_width = 1;
  int32_t pcx_height = 1;
  // Overlay options. While a project runs, sprites always clip to their own
  // rectangle and no outline is drawn on the canvas; in the editors clipping
  // follows sprite_clipping (the overlay flag of kelpo.ini).
  bool overlay_project_running = false;
  bool sprite_clipping = true;
  // Element index of the sprite that flashes (the virtual editor's selection), or -1.
  int32_t sprite_flash_element = -1;
  // The engine's current camera angles, set by the overlay pass.
  int32_t camera_angles[3] = {0, 0, 0};
  // The text colour, a canvas index (initially 31).
  int32_t text_colour = 31;
  // The page the picture browser showed last, kept from one call to the next
  // (clamped to the folder's pages on every display).
  int32_t picture_browser_page = 0;
};
extern UiState ui_state;

// The bitmap fonts: selection, widths, writing.
#include "ui/fonts.h"
// The sprite, frame-picture and counter entries the overlay draws.
#include "ui/overlay_entries.h"
// Windows, controls, the message box, the input box and the option menu.
#include "ui/widgets.h"
// The picture browser and the list browser.
#include "ui/file_browser.h"
// The text editor.
#include "ui/text_editor.h"
