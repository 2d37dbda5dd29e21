// The colour picker of the editor tools: the colour of a pixel of a 640 x 480
// screen of display pixels, read back through the pixel format's component
// readers, so that the bytes are those the 16-bit pixel can show.
// Depends on ui (pixel format).
#include "tools/tools.h"
#include "ui/ui.h"

ColourPick colour_pick(const uint16_t* screen, int32_t x, int32_t y) {
  ColourPick pick;
  if (!screen || x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return pick;
  pick.pixel = screen[size_t(y) * kCanvasWidth + x];
  pick.red = pixel_red(pick.pixel);
  pick.green = pixel_green(pick.pixel);
  pick.blue = pixel_blue(pick.pixel);
  return pick;
}
