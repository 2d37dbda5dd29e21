// The display-area tool (run mode 14): the pictures of the frame elements
// behind an inverted rectangle whose corners are dragged with the mouse. The
// upper-left corner snaps to multiples of 8 and the lower-right one to one
// less, so the area is always whole 8-pixel cells. The dispatcher writes the
// rectangle into the current element's display-area field and saves.
// Depends on ui (canvas, pictures, fonts), core (records, input).
#include <string>

#include "core/element_record.h"
#include "core/host_input.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/fonts.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kFrameType = 6;

void show_coordinates(const int32_t a[4]) {
  const std::string text = std::to_string(a[0]) + "," + std::to_string(a[1]) + "/" + std::to_string(a[2]) + "," +
                           std::to_string(a[3]) + " (" + std::to_string(a[2] - a[0] + 1) + "x" +
                           std::to_string(a[3] - a[1] + 1) + ")";
  fill_rect(200, 434, 440, 450, kColourBlack);
  write_text_centred(make_text(text), 320, 442);
  display_area_frame(true, a[0], a[1], a[2], a[3]);
}

}  // namespace

void draw_frame_elements() {
  key_ring_clear();
  canvas_clear();
  for (int32_t i = 0; i <= elements.last && i < kElementTableSize; ++i) {
    const TextValue& record = text_values.element_table[i];
    if (text_to_int(field_get(record, 36, '|')) != kFrameType) continue;
    pcx_to_rect(field_get(record, 2, '|'), 0, 0, 639, 479);
  }
}

void display_area_drag(int32_t area[4], int32_t px, int32_t py) {
  int32_t& x1 = area[0];
  int32_t& y1 = area[1];
  int32_t& x2 = area[2];
  int32_t& y2 = area[3];
  const int64_t d1 = int64_t(px - x1) * (px - x1) + int64_t(py - y1) * (py - y1);
  const int64_t d2 = int64_t(px - x2) * (px - x2) + int64_t(py - y2) * (py - y2);
  if (d1 <= d2) {
    x1 = px & ~7;
    y1 = py & ~7;
    if (x2 < x1) x1 = x2 - 7;
    if (y2 < y1) y1 = y2 - 7;
  } else {
    x2 = (px & ~7) - 1;
    y2 = (py & ~7) - 1;
    if (x1 > x2) x2 = x1 + 7;
    if (y1 > y2) y2 = y1 + 7;
  }
}

void display_area_tool(int32_t area[4]) {
  text_colour_set(kColourWhite);
  write_text_centred(make_text("Drag UpLeft/DnRight corners to set the active display area"), 320, 426);
  canvas_present_plain();
  for (;;) {
    show_coordinates(area);
    bool escape = false;
    for (;;) {
      take_key();
      if (input_state.key_scancode == 1) {
        escape = true;
        break;
      }
      canvas_present();
      pump_messages();
      if (input_state.mouse_buttons != 0) break;
      if (!tools_detail::tool_wait()) {
        escape = true;
        break;
      }
    }
    if (escape) break;
    display_area_drag(area, input_state.mouse_x + 1, input_state.mouse_y + 1);
    display_area_frame(false);
  }
  screen_clear();
  display_area_frame(false);
}

void display_area_setup(int32_t area[4]) {
  draw_frame_elements();
  display_area_tool(area);
}
