// The 2D layer's display hooks on the engine's own display buffers: the
// surfaces are the display's RGB565 front and back buffers.
// Depends on core (host input, configuration) and the display layer.
#include "core/config_files.h"
#include "core/host_input.h"
#include "platform/display/display.h"
#include "ui/ui.h"

namespace {

DisplayBuffer buffer_of(SurfaceKind k) { return k == SurfaceKind::front ? DisplayBuffer::front : DisplayBuffer::back; }

bool surfaces_ready() { return display_ready() && !display_lost(); }

bool lock_surface(SurfaceKind which, Surface& out) {
  if (!display_ready()) return false;
  if (display_lost()) display_restore();
  int32_t pitch_pixels = 0;
  uint16_t* p = display_lock(buffer_of(which), pitch_pixels);
  if (!p) return false;
  out.pixels = reinterpret_cast<uint8_t*>(p);
  out.pitch = pitch_pixels * 2;
  out.width = display_width();
  out.height = display_height();
  return true;
}

void unlock_surface(SurfaceKind which) { display_unlock(buffer_of(which)); }

void mouse_position(int32_t& x, int32_t& y) {
  x = input_state.mouse_x;
  y = input_state.mouse_y;
}

int32_t display_mode() { return config_state.display_mode_code; }

}  // namespace

UiDisplay ui_display_of_buffers() {
  UiDisplay d;
  d.surfaces_ready = surfaces_ready;
  d.lock = lock_surface;
  d.unlock = unlock_surface;
  d.flip = display_flip;
  d.wait_vertical_blank = wait_vertical_blank;
  d.mouse_position = mouse_position;
  d.display_mode = display_mode;
  return d;
}
