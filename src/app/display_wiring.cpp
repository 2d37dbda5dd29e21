// Connects the 2D layer to the display and to start-up: the canvas and the
// panel picture at step 3, the pixel format and surfaces at step 9.
// Depends on core (start-up) and ui.
#include "app/wiring.h"

#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

void tables_load() {
  text_state_reset();
  canvas_init();
  panels_load();
}

void display_2d_init() {
  pixel_format_set(11, 5, 0);
  const UiDisplay d = ui_display_of_buffers();
  ui_display_set(d);
  Surface s;
  if (d.lock(SurfaceKind::back, s)) {
    display_pitch_set(s.pitch);
    d.unlock(SurfaceKind::back);
  }
  // The kit's own boxes replace the plain ones once they can be drawn.
  widgets_install_hooks();
}

}  // namespace

void wire_display(StartupHooks& hooks) {
  hooks.tables_load = tables_load;
  hooks.display_2d_init = display_2d_init;
}
