// The option menu: a window with one button per choice, picked with the
// mouse or the function keys, left with Esc or the close box.
// Depends on the widgets, the canvas, fonts and core input.
#include <algorithm>
#include <string>

#include "core/host_input.h"
#include "ui/ui.h"
#include "ui/widgets.h"
#include "widgets_local.h"

using namespace widgets_detail;

int32_t option_menu(const TextValue& choices) {
  // The choices go to list array entries 1..n; the array ends at 512.
  const int32_t n = std::min(line_count(choices), kListArraySize - 1);
  for (int32_t i = 0; i < n; ++i) text_assign(text_values.list_array[i + 1], line_at(choices, i));
  canvas_clear();
  text_colour_set(panel_colour(38, 0));

  const int32_t step = line_height() + 9;
  const int32_t x = (640 - 500) / 2;
  const int32_t y = (480 - n * step) / 2;
  draw_window(x - 8, y - 32, x + 508, y + n * step + 8, 1);
  controls_clear();
  for (int32_t i = 0; i < n; ++i) {
    const int32_t top = y + i * step;
    const int32_t index = add_control(x, top, x + 500, top + line_height() + 8, kStyleButton);
    draw_caption(text_values.list_array[i + 1], index);
  }
  canvas_present_plain();

  int32_t index = -1;
  for (;;) {
    take_key();
    const int32_t hit = control_at_pointer();
    const int32_t s = input_state.key_scancode;
    if (input_state.mouse_buttons == 1 && hit >= 0) {
      index = hit;
      break;
    }
    if (s >= kScanF1 && s <= kScanNumLock) {  // F1-F10 and the key after them
      index = s - kScanF1;
      break;
    }
    if (s >= kScanSysRq && s <= kScanF12) {  // F11 gives 13, F12 14
      index = 10 + (s - kScanSysRq);
      break;
    }
    if (s == kScanEscape) break;
    canvas_present();
    pump_messages();
    // No more input can come: the menu ends as Esc would end it.
    if (!dialog_wait()) break;
  }

  canvas_clear();
  screen_clear();
  wait_mouse_release();
  // In 32 bits, as callers compare it: the close code gives -2147483648.
  const int32_t result = int32_t(uint32_t(index) + 1u);
  log_line("menu: ", text_view(choices));
  log_line("answer: ", std::to_string(result));
  return result;
}

int32_t option_menu(std::string_view choices) {
  TextValue* t = text_take();
  text_assign(*t, choices);
  const int32_t result = option_menu(*t);
  text_release(t);
  return result;
}
