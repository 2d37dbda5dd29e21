// The canvas: 640 x 480 bytes in the arena's canvas area, its row table and
// the primitives that draw on it (plot, lines, rectangles, inverted frames).
// Depends on core/arena.h.
#include <cstdlib>
#include <cstring>

#include "core/arena.h"
#include "ui/ui.h"
#include "ui_local.h"

namespace {

// Start address of each canvas row, filled by canvas_init or by the first call of row().
uint8_t* g_rows[kCanvasHeight];
bool g_rows_ready = false;
// Left, top, right and bottom, both ends included. The initial right of -1 lies before the left of
// 0, so fill_rect draws nothing until a frame has been stored.
int32_t g_area_frame[4] = {0, 0, -1, -1};

void fill_rows() {
  uint8_t* base = area_base(Area::canvas);
  for (int32_t y = 0; y < kCanvasHeight; ++y) g_rows[y] = base + uint32_t(y) * kCanvasWidth;
  g_rows_ready = true;
}

// Checks no range: y must already be in 0 to kCanvasHeight - 1.
inline uint8_t* row(int32_t y) {
  if (!g_rows_ready) fill_rows();
  return g_rows[y];
}

// One pixel of a colour argument: a negative colour inverts.
inline void put(uint8_t* p, int32_t colour) {
  // The mask is the negated colour, so -255 flips all eight bits, and putting the same negative
  // colour twice restores the pixel.
  if (colour < 0)
    *p ^= uint8_t(-int64_t(colour));
  else
    *p = uint8_t(colour);
}

// A negative coordinate becomes a huge unsigned value, so one comparison per axis rejects both
// sides.
inline bool inside(int32_t x, int32_t y) { return uint32_t(x) < uint32_t(kCanvasWidth) && uint32_t(y) < uint32_t(kCanvasHeight); }

void invert_recursive(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Splitting must stop at a distance of 2: from (0,0) to (1,1) the midpoint is (0,0) again, and
  // the second half would recurse forever.
  if (std::abs(x2 - x1) + std::abs(y2 - y1) > 2) {
    const int32_t mx = (x1 + x2) >> 1, my = (y1 + y2) >> 1;
    invert_recursive(x1, y1, mx, my);
    invert_recursive(mx, my, x2, y2);
  }
  // Runs at every level after both halves, so a start pixel shared by several levels toggles once
  // for each. The end pixel of the whole line is not touched by its own call.
  row(y1)[x1] = uint8_t(~row(y1)[x1]);
}

}  // namespace

static_assert(kCanvasBytes + kCanvasSpare <= 311296, "the canvas area holds the canvas and its spare bytes");

void canvas_init() {
  fill_rows();
  pixel_format_set(11, 5, 0);
  text_state_reset();
}

int32_t canvas_width() { return kCanvasWidth; }
int32_t canvas_height() { return kCanvasHeight; }
uint8_t* canvas_pixels() { return area_base(Area::canvas); }
uint8_t* canvas_row(int32_t y) { return uint32_t(y) < uint32_t(kCanvasHeight) ? row(y) : nullptr; }

void canvas_clear() { std::memset(canvas_pixels(), 0, kCanvasBytes); }

void plot(int32_t x, int32_t y, int32_t colour) {
  if (inside(x, y)) put(row(y) + x, colour);
}

// Steps one pixel at a time along the longer axis and moves the other axis when the error term
// fills up. Both ends are drawn.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  // Both ends beyond the same canvas edge: nothing of the line is visible.
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= kCanvasWidth && x2 >= kCanvasWidth) ||
      (y1 >= kCanvasHeight && y2 >= kCanvasHeight))
    return;
  // 64 bits, since the difference of two int32_t ends can overflow 32.
  const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
  const bool along_x = dx >= dy;
  int64_t major_start, major_end, minor, minor_end;
  if (along_x) {
    // The ends are ordered so that the major axis rises. A line therefore covers the same pixels
    // in either direction, and an inverting one can be undone with its ends swapped.
    if (x1 <= x2) { major_start = x1; major_end = x2; minor = y1; minor_end = y2; }
    else { major_start = x2; major_end = x1; minor = y2; minor_end = y1; }
  } else {
    if (y1 <= y2) { major_start = y1; major_end = y2; minor = x1; minor_end = x2; }
    else { major_start = y2; major_end = y1; minor = x2; minor_end = x1; }
  }
  const int64_t major_diff = major_end - major_start;
  const int64_t minor_diff = std::llabs(minor_end - minor);
  const int64_t minor_step = minor_end >= minor ? 1 : -1;
  int64_t error = 0;
  int64_t m = major_start;
  if (m < 0 && major_diff > 0) {
    // Skip the invisible part before the canvas in one step: after k steps the
    // error term has taken k x minor_diff, one minor step per major_diff.
    const __int128 taken = __int128(-m) * minor_diff;
    // From (-3,0) to (7,5), taken is 3 x 5 = 15 and major_diff 10: minor moves by 1 and error
    // starts at 5, just as three loop steps would leave them.
    minor += minor_step * int64_t(taken / major_diff);
    error = int64_t(taken % major_diff);
    m = 0;
  }
  for (; m <= major_end; ++m) {
    const int64_t px = along_x ? m : minor, py = along_x ? minor : m;
    if (px >= 0 && px < kCanvasWidth && py >= 0 && py < kCanvasHeight) put(row(int32_t(py)) + px, colour);
    // Past the far canvas edge on the major axis nothing more can be drawn.
    if (m >= (along_x ? kCanvasWidth : kCanvasHeight)) break;
    error += minor_diff;
    // One subtraction is enough because minor_diff never exceeds major_diff. From (0,0) to (4,2),
    // y is 0, 0, 1, 1, 2.
    if (error >= major_diff && major_diff > 0) {
      error -= major_diff;
      minor += minor_step;
    }
  }
}

void draw_line_xor_recursive(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Nothing is clipped here: with both ends inside, every midpoint is inside too, which the
  // unchecked row access relies on.
  if (!inside(x1, y1) || !inside(x2, y2)) return;
  invert_recursive(x1, y1, x2, y2);
}

void fill_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  // A left or top edge off the canvas rejects the whole rectangle, while the right and bottom
  // edges are clipped below.
  if (uint32_t(x1) >= uint32_t(kCanvasWidth) || uint32_t(y1) >= uint32_t(kCanvasHeight)) return;
  if (x2 > kCanvasWidth - 1) x2 = kCanvasWidth - 1;
  if (y2 > kCanvasHeight - 1) y2 = kCanvasHeight - 1;
  if (x2 < x1 || y2 < y1) return;
  const uint32_t n = uint32_t(x2 - x1 + 1);
  for (int32_t y = y1; y <= y2; ++y) {
    uint8_t* p = row(y) + x1;
    if (colour >= 0) {
      std::memset(p, uint8_t(colour), n);
    } else {
      const uint8_t mask = uint8_t(-int64_t(colour));
      for (uint32_t i = 0; i < n; ++i) p[i] ^= mask;
    }
  }
}

// Neighbouring sides share their corner pixel, so a negative colour inverts the corners of an
// ordinary frame twice and leaves them unchanged.
void frame_rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  draw_line(x1, y1, x2, y1, colour);
  draw_line(x2, y1, x2, y2, colour);
  draw_line(x2, y2, x1, y2, colour);
  draw_line(x1, y2, x1, y1, colour);
}

int32_t read_pixel(int32_t x, int32_t y) { return inside(x, y) ? row(y)[x] : x; }

// Drawing stores the rectangle and inverts it. Without draw the coordinates are ignored and the
// stored rectangle is inverted again, which restores the pixels if they have not changed in
// between.
void display_area_frame(bool draw, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (draw) {
    g_area_frame[0] = x1;
    g_area_frame[1] = y1;
    g_area_frame[2] = x2;
    g_area_frame[3] = y2;
  }
  fill_rect(g_area_frame[0], g_area_frame[1], g_area_frame[2], g_area_frame[3], -255);
}
