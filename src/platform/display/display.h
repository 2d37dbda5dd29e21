// The display layer: the front and back buffers of the chosen display mode,
// 16 bits per pixel in RGB565 (red in the top 5 bits, green 6 bits). The
// renderer and the 2D layer draw into them between lock and unlock; a flip
// makes the back buffer the visible one and presents it through the host.
// Depends on the host layer (presentation, minimised state) and png_io.
#pragma once
#include <cstdint>
#include <string>

#include "platform/display/png_io.h"

enum class DisplayBuffer : uint8_t { front, back };

struct DisplayRect {
  int32_t x1, y1, x2, y2;  // x2 and y2 exclusive
};

// Allocates both buffers for a width x height mode, cleared to black. A
// second call with another size replaces them. False (with
// display_last_error) for a size outside 1..2048.
bool display_create(int32_t width, int32_t height);
bool display_ready();
int32_t display_width();
int32_t display_height();
// The last failure as text for the user.
const char* display_last_error();

// Pixel access: the buffer's first pixel and its row pitch in pixels. The
// buffers stay in memory while the display is lost, so a lock never fails
// once the display exists (nullptr before display_create).
uint16_t* display_lock(DisplayBuffer b, int32_t& pitch);
// Ends pixel access; unlocking the front buffer shows what was drawn on it.
void display_unlock(DisplayBuffer b);

// Fills a rectangle (clipped to the buffer; the whole buffer when r is null)
// with one colour; the front buffer is shown again afterwards.
void display_fill(DisplayBuffer b, const DisplayRect* r, uint16_t colour);
// Exchanges front and back and shows the new front buffer.
void display_flip();
// Shows the front buffer again (after a window change or a message box).
void display_present();

// Lost while the window is minimised: nothing is shown then, and the engine
// treats the mouse as absent. display_restore ends the loss when the window
// is back and tells whether it did.
bool display_lost();
bool display_restore();

// The front buffer as an RGB picture, and saved as a PNG file.
RgbImage display_front_image();
bool display_capture(const std::string& path);

constexpr uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
