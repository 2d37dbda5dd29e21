// The input box: a prompt above one text field that the user edits with
// the keyboard and the mouse; ends on Enter, Esc, the right button or the
// close box and gives the edited text back.
// Depends on the widgets, the canvas, fonts and core input.
#include <algorithm>

#include "core/host_input.h"
#include "ui/ui.h"
#include "ui/widgets.h"
#include "widgets_local.h"

using namespace widgets_detail;

namespace {

struct InputField {
  int32_t x, x2, m, t;       // window left and right, field top and bottom
  uint8_t back, ink;         // field background and text
  TextValue left, right;     // the text before and after the caret
};

void field_redraw(const InputField& f) {
  wait_vertical_blank();
  fill_clipped(f.x + 12, f.m, f.x2 - 12, f.t, f.back);
  TextValue whole;
  text_join(whole, f.left, f.right);
  text_colour_set(f.ink);
  write_text_at(whole, f.x + 16, f.m + 1);
}

// The caret: an underline on the field's bottom row under the character
// after it (a blank at the end of the text).
void caret_draw(const InputField& f, bool first) {
  TextValue c;
  if (f.right.len > 0) text_set(c, f.right.bytes, 1);
  else text_set(c, reinterpret_cast<const uint8_t*>(" "), 1);
  const int32_t a = f.x + (first ? 16 : 17) + text_width(f.left);
  draw_line(a, f.t, a + text_width(c) + (first ? 0 : 1), f.t, f.ink);
}

void caret_row_clear(const InputField& f) { draw_line(f.x + 16, f.t, f.x2 - 16, f.t, f.back); }

}  // namespace

TextValue& input_box(int32_t width, const TextValue& text, const TextValue& prompt_text) {
  // Callers ask for 400 or 500 pixels; a width beyond any screen is kept
  // small enough for the arithmetic below.
  width = std::clamp(width, 0, 1 << 16);
  flush_input();
  wait_mouse_release();
  TextValue prompt;
  text_copy(prompt, wrap_text(prompt_text));

  InputField f;
  f.back = panel_colour(86, 0);
  f.ink = panel_colour(85, 0);
  text_colour_set(f.ink);
  canvas_clear();

  const int32_t n = line_count(prompt);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t lw = bytes_width(line_at(prompt, j));
    if (lw > width) width = lw + 64;
  }
  const int32_t avg = text_width(make_text("Mm0wW")) / 5;
  const int32_t hh = line_height() / 2;
  f.x = (640 - width) / 2;
  const int32_t y = (480 - 8 * hh) / 2;
  f.x2 = f.x + width;
  f.m = y + 5 * hh;
  f.t = y + 7 * hh;

  draw_window(f.x, y - 2 * hh * n - 16, f.x2, y + 8 * hh, 1);
  controls_clear();
  text_colour_set(panel_colour(49, 0));
  for (int32_t j = 0; j < n; ++j) write_line_centred(line_at(prompt, j), f.x + width / 2, y - 2 * hh * n + 30 + 2 * hh * j);

  draw_control_frame(f.x + 8, f.m - 4, f.x2 - 12, f.t, kStyleField);
  text_colour_set(f.ink);
  fill_clipped(f.x + 12, f.m, f.x2 - 12, f.t, f.back);
  write_text_at(text, f.x + 16, f.m + 1);
  text_copy(f.left, text);
  f.right.len = 0;
  caret_draw(f, true);
  canvas_present_plain();

  for (;;) {
    take_key();
    const int32_t px = input_state.mouse_x;
    const int32_t hit = control_at_pointer();
    const uint32_t buttons = input_state.mouse_buttons;

    if ((buttons & 1) && px > f.x + 16 && px < f.x2 - 16) {
      TextValue whole;
      text_join(whole, f.left, f.right);
      const int32_t at = caret_from_click(whole.bytes, whole.len, px - f.x - 16);
      text_set(f.left, whole.bytes, at);
      text_set(f.right, whole.bytes + at, whole.len - at);
      caret_row_clear(f);
      caret_draw(f, false);
    }

    const int32_t s = input_state.key_scancode;
    // The keypad point arrives with Delete's scancode: it is typed.
    const bool keypad_point = s == kScanDelete && input_state.key_character.len == 1 && input_state.key_character.bytes[0] == '.';
    bool redraw = false;
    if (s == 0 || s == kScanEnter) {
      // nothing: no key, or Enter, which ends the box below
    } else if (s == kScanBackspace) {
      if (f.left.len > 0) --f.left.len;
      redraw = true;
    } else if (s == kScanDelete && !keypad_point) {
      if (f.right.len > 0) text_set(f.right, f.right.bytes + 1, f.right.len - 1);
      redraw = true;
    } else if (s == kScanHome) {
      text_join(f.right, f.left, f.right);
      f.left.len = 0;
      redraw = true;
    } else if (s == kScanEnd) {
      text_join(f.left, f.left, f.right);
      f.right.len = 0;
      redraw = true;
    } else if (s == kScanLeft) {
      if (f.left.len > 0) {
        TextValue moved;
        text_set(moved, f.left.bytes + f.left.len - 1, 1);
        --f.left.len;
        text_join(f.right, moved, f.right);
      }
      caret_row_clear(f);
    } else if (s == kScanRight) {
      if (f.right.len > 0) {
        TextValue moved;
        text_set(moved, f.right.bytes, 1);
        text_join(f.left, f.left, moved);
        text_set(f.right, f.right.bytes + 1, f.right.len - 1);
      }
      caret_row_clear(f);
    } else if (s != 1) {
      // Every character the keyboard delivers is typed, "|" included; the
      // text never grows past the field.
      TextValue whole;
      text_join(whole, f.left, f.right);
      if (text_width(whole) < width - 32 - avg) text_join(f.left, f.left, input_state.key_character);
      redraw = true;
    }
    if (redraw) field_redraw(f);
    if (s != 0) caret_draw(f, false);

    canvas_present();
    pump_messages();
    if ((buttons & 2) || s == kScanEnter || s == kScanEscape || ((buttons & 1) && hit == kCloseCode)) break;
    // No more input can come: the box ends as Esc would end it.
    if (!dialog_wait()) break;
  }

  canvas_clear();
  screen_clear();
  flush_input();
  wait_mouse_release();
  TextValue& r = *text_values.result;
  text_join(r, f.left, f.right);
  log_line("input: ", text_view(prompt_text));
  log_line("answer: ", text_view(r));
  return r;
}

TextValue& input_box(int32_t width, std::string_view text, std::string_view prompt) {
  TextValue* t = text_take();
  TextValue* p = text_take();
  text_assign(*t, text);
  text_assign(*p, prompt);
  TextValue& r = input_box(width, *t, *p);
  text_release(p);
  text_release(t);
  return r;
}
