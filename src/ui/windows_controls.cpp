// Windows, panels, buttons and fields drawn from the panel image; the control
// table and its hit test; in-place editing of one-line fields; minimizing
// the engine; word wrapping at 560 pixels.
// Depends on the canvas, panel image and fonts, core input and the display.
#include <algorithm>
#include <cstring>

#include "core/automation.h"
#include "core/host_input.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "ui/ui.h"
#include "ui/widgets.h"
#include "ui_local.h"
#include "widgets_local.h"

namespace {
// Every slot free, no window drawn yet.
constexpr ControlTable empty_control_table() {
  ControlTable t{};
  for (ControlRect& c : t.slots) c = ControlRect{kFreeSlot, 0, 0, 0};
  t.count = -1;
  return t;
}
}  // namespace

ControlTable controls = empty_control_table();

namespace widgets_detail {

void panel_copy(int32_t px, int32_t py, int32_t w, int32_t h, int32_t x, int32_t y, bool transparent) {
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* out = canvas_row(y + r);
    if (!out) continue;
    for (int32_t c = 0; c < w; ++c) {
      const int32_t cx = x + c;
      if (cx < 0 || cx >= kCanvasWidth) continue;
      const uint8_t p = panel_colour(px + c, py + r);
      if (transparent && p == 0) continue;
      out[cx] = p;
    }
  }
}

void fill_clipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  fill_rect(std::max(x1, 0), std::max(y1, 0), x2, y2, colour);
}

bool dialog_wait() {
  if (input_wait()) return true;
  // Keys the script typed last are still to be taken.
  return !key_ring_empty();
}

int32_t caret_from_click(const uint8_t* text, int32_t len, int32_t offset) {
  for (int32_t n = 1; n <= len; ++n)
    if (text_width_bytes(text, n) > offset) return n - 1;
  return len;
}

void text_set(TextValue& t, const uint8_t* bytes, int32_t n) {
  n = std::clamp(n, 0, kTextCapacity);
  if (n > 0) std::memmove(t.bytes, bytes, size_t(n));
  t.len = n;
}

void text_join(TextValue& t, const TextValue& a, const TextValue& b) {
  TextValue r;
  text_set(r, a.bytes, a.len);
  const int32_t room = kTextCapacity - r.len;
  const int32_t n = std::clamp(b.len, 0, room);
  if (n > 0) std::memcpy(r.bytes + r.len, b.bytes, size_t(n));
  r.len += n;
  text_set(t, r.bytes, r.len);
}

int32_t line_count(const TextValue& text) {
  const int32_t len = std::clamp(text.len, 0, kTextCapacity);
  int32_t n = 1;
  for (int32_t i = 0; i < len; ++i) n += text.bytes[i] == '|';
  return n;
}

std::string_view line_at(const TextValue& text, int32_t j) {
  const int32_t len = std::clamp(text.len, 0, kTextCapacity);
  const char* b = reinterpret_cast<const char*>(text.bytes);
  int32_t start = 0;
  for (int32_t i = 0; i < len && j > 0; ++i)
    if (b[i] == '|') {
      --j;
      start = i + 1;
    }
  if (j > 0) return {};
  int32_t end = start;
  while (end < len && b[end] != '|') ++end;
  return std::string_view(b + start, size_t(end - start));
}

int32_t bytes_width(std::string_view s) {
  return text_width_bytes(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
}

void write_line_centred(std::string_view line, int32_t cx, int32_t cy) {
  TextValue t;
  text_assign(t, line);
  write_text_centred(text_trim(t), cx, cy);
}

}  // namespace widgets_detail

using namespace widgets_detail;

namespace {

// Tile columns of the frame pieces in the panel image's first rows: corner
// top-left, top edge, corner top-right, left edge, right edge, corner
// bottom-left, bottom edge, corner bottom-right.
struct FrameTiles {
  int32_t top_left, top, top_right, left, right, bottom_left, bottom, bottom_right;
};
constexpr FrameTiles kWindowTiles = {0, 4, 8, 12, 20, 24, 28, 32};
constexpr FrameTiles kButtonTiles = {36, 40, 44, 48, 56, 60, 64, 68};
constexpr FrameTiles kFieldTiles = {72, 76, 80, 84, 92, 96, 100, 104};

// Panel image regions and colour samples of the windows.
constexpr int32_t kTitleBarTop = 4, kTitleBarWidth = 128, kTitleBarHeight = 22;
constexpr int32_t kWindowButtonsTop = 26, kWindowButtonsWidth = 34, kWindowButtonsHeight = 14;
constexpr int32_t kCloseAndMinimiseX = 0, kMinimiseOnlyX = 34;
constexpr int32_t kMinimiseShift = 18;

int16_t to16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Coordinates far off the canvas are drawn as if at this distance: the
// arithmetic below stays inside 32 bits and nothing of them would show.
constexpr int32_t kFarOff = 1 << 16;
void clamp_far(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  x1 = std::clamp(x1, -kFarOff, kFarOff);
  y1 = std::clamp(y1, -kFarOff, kFarOff);
  x2 = std::clamp(x2, -kFarOff, kFarOff);
  y2 = std::clamp(y2, -kFarOff, kFarOff);
}

// The window frame of draw_window and draw_panel: align, fill, tiles. The
// aligned corners are returned for the title bar.
void window_body(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  clamp_far(x1, y1, x2, y2);
  // Rounded down (toward minus infinity) to a multiple of 4; x2 and y2 then
  // one tile further in, so the frame's last tile ends inside the request.
  x1 &= ~3;
  y1 &= ~3;
  x2 = (x2 & ~3) - 4;
  y2 = (y2 & ~3) - 4;
  fill_clipped(x1, y1, x2, y2, panel_colour(0, 0));
  for (int32_t x = x1; x <= x2; x += 4) {
    panel_tile(kWindowTiles.top, x, y1);
    panel_tile(kWindowTiles.bottom, x, y2);
  }
  for (int32_t y = y1; y <= y2; y += 4) {
    panel_tile(kWindowTiles.left, x1, y);
    panel_tile(kWindowTiles.right, x2, y);
  }
  panel_tile(kWindowTiles.top_left, x1, y1);
  panel_tile(kWindowTiles.top_right, x2, y1);
  panel_tile(kWindowTiles.bottom_left, x1, y2);
  panel_tile(kWindowTiles.bottom_right, x2, y2);
}

void control_frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const FrameTiles& t) {
  clamp_far(x1, y1, x2, y2);
  // At least one tile of each edge, however small the control.
  int32_t x = x1;
  do {
    panel_tile(t.top, x, y1);
    panel_tile(t.bottom, x, y2 - 4);
    x += 4;
  } while (x <= x2 - 4);
  int32_t y = y1;
  do {
    panel_tile(t.left, x1, y);
    panel_tile(t.right, x2 - 4, y);
    y += 4;
  } while (y <= y2 - 4);
  panel_tile(t.top_left, x1, y1);
  panel_tile(t.top_right, x2 - 4, y1);
  panel_tile(t.bottom_left, x1, y2 - 4);
  panel_tile(t.bottom_right, x2 - 4, y2 - 4);
}

bool slot_used(int32_t index) {
  return index >= 0 && index < kControlSlots && controls.slots[index].x1 != kFreeSlot;
}
bool slot_is_field(int32_t index) { return (uint16_t(controls.slots[index].x1) & kFieldBit) != 0; }

// The slot's rectangle with x1 read without its field bit.
void slot_rect(int32_t index, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  const ControlRect& c = controls.slots[index];
  x1 = int32_t(uint16_t(c.x1) & 0x7FFF);
  y1 = c.y1;
  x2 = c.x2;
  y2 = c.y2;
}

bool surfaces_ready() { return ui_detail::display.surfaces_ready && ui_detail::display.surfaces_ready(); }

bool inside(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

}  // namespace

void draw_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t closable) {
  window_body(x1, y1, x2, y2);
  fill_clipped(x1 + 3, y1 + 3, x2 + 1, y1 + 23, panel_colour(28, 3));
  panel_copy(0, kTitleBarTop, kTitleBarWidth, kTitleBarHeight, x1 + 2, y1 + 2, true);
  panel_copy(closable ? kCloseAndMinimiseX : kMinimiseOnlyX, kWindowButtonsTop, kWindowButtonsWidth,
             kWindowButtonsHeight, x2 - 36, y1 + 6, false);
  controls.close_x1 = x2 - 18;
  controls.close_y1 = y1 + 6;
  controls.close_x2 = x2 - 3;
  controls.close_y2 = y1 + 21;
  controls.closable = closable != 0;
  // The click that opened the window must not act on it.
  wait_mouse_release();
}

void draw_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { window_body(x1, y1, x2, y2); }

void controls_clear() {
  for (ControlRect& c : controls.slots) c = ControlRect{kFreeSlot, 0, 0, 0};
  controls.count = -1;
}

void draw_control_frame(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t style) {
  control_frame(x1, y1, x2, y2, style == kStyleField ? kFieldTiles : kButtonTiles);
}

int32_t add_control(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t style) {
  clamp_far(x1, y1, x2, y2);
  const bool field = style == kStyleField;
  fill_clipped(x1, y1, x2 - 4, y2 - 4, field ? panel_colour(88, 0) : panel_colour(52, 0));
  draw_control_frame(x1, y1, x2, y2, style);
  int32_t index = 0;
  while (index < kControlSlots && controls.slots[index].x1 != kFreeSlot) ++index;
  // A full table keeps the 50 it has: writing past it would overwrite the
  // window-button state.
  if (index == kControlSlots) return -1;
  // x1 keeps 15 bits beside the field bit; a control left of the canvas is
  // stored at 0, never as the free mark.
  const uint16_t stored_x1 = uint16_t(std::clamp(x1, 0, 0x7FFE)) | (field ? kFieldBit : 0);
  controls.slots[index] = ControlRect{int16_t(stored_x1), to16(y1), to16(x2), to16(y2)};
  ++controls.count;
  return index;
}

void draw_caption(const TextValue& text, int32_t index) {
  if (text.len <= 0 || !slot_used(index) || slot_is_field(index)) return;
  int32_t x1, y1, x2, y2;
  slot_rect(index, x1, y1, x2, y2);
  const int32_t left = x1 + (x2 - x1 - text_width(text)) / 2 + (letter_spacing() + 1) / 2;
  const int32_t top =
      font_current().width_mode == 255 ? y1 + (y2 - y1 - 7) / 2 : y1 + (y2 - y1 - line_height() + 2) / 2;
  write_text_at(text, left, top);
}

void show_field_text(const TextValue& text, int32_t index) {
  if (!slot_used(index)) return;
  int32_t x1, y1, x2, y2;
  slot_rect(index, x1, y1, x2, y2);
  if (!slot_is_field(index)) {
    fill_clipped(x1 + 4, y1 + 4, x2 - 5, y2 - 5, kColourSilver);
    draw_caption(text, index);
    return;
  }
  fill_clipped(x1 + 2, y1 + 4, x2 - 4, y2 - 4, kColourSilver);
  const int32_t b1 = y1 + 2, b2 = y2 - 2;
  write_text_at(text, x1 + 4, b1 + (b2 - b1 - line_height()) / 2 + 1);
}

TextValue& edit_field_step(const TextValue& state, const TextValue& key, int32_t index) {
  TextValue& r = *text_values.result;
  if ((modifiers() & (4 | 8)) || !slot_used(index) || !slot_is_field(index)) {
    text_copy(r, state);
    return r;
  }
  // left|right: split at the first "|" (typing never adds one).
  TextValue left, right;
  const int32_t len = std::clamp(state.len, 0, kTextCapacity);
  int32_t bar = 0;
  while (bar < len && state.bytes[bar] != '|') ++bar;
  text_set(left, state.bytes, bar);
  text_set(right, state.bytes + std::min(bar + 1, len), len - std::min(bar + 1, len));

  int32_t x1, y1, x2, y2;
  slot_rect(index, x1, y1, x2, y2);
  const int32_t a1 = x1 + 2, b1 = y1 + 2, a2 = x2 - 2, b2 = y2 - 2;
  const int32_t u = a1 + 2;
  const int32_t usable = (a2 - 2) - u + 1;
  const int32_t t = b1 + (b2 - b1 - line_height()) / 2 + 1;

  if ((input_state.mouse_buttons & 1) && input_state.mouse_x > u && input_state.mouse_x < a2 - 2 && input_state.mouse_y > b1 && input_state.mouse_y < b2) {
    TextValue whole;
    text_join(whole, left, right);
    const int32_t n = caret_from_click(whole.bytes, whole.len, input_state.mouse_x - u);
    text_set(left, whole.bytes, n);
    text_set(right, whole.bytes + n, whole.len - n);
  }

  const bool bar_key = key.len == 1 && key.bytes[0] == '|';
  // The keypad point arrives with Delete's scancode: it types a point and
  // deletes nothing.
  const bool keypad_point = key.len == 1 && key.bytes[0] == '.';
  if (input_state.key_scancode != 0 && !bar_key) {
    switch (input_state.key_scancode) {
      case kScanBackspace:
        if (left.len > 0) --left.len;
        break;
      case kScanDelete:
        if (!keypad_point && right.len > 0) text_set(right, right.bytes + 1, right.len - 1);
        break;
      case kScanHome:
        text_join(right, left, right);
        left.len = 0;
        break;
      case kScanEnd:
        text_join(left, left, right);
        right.len = 0;
        break;
      case kScanLeft:
        if (left.len > 0) {
          TextValue moved;
          text_set(moved, left.bytes + left.len - 1, 1);
          --left.len;
          text_join(right, moved, right);
        }
        break;
      case kScanRight:
        if (right.len > 0) {
          TextValue moved;
          text_set(moved, right.bytes, 1);
          text_join(left, left, moved);
          text_set(right, right.bytes + 1, right.len - 1);
        }
        break;
      default:
        break;
    }
    const int32_t s = input_state.key_scancode;
    const bool editing_key = s == kScanEscape || s == kScanBackspace || s == kScanEnter || s == kScanHome ||
                             s == kScanUp || s == kScanPageUp || s == kScanLeft || s == kScanRight || s == kScanEnd ||
                             s == kScanDown || s == kScanPageDown || s == kScanDelete ||
                             (s >= kScanF1 && s <= kScanF10);
    if (keypad_point || !editing_key) {
      TextValue typed;
      text_join(typed, left, key);
      text_join(typed, typed, right);
      if (text_width(typed) <= usable) text_join(left, left, key);
    }
  }

  fill_clipped(a1, b1 + 2, a2 - 2, b2 - 2, kColourSilver);
  TextValue whole;
  text_join(whole, left, right);
  write_text_at(whole, u, t);
  const int32_t caret_x = u + text_width(left) - 1;
  draw_line(caret_x, t, caret_x, t + line_height(), panel_colour(37, 0));

  // left|right, cut at the capacity like every text result.
  TextValue bar_text;
  text_set(bar_text, reinterpret_cast<const uint8_t*>("|"), 1);
  text_join(r, left, bar_text);
  text_join(r, r, right);
  return r;
}

void minimise_application() {
  // The window goes down to the task bar; the engine polls until the user
  // brings it back (or an input script restores it), then restores the
  // display, polling between tries.
  input_state.reactivated = false;
  host_window_minimise();
  pump_messages();
  while (host_minimised()) {
    pump_messages();
    if (!input_wait()) break;
  }
  while (!display_restore()) {
    pump_messages();
    if (!input_wait()) break;
  }
}

int32_t control_at_pointer() {
  if (!surfaces_ready()) return -1;
  const int32_t px = input_state.mouse_x, py = input_state.mouse_y;
  if (controls.closable && inside(px, py, controls.close_x1, controls.close_y1, controls.close_x2, controls.close_y2))
    return kCloseCode;
  if (input_state.mouse_buttons == 1 && inside(px, py, controls.close_x1 - kMinimiseShift, controls.close_y1,
                                   controls.close_x2 - kMinimiseShift, controls.close_y2)) {
    wait_mouse_release();
    minimise_application();
    wait_mouse_release();
    return -1;
  }
  for (int32_t i = 0; i < kControlSlots; ++i) {
    if (!slot_used(i)) continue;
    int32_t x1, y1, x2, y2;
    slot_rect(i, x1, y1, x2, y2);
    if (inside(px, py, x1, y1, x2, y2)) return i;
  }
  return -1;
}

TextValue& wrap_text(const TextValue& text) {
  TextValue result, line;
  result.len = line.len = 0;
  const int32_t len = std::clamp(text.len, 0, kTextCapacity);
  auto append = [](TextValue& t, const uint8_t* b, int32_t n) {
    const int32_t k = std::min(n, kTextCapacity - t.len);
    if (k > 0) std::memcpy(t.bytes + t.len, b, size_t(k));
    t.len += std::max(k, 0);
  };
  static const uint8_t kBlank = ' ', kBar = '|';
  int32_t start = 0;
  for (;;) {
    int32_t end = start;
    while (end < len && text.bytes[end] != ' ') ++end;
    const uint8_t* w = text.bytes + start;
    const int32_t wn = end - start;
    append(line, w, wn);
    append(line, &kBlank, 1);
    if (std::memchr(w, '|', size_t(wn))) {
      // A word holding the caller's "|" ends the running line: the words
      // after it count from an empty line.
      line.len = 0;
    } else if (text_width(line) > kWrapWidth) {
      // The word does not fit: the line breaks before it and starts with it.
      append(result, &kBar, 1);
      line.len = 0;
      append(line, w, wn);
      append(line, &kBlank, 1);
    }
    append(result, w, wn);
    append(result, &kBlank, 1);
    if (end >= len) break;
    start = end + 1;
  }
  text_copy(*text_values.result, result);
  return *text_values.result;
}
