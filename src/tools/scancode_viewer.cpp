// The scancode viewer (run mode 10): the set-1 scancode of every key typed,
// in decimal in the middle of the screen, until Escape.
// Depends on ui (canvas, message box), scene (fonts) and core input.
#include "core/host_input.h"
#include "scene/scene.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/ui.h"
#include "ui/widgets.h"

void scancode_viewer() {
  canvas_clear();
  message_box("Press any key to show the scancode||", "", "");
  for (;;) {
    take_key();
    const int32_t code = input_state.key_scancode;
    if (code > 0) {
      // Escape is shown too before the viewer ends.
      fill_rect(300, 250, 340, 270, kColourBlack);
      text_colour_set(kColourWhite);
      write_text_centred(int_to_text(code), 320, 260);
    }
    canvas_present();
    pump_messages();
    if (code == 1) break;
    if (!tools_detail::tool_wait()) break;
  }
  message_box("", "", "");
}
