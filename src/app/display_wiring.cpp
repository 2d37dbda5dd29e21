// Connects the 2D layer to the display and to start-up: the canvas and the
// panel picture at step 3, the pixel format and surfaces at step 9.
// Depends on core (start-up, host input, configuration), the display layer and ui.
#include "app/wiring.h"

#include "core/config_files.h"
#include "core/host_input.h"
#include "platform/display/display.h"
#include "ui/ui.h"
#include "ui/widgets.h"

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
  x = mouse_x;
  y = mouse_y;
}

int32_t display_mode() { return display_mode_code; }

void tables_load() {
  text_state_reset();
  canvas_init();
  panels_load();
}

void display_2d_init() {
  pixel_format_set(11, 5, 0);
  UiDisplay d;
  d.surfaces_ready = surfaces_ready;
  d.lock = lock_surface;
  d.unlock = unlock_surface;
  d.flip = display_flip;
  d.wait_vertical_blank = wait_vertical_blank;
  d.mouse_position = mouse_position;
  d.display_mode = display_mode;
  ui_display_set(d);
  Surface s;
  if (lock_surface(SurfaceKind::back, s)) {
    display_pitch_set(s.pitch);
    unlock_surface(SurfaceKind::back);
  }
  // The kit's own boxes replace the plain ones once they can be drawn.
  widgets_install_hooks();
}

}  // namespace

void wire_display(StartupHooks& hooks) {
  hooks.tables_load = tables_load;
  hooks.display_2d_init = display_2d_init;
}
