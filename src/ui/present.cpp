// Presenting the canvas: conversion through the global pixel table onto a
// 16-bit surface with the mouse pointer from the panel image, the transparent
// overlay, screen clearing and the direct surface helpers.
// Depends on the display hooks filled by the host wiring (UiDisplay).
#include <algorithm>
#include <cstring>

#include "ui/ui.h"
#include "ui_local.h"

// Turns the canvas, which holds 8-bit colour indices, into 16-bit surface pixels by looking each
// index up in the global pixel table. The functions ending in _to or _from work on a surface
// handed to them; the short wrappers lock the front or back surface, read the mouse where a
// pointer is needed, call them and unlock. For presenting, the pointer is drawn into the canvas
// itself and taken out after the copy, so the canvas and the panel image's scratch region are
// shared state, and each draw needs its restore.
UiState ui_state{};

namespace ui_detail {

UiDisplay display;

// True means the caller holds the lock and must call unlock_surface; false leaves nothing to
// unlock, because a surface that locks but proves unusable is released here.
bool lock_surface(SurfaceKind which, Surface& s) {
  if (!display.surfaces_ready || !display.surfaces_ready() || !display.lock) return false;
  if (!display.lock(which, s)) return false;
  if (!surface_usable(s)) {
    if (display.unlock) display.unlock(which);
    return false;
  }
  return true;
}

void unlock_surface(SurfaceKind which) {
  if (display.unlock) display.unlock(which);
}

// Without a hook the position is 0, 0, which lies on the canvas, so a visible pointer is drawn in
// the top left corner.
void mouse_position(int32_t& x, int32_t& y) {
  x = y = 0;
  if (display.mouse_position) display.mouse_position(x, y);
}

}  // namespace ui_detail

using namespace ui_detail;

namespace {

// The canvas block under the pointer, saved in the panel image's scratch
// region while the pointer is drawn into the canvas.
struct PointerBlock {
  // Zero rows mean that nothing was saved: pointer_restore then does nothing, so callers can
  // restore a block that was never drawn.
  int32_t x = 0, y = 0, cols = 0, rows = 0;
};

PointerBlock pointer_draw(int32_t px, int32_t py) {
  PointerBlock b;
  if (px < 0 || py < 0 || px >= kCanvasWidth || py >= kCanvasHeight) return b;
  b.x = px;
  b.y = py;
  // Pointer columns at canvas x 640 or more and rows at 480 or more are left out.
  b.cols = std::min(kPointerSize, kCanvasWidth - px);
  b.rows = std::min(kPointerSize, kCanvasHeight - py);
  uint8_t* panels = panel_pixels();
  for (int32_t r = 0; r < b.rows; ++r) {
    uint8_t* c = canvas_row(py + r) + px;
    // The saved pixels lie in the same panel rows as the pointer image, further right. There is
    // one such region, so a second pointer_draw before pointer_restore would overwrite the first
    // block's pixels.
    uint8_t* save = panels + (kPointerTop + r) * kPanelWidth + kPointerScratchX;
    const uint8_t* image = panels + (kPointerTop + r) * kPanelWidth;
    // The row is saved before it is drawn on; the whole width is saved although index 0 in the
    // image leaves the canvas pixel as it is.
    std::memcpy(save, c, uint32_t(b.cols));
    for (int32_t i = 0; i < b.cols; ++i)
      if (image[i]) c[i] = image[i];
  }
  return b;
}

void pointer_restore(const PointerBlock& b) {
  const uint8_t* panels = panel_pixels();
  for (int32_t r = 0; r < b.rows; ++r)
    std::memcpy(canvas_row(b.y + r) + b.x, panels + (kPointerTop + r) * kPanelWidth + kPointerScratchX,
                uint32_t(b.cols));
}

// The part of the canvas that lands on the surface at the mode offset.
bool placement(const Surface& s, int32_t mode, int32_t& ox, int32_t& oy, int32_t& cols, int32_t& rows) {
  if (!surface_usable(s)) return false;
  mode_offset(mode, ox, oy);
  // A surface too small for the offset gives a negative count, which the return value turns into
  // false. In mode 4 a surface 700 wide leaves 700 - 80 = 620 columns.
  cols = std::min(kCanvasWidth, s.width - ox);
  rows = std::min(kCanvasHeight, s.height - oy);
  return cols > 0 && rows > 0;
}

}  // namespace

void ui_display_set(const UiDisplay& d) { display = d; }

int32_t ui_display_mode() { return display.display_mode ? display.display_mode() : 1; }

namespace {
int32_t g_display_pitch = kCanvasWidth * 2;
}

void display_pitch_set(int32_t pitch) { g_display_pitch = pitch > 0 ? pitch : kCanvasWidth * 2; }
int32_t display_pitch() { return g_display_pitch; }

// Centres the 640 x 480 canvas on the mode's screen: for 800 x 600 that is (800 - 640) / 2 = 80
// and (600 - 480) / 2 = 60. Other modes start at the corner.
void mode_offset(int32_t mode, int32_t& x, int32_t& y) {
  if (mode == 4) {
    x = 80;
    y = 60;
  } else if (mode == 16) {
    x = 192;
    y = 144;
  } else {
    x = y = 0;
  }
}

void canvas_present_to(const Surface& s, int32_t mode, bool with_pointer, int32_t pointer_x, int32_t pointer_y) {
  int32_t ox, oy, cols, rows;
  // This comes before pointer_draw, so the early return leaves no pointer behind in the canvas.
  if (!placement(s, mode, ox, oy, cols, rows)) return;
  PointerBlock block;
  if (with_pointer) block = pointer_draw(pointer_x, pointer_y);
  const uint16_t* table = global_pixel_table();
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = canvas_row(y);
    uint16_t* out = surface_at(s, ox, oy + y);
    for (int32_t x = 0; x < cols; ++x) out[x] = table[src[x]];
  }
  pointer_restore(block);
}

// Index 0 leaves the surface pixel standing. The pointer is already in the canvas here, so it also
// shows over transparent parts.
void canvas_overlay_to(const Surface& s, int32_t mode, bool with_pointer, int32_t pointer_x, int32_t pointer_y) {
  int32_t ox, oy, cols, rows;
  if (!placement(s, mode, ox, oy, cols, rows)) return;
  PointerBlock block;
  if (with_pointer) block = pointer_draw(pointer_x, pointer_y);
  const uint16_t* table = global_pixel_table();
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* src = canvas_row(y);
    uint16_t* out = surface_at(s, ox, oy + y);
    int32_t x = 0;
    while (x < cols) {
      // Four transparent pixels in a row are skipped at once.
      if (x + 4 <= cols) {
        uint32_t four;
        // x can stand at any column after single steps, so the four bytes are copied out rather
        // than read through a cast pointer, which could be misaligned.
        std::memcpy(&four, src + x, 4);
        if (four == 0) {
          x += 4;
          continue;
        }
      }
      if (src[x]) out[x] = table[src[x]];
      ++x;
    }
  }
  pointer_restore(block);
}

// Clears the mode's full screen, including the border around the canvas, clipped to the surface.
// An unlisted mode clears nothing.
void screen_clear_to(const Surface& s, int32_t mode) {
  if (!surface_usable(s)) return;
  int32_t w, h;
  if (mode == 1) { w = 640; h = 480; }
  else if (mode == 4) { w = 800; h = 600; }
  else if (mode == 16) { w = 1024; h = 768; }
  else return;
  w = std::min(w, s.width);
  h = std::min(h, s.height);
  for (int32_t y = 0; y < h; ++y) std::memset(surface_at(s, 0, y), 0, uint32_t(w) * 2);
}

void canvas_present() {
  if (!display.surfaces_ready || !display.surfaces_ready()) return;
  // The wait comes before the lock, so the surface is not held meanwhile; lock_surface checks
  // again that the surfaces are ready.
  if (display.wait_vertical_blank) display.wait_vertical_blank();
  Surface s;
  if (!lock_surface(SurfaceKind::front, s)) return;
  int32_t mx, my;
  mouse_position(mx, my);
  canvas_present_to(s, ui_display_mode(), !ui_state.pointer_hidden, mx, my);
  unlock_surface(SurfaceKind::front);
}

// Borrows the shared pointer flag for one call and puts the old value back, even when
// canvas_present returns early.
void canvas_present_plain() {
  const bool was = ui_state.pointer_hidden;
  ui_state.pointer_hidden = true;
  canvas_present();
  ui_state.pointer_hidden = was;
}

void canvas_overlay() {
  Surface s;
  if (!lock_surface(SurfaceKind::back, s)) return;
  int32_t mx, my;
  mouse_position(mx, my);
  canvas_overlay_to(s, ui_display_mode(), !ui_state.pointer_hidden, mx, my);
  unlock_surface(SurfaceKind::back);
}

void screen_clear() {
  Surface s;
  if (!lock_surface(SurfaceKind::front, s)) return;
  screen_clear_to(s, ui_display_mode());
  unlock_surface(SurfaceKind::front);
}

// Draws straight onto the surface and saves nothing, so what was under the pointer is lost. A
// position past the right or bottom limit gives negative counts and the loops do not run.
void surface_pointer_to(const Surface& s, int32_t pointer_x, int32_t pointer_y) {
  if (!surface_usable(s) || pointer_x < 0 || pointer_y < 0) return;
  const uint16_t* table = global_pixel_table();
  const uint8_t* panels = panel_pixels();
  const int32_t cols = std::min({kPointerSize, kCanvasWidth - pointer_x, s.width - pointer_x});
  const int32_t rows = std::min({kPointerSize, kCanvasHeight - pointer_y, s.height - pointer_y});
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* image = panels + (kPointerTop + r) * kPanelWidth;
    uint16_t* out = surface_at(s, pointer_x, pointer_y + r);
    for (int32_t i = 0; i < cols; ++i)
      if (image[i]) out[i] = table[image[i]];
  }
}

// A position outside gives 0, which a caller cannot tell from a pixel of value 0.
uint16_t surface_read_from(const Surface& s, int32_t x, int32_t y) {
  if (!surface_usable(s) || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
  return *surface_at(s, x, y);
}

// Both corners are included. A rectangle wholly outside ends up reversed and draws nothing: on a
// 640 wide surface, x1 = 700 meets x2 = 639.
void surface_fill_to(const Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel) {
  if (!surface_usable(s)) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, s.width - 1);
  y2 = std::min(y2, s.height - 1);
  for (int32_t y = y1; y <= y2; ++y) {
    uint16_t* out = surface_at(s, 0, y);
    for (int32_t x = x1; x <= x2; ++x) out[x] = pixel;
  }
}

void surface_pointer() {
  if (ui_state.pointer_hidden) return;
  Surface s;
  if (!lock_surface(SurfaceKind::back, s)) return;
  int32_t mx, my;
  mouse_position(mx, my);
  surface_pointer_to(s, mx, my);
  unlock_surface(SurfaceKind::back);
}

uint16_t surface_read(int32_t x, int32_t y) {
  Surface s;
  if (!lock_surface(SurfaceKind::back, s)) return 0;
  const uint16_t p = surface_read_from(s, x, y);
  unlock_surface(SurfaceKind::back);
  return p;
}

void surface_fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel) {
  Surface s;
  if (!lock_surface(SurfaceKind::back, s)) return;
  surface_fill_to(s, x1, y1, x2, y2, pixel);
  unlock_surface(SurfaceKind::back);
}

// The picture must hold kCanvasWidth pixels per row for every row shown. It appears unchanged
// where the canvas is 0 and inverted elsewhere, pointer included: 0x1234 becomes 0xEDCB.
void canvas_invert_over(const uint16_t* picture) {
  if (!display.surfaces_ready || !display.surfaces_ready()) return;
  if (display.wait_vertical_blank) display.wait_vertical_blank();
  Surface s;
  if (!lock_surface(SurfaceKind::front, s)) return;
  int32_t ox, oy, cols, rows;
  // A failed placement skips the drawing but must still reach the unlock below.
  if (placement(s, ui_display_mode(), ox, oy, cols, rows)) {
    int32_t mx, my;
    mouse_position(mx, my);
    PointerBlock block;
    if (!ui_state.pointer_hidden) block = pointer_draw(mx, my);
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = canvas_row(y);
      const uint16_t* in = picture + size_t(y) * kCanvasWidth;
      uint16_t* out = surface_at(s, ox, oy + y);
      for (int32_t x = 0; x < cols; ++x) out[x] = src[x] ? uint16_t(~in[x]) : in[x];
    }
    pointer_restore(block);
  }
  unlock_surface(SurfaceKind::front);
}
