// The display's two RGB565 buffers, their fills and flips, the lost state
// that follows the minimised window, and frame capture.
// Depends on the host layer and png_io.
#include "platform/display/display.h"

#include <algorithm>
#include <vector>

#include "platform/host/host.h"

namespace {
// Keeps two equally sized pixel buffers behind a front and a back pointer, so a flip swaps
// pointers and copies no pixels. display_create has to run first: until it points both into the
// vectors they are null, which fills, flips and captures test for. Unlocking or filling the front
// buffer, flipping and presenting all go through show_front, which sends nothing to the host while
// the display is lost.
struct Display {
  std::vector<uint16_t> a, b;
  uint16_t* front = nullptr;
  uint16_t* back = nullptr;
  int32_t width = 0, height = 0;
  bool lost = false;
  std::string error;
};
Display g;

uint16_t* buffer(DisplayBuffer which) { return which == DisplayBuffer::front ? g.front : g.back; }

void show_front() {
  if (!g.front || display_lost()) return;
  host_present(g.front, g.width, g.height, g.width);
}
}  // namespace

bool display_create(int32_t width, int32_t height) {
  if (width < 1 || height < 1 || width > 2048 || height > 2048) {
    g.error = "The display mode " + std::to_string(width) + " x " + std::to_string(height) + " is not available";
    return false;
  }
  const size_t n = size_t(width) * size_t(height);
  g.a.assign(n, 0);
  g.b.assign(n, 0);
  g.front = g.a.data();
  g.back = g.b.data();
  g.width = width;
  g.height = height;
  g.lost = false;
  g.error.clear();
  host_picture_size(width, height);
  return true;
}

bool display_ready() { return g.front != nullptr; }
int32_t display_width() { return g.width; }
int32_t display_height() { return g.height; }
const char* display_last_error() { return g.error.c_str(); }

uint16_t* display_lock(DisplayBuffer b, int32_t& pitch) {
  pitch = g.width;
  return buffer(b);
}

void display_unlock(DisplayBuffer b) {
  if (b == DisplayBuffer::front) show_front();
}

void display_fill(DisplayBuffer which, const DisplayRect* r, uint16_t colour) {
  uint16_t* p = buffer(which);
  if (!p) return;
  int32_t x1 = 0, y1 = 0, x2 = g.width, y2 = g.height;
  if (r) {
    x1 = std::max(r->x1, 0);
    y1 = std::max(r->y1, 0);
    x2 = std::min(r->x2, g.width);
    y2 = std::min(r->y2, g.height);
  }
  // Clipping can leave x2 below x1; the max then gives an empty range instead of a reversed one,
  // so x1 = 10 with x2 = 5 fills from 10 to 10.
  for (int32_t y = y1; y < y2; ++y) std::fill(p + size_t(y) * g.width + x1, p + size_t(y) * g.width + std::max(x1, x2), colour);
  if (which == DisplayBuffer::front) show_front();
}

void display_flip() {
  if (!g.front) return;
  // The swap happens even while the display is lost. A back buffer pointer locked earlier now
  // addresses the front picture.
  std::swap(g.front, g.back);
  show_front();
}

void display_present() { show_front(); }

bool display_lost() {
  // The loss is latched: it outlasts the window's return until display_restore clears it.
  if (host_minimised()) g.lost = true;
  return g.lost;
}

bool display_restore() {
  if (host_minimised()) return false;
  if (g.lost) {
    g.lost = false;
    show_front();
  }
  return true;
}

RgbImage display_front_image() {
  if (!g.front) return {};
  return rgb565_to_image(g.front, g.width, g.height, g.width);
}

bool display_capture(const std::string& path) {
  if (!g.front) return false;
  return png_write(path, display_front_image());
}
