// The message box: a question with two buttons, a notice left on screen
// while work goes on, and the call that closes a notice; and the hooks that
// turn the engine's own messages into these boxes.
// Depends on the widgets, the canvas, fonts, core input and automation.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/automation.h"
#include "core/host_input.h"
#include "core/user_messages.h"
#include "platform/host/host.h"
#include "ui/ui.h"
#include "ui/widgets.h"
#include "widgets_local.h"

using namespace widgets_detail;

namespace widgets_detail {

bool answer_through_log = false;

void log_line(std::string_view label, std::string_view text) {
  if (!automation_logging()) return;
  std::string line(label);
  line += text;
  automation_log(line);
}

}  // namespace widgets_detail

namespace {

bool g_hooks_installed = false;
// Set while a box is handed to the engine's hooks: should those hooks be
// the widgets' own, the box is not handed on again.
bool g_handing_on = false;

int32_t round4(int32_t v) { return v & ~3; }

void dialog_close() {
  canvas_clear();
  screen_clear();
  wait_mouse_release();
  flush_input();
}

std::string buttons_text(const TextValue& c1, const TextValue& c2) {
  return text_string(c1) + "|" + text_string(c2);
}

int32_t question(const TextValue& text, const TextValue& wrapped, const TextValue& c1, const TextValue& c2) {
  const int32_t bw1 = round4(text_width(c1)) + 4;
  const int32_t bw2 = round4(text_width(c2)) + 4;
  const int32_t n = line_count(wrapped);
  int32_t maxw = 0;
  for (int32_t j = 0; j < n; ++j) maxw = std::max(maxw, bytes_width(line_at(wrapped, j)));
  const int32_t m = line_height() + 6;
  int32_t inner = round4(maxw) + 4;
  do inner += 4;
  while (inner <= bw1 + bw2 + 64);
  const int32_t w = inner + 32;
  const int32_t h = m * (n + 4);
  const int32_t x = ((640 - w) / 4) * 2;
  const int32_t y = ((480 - h) / 4) * 2;

  canvas_clear();
  draw_window(x, y - 16, x + w, y + h, 0);
  controls_clear();
  const int32_t r = y + m * (n + 2);
  add_control(x + 12, r, x + bw1 + 24, r + m, kStyleButton);
  add_control(x + w - bw2 - 28, r, x + w - 16, r + m, kStyleButton);
  text_colour_set(panel_colour(37, 0));
  draw_caption(c1, 0);
  draw_caption(c2, 1);
  text_colour_set(panel_colour(49, 0));
  for (int32_t j = 0; j < n; ++j) write_line_centred(line_at(wrapped, j), x + w / 2, y + m / 2 + m + 2 + j * m);
  canvas_present_plain();

  if (answer_through_log) {
    // An automated run: the engine's message hook logs the box and gives
    // the input script's answer (or the default one) without waiting.
    int32_t answer = 1;
    if (!g_handing_on) {
      g_handing_on = true;
      answer = std::clamp(user_message(text_view(text), buttons_text(c1, c2)), 1, 2);
      g_handing_on = false;
    }
    dialog_close();
    return answer;
  }

  wait_mouse_release();
  flush_input();
  int32_t answer = 1;
  for (;;) {
    take_key();
    const int32_t hit = control_at_pointer();
    if (input_state.mouse_buttons != 0 && (hit == 0 || hit == 1)) {
      answer = hit + 1;
      break;
    }
    if (input_state.key_character.len == 1 && input_state.key_character.bytes[0] == '\r') {
      answer = 1;
      break;
    }
    if (input_state.key_scancode == kScanDelete) {
      answer = 2;
      break;
    }
    canvas_present();
    pump_messages();
    // Asked to end: the last button, as Escape would answer.
    if (input_state.end_requested) {
      answer = c2.len == 0 ? 1 : 2;
      break;
    }
    // No more input can come: the first button, as an automated run answers.
    if (!dialog_wait()) break;
  }
  dialog_close();
  return answer;
}

void notice(const TextValue& text, const TextValue& wrapped) {
  ui_state.pointer_hidden = true;
  if (line_count(wrapped) > 1) {
    const int32_t n = line_count(wrapped);
    int32_t maxw = 0;
    for (int32_t j = 0; j < n; ++j) maxw = std::max(maxw, bytes_width(line_at(wrapped, j)));
    const int32_t w = maxw + 32;
    const int32_t h = line_height() + 2;
    const int32_t height = h * (n + 3);
    const int32_t x = (640 - w) / 2;
    const int32_t y = (480 - height) / 2;
    canvas_clear();
    draw_window(x, y - 16, x + w, y + height, 0);
    text_colour_set(panel_colour(49, 0));
    for (int32_t j = 0; j < n; ++j) write_line_centred(line_at(wrapped, j), x + w / 2, y + h / 2 + h + 2 + j * h);
  } else {
    const int32_t tw = text_width(wrapped);
    const int32_t w = tw + tw / 2;
    const int32_t x = (640 - w) / 2;
    const int32_t y = (480 - 150) / 2;
    canvas_clear();
    draw_window(x, y, x + w, y + 150, 0);
    text_colour_set(panel_colour(49, 0));
    write_text_box(wrapped, x + 8, y + 24, x + w - 8, y + 134);
  }
  canvas_present_plain();
  if (answer_through_log && !g_handing_on) {
    g_handing_on = true;
    status_notice(text_view(text));
    g_handing_on = false;
  }
}

void notice_close() {
  ui_state.pointer_hidden = false;
  canvas_clear();
  screen_clear();
  if (answer_through_log && !g_handing_on) {
    g_handing_on = true;
    status_notice_close();
    g_handing_on = false;
  }
}

}  // namespace

// A single caption stands on both buttons, as the engine's own one-button
// boxes do.
int widget_message_hook(const TextValue& text, const TextValue& buttons) {
  TextValue c1, c2;
  text_copy(c1, field_get(buttons, 1, '|'));
  text_copy(c2, field_count(buttons, '|') > 1 ? field_get(buttons, 2, '|') : c1);
  if (c1.len == 0 && c2.len == 0) {
    // Without a caption the box would be a notice that cannot be answered.
    text_assign(c1, " OK ");
    text_assign(c2, " OK ");
  }
  const int32_t answer = message_box(text, c1, c2);
  // The terminal sees every box too, as a windowless run writes it.
  std::fprintf(stderr, "[message] %.*s [%.*s] -> %d\n", int(text.len), reinterpret_cast<const char*>(text.bytes),
               int(buttons.len), reinterpret_cast<const char*>(buttons.bytes), int(answer));
  return answer;
}

void widget_notice_hook(const TextValue& text) {
  const TextValue none{0, {}};
  message_box(text, none, none);
}

int32_t message_box(const TextValue& text, const TextValue& caption1, const TextValue& caption2) {
  TextValue wrapped;
  text_copy(wrapped, wrap_text(text));
  if (caption1.len > 0 || caption2.len > 0) return question(text, wrapped, caption1, caption2);
  if (text.len > 0) {
    notice(text, wrapped);
    return 0;
  }
  notice_close();
  return 0;
}

int32_t message_box(std::string_view text, std::string_view caption1, std::string_view caption2) {
  TextValue* t = text_take();
  TextValue* a = text_take();
  TextValue* b = text_take();
  text_assign(*t, text);
  text_assign(*a, caption1);
  text_assign(*b, caption2);
  const int32_t result = message_box(*t, *a, *b);
  text_release(b);
  text_release(a);
  text_release(t);
  return result;
}

void widgets_install_hooks() {
  // A headless or logged run keeps the automation's hooks: its boxes are
  // logged and answered without waiting for a person.
  answer_through_log = host_headless() || automation_logging();
  if (answer_through_log) return;
  set_message_box_hook(widget_message_hook);
  set_status_notice_hook(widget_notice_hook);
  g_hooks_installed = true;
}

void widgets_remove_hooks() {
  answer_through_log = false;
  if (!g_hooks_installed) return;
  set_message_box_hook(nullptr);
  set_status_notice_hook(nullptr);
  g_hooks_installed = false;
}
