// The collision-channel editor (run mode 2): the project's elements as a
// table of pair cells coloured by their collision channel, with the elements'
// pictures along the left column and the bottom row. Clicks step a pair's
// channel; the table is kept symmetric so that a pair reads the same from
// either element. The dispatcher saves the project (and with it the
// collision file) afterwards.
// Depends on ui (canvas, text), scene (fonts, model previews), simulation
// (channel colours), project (records) and core input.
#include <algorithm>
#include <cstdint>

#include "core/arena.h"
#include "core/files.h"
#include "core/host_input.h"
#include "project/project.h"
#include "scene/scene.h"
#include "simulation/collisions.h"
#include "tools/tools.h"
#include "tools/tools_local.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// The editor also compares the canvas pixel under the mouse with this value to choose its label,
// so the fill and that test must keep using the same number.
constexpr int32_t kColourUnsupported = 2;

// Element types that take part in collisions.
bool supported_type(int32_t type) {
  switch (type) {
    case kTypeCamera:
    case kType3dShape:
    case kTypeFlatShape:
    case kTypeShadow:
    case kTypeVisual:
    case kTypeMeshSequence:
      return true;
    default:
      return false;
  }
}

int32_t element_type_of(int32_t e) { return text_to_int(field_get(text_values.element_table[e], kFieldType, '|')); }

// Rows are 256 bytes apart, so pair (2, 3) lies at offset 515. Nothing is checked here: both
// indices must be within 0 to 255.
uint8_t* channel_byte(int32_t i, int32_t j) { return area_base(Area::collision_table) + 256 * i + j; }

// Integer division rounding toward minus infinity: a pointer in the left or
// top margin is outside the table, not in its first column or row.
int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Cell {
  int32_t x1, y1, x2, y2;
};

// The far corner stops 2 short of the next cell's origin, which leaves a gap between neighbours:
// with a width of 91 and left at 1, column 0 runs from 1 to 90 and column 1 starts at 92.
Cell cell_of(const CollisionGrid& g, int32_t row, int32_t column) {
  const int32_t x = g.left + column * g.width;
  const int32_t y = g.top + row * g.height;
  return {x, y, x + g.width - 2, y + g.height - 2};
}

// The types are tested before the table is read, so a channel stored for an unsupported pair is
// not shown.
int32_t pair_colour(int32_t i, int32_t j) {
  if (!supported_type(element_type_of(i)) || !supported_type(element_type_of(j))) return kColourUnsupported;
  const int32_t channel = *channel_byte(i, j);
  return channel == 0 ? kColourGrey : channel_colour_value(channel);
}

void fill_pair(const CollisionGrid& g, int32_t i, int32_t j) {
  const Cell c = cell_of(g, i, j);
  fill_rect(c.x1, c.y1, c.x2, c.y2, pair_colour(i, j));
}

// Types without a case here get the frame alone. The frame comes last so that the picture cannot
// cover it; it is red when bit 0 of the element's flags is set.
void draw_icon(const CollisionGrid& g, int32_t row, int32_t column, int32_t e) {
  const Cell c = cell_of(g, row, column);
  TextValue* aspect = text_take();
  text_copy(*aspect, field_get(text_values.element_table[e], kFieldAspect, '|'));
  switch (element_type_of(e)) {
    case kTypeVisual:
      model_preview(*aspect, true, c.x1, c.y1, c.x2, c.y2);
      break;
    case kTypeFlatShape:
      pcx_to_rect(*aspect, c.x1, c.y1, c.x2, c.y2);
      break;
    case kTypeCamera:
      camera_preview(*aspect, c.x1, c.y1, c.x2, c.y2);
      break;
    default:
      break;
  }
  text_release(aspect);
  const bool on = (text_to_int(field_get(text_values.element_table[e], kFieldFlags, '|')) & 1) != 0;
  frame_rect(c.x1, c.y1, c.x2, c.y2, on ? kColourRed : kColourGrey);
}

// Drawn by XOR, so a second call with the same position restores the canvas. Calls must come in
// pairs around each present.
void trace_lines(int32_t x, int32_t y) {
  draw_line_xor_recursive(0, y, kCanvasWidth - 1, y);
  draw_line_xor_recursive(x, 0, x, kCanvasHeight - 1);
}

}  // namespace

// The half with row < column is the master: it is copied over the other half, and the diagonal is
// cleared. An edit written only to the lower half would be lost here.
void collision_table_symmetric() {
  for (int32_t i = 0; i < 256; ++i) {
    *channel_byte(i, i) = 0;
    for (int32_t j = i + 1; j < 256; ++j) *channel_byte(j, i) = *channel_byte(i, j);
  }
}

// Cells get whole pixels and the remainder is split into margins. On the 640 x 480 canvas 7
// elements give cells of 91 x 68, with left 1 and top 2. The lower clamp keeps the divisions from
// dividing by zero.
CollisionGrid collision_grid(int32_t elements) {
  CollisionGrid g{};
  g.count = std::clamp(elements, 1, kMaxElements);
  g.height = kCanvasHeight / g.count;
  g.width = kCanvasWidth / g.count;
  g.top = (kCanvasHeight - g.count * g.height) / 2;
  g.left = (kCanvasWidth - g.count * g.width) / 2;
  return g;
}

// Moves the trace from pair (r, c) to (c, r) by scaling each offset to the other axis. With 7
// elements, x = 274 is the start of column 3 and becomes y = 206, the start of row 3. Both results
// are computed before either is stored, since each needs the other's old value.
void collision_trace_mirror(const CollisionGrid& g, int32_t& x, int32_t& y) {
  const int32_t e = g.count;
  const int64_t mirrored_y = g.top + int64_t(x - g.left) * e * g.height / (int64_t(e) * g.width);
  const int64_t mirrored_x = g.left + int64_t(y - g.top) * e * g.width / (int64_t(e) * g.height);
  x = int32_t(mirrored_x);
  y = int32_t(mirrored_y);
}

void collision_editor() {
  if (elements.last < 0) return;
  text_colour_set(kColourWhite);
  canvas_clear();
  const CollisionGrid g = collision_grid(elements.last + 1);
  const int32_t e = g.count;
  collision_table_symmetric();

  for (int32_t i = 0; i < e; ++i)
    for (int32_t j = i + 1; j < e; ++j) fill_pair(g, i, j);
  // Icons take only diagonal and lower-half cells, so they never cover a pair cell. The first
  // element appears only on the left and the last only at the bottom; a single element gets no
  // icon.
  for (int32_t i = 0; i + 1 < e; ++i) draw_icon(g, i, 0, i);
  for (int32_t j = 1; j < e; ++j) draw_icon(g, e - 1, j, j);

  const int32_t w = g.left + g.width;
  const int32_t hint_y = 463 - g.height - g.top;
  const int32_t pair_y = g.top + e * g.height - g.height - 40;
  TextValue* hint = text_take();
  TextValue* pair = text_take();
  int32_t trace_x = -1, trace_y = -1;

  for (;;) {
    const uint32_t buttons = input_state.mouse_buttons;
    take_key();
    const int32_t mx = input_state.mouse_x, my = input_state.mouse_y;
    const int32_t c = floor_div(mx - g.left, g.width);
    const int32_t r = floor_div(my - g.top, g.height);
    const bool in_grid = r >= 0 && r < e && c >= 0 && c < e;
    const bool left_icon = c == 0 && r >= 0 && r <= e - 2;
    const bool bottom_icon = r == e - 1 && c >= 1 && c < e;

    // Icons are tested first because the two at the ends of the diagonal also satisfy c >= r.
    if (left_icon || bottom_icon) {
      text_copy(*hint, field_get(text_values.element_table[left_icon ? r : c], kFieldName, '|'));
    } else if (in_grid && c >= r) {
      text_copy(*hint, field_get(text_values.element_table[r], kFieldName, '|'));
      text_append(*hint, make_text(" / "));
      text_append(*hint, field_get(text_values.element_table[c], kFieldName, '|'));
    } else {
      text_assign(*hint, "Click cross-map to enable channels (click icons to trace)");
    }
    fill_rect(w, hint_y, 570, hint_y + 15, kColourBlack);
    text_colour_set(kColourWhite);
    write_text_at(*hint, w + 4, hint_y);

    if (in_grid && c >= r) {
      // This reads the cell's own colour only because the trace lines were taken off the canvas
      // after the last present.
      const int32_t under = read_pixel(mx, my);
      fill_rect(w + 4, pair_y, w + 19, pair_y + 12, under);
      if (under == kColourGrey) {
        text_assign(*pair, "Collision will be ignored");
      } else if (under == kColourUnsupported) {
        text_assign(*pair, "Collision not supported");
      } else {
        text_assign(*pair, "Collision code: ");
        text_append(*pair, int_to_text(under));
      }
      fill_rect(w + 20, pair_y, w + 200, pair_y + 16, kColourBlack);
      write_text_at(*pair, w + 24, pair_y);
    }

    if (buttons & 1) {
      // A left icon moves only the horizontal line, a bottom icon only the vertical one.
      if (left_icon) trace_y = my;
      if (bottom_icon) trace_x = mx;
    }
    if (modifiers() & 3) {
      trace_x = mx;
      trace_y = my;
    }
    if (input_state.key_scancode == kScanSpace) collision_trace_mirror(g, trace_x, trace_y);

    // Only the master half accepts clicks, so the copy below carries the edit to the mirrored
    // byte.
    if (buttons != 0 && r >= 0 && r < c && c < e && supported_type(element_type_of(r)) &&
        supported_type(element_type_of(c))) {
      // The left button steps up, another button down, wrapping at both ends. The sum stays signed
      // so that stepping down from 0 is seen as -1 before it is stored in a byte.
      int32_t channel = *channel_byte(r, c) + ((buttons & 1) ? 1 : -1);
      if (channel < 0) channel = kCollisionChannels - 1;
      if (channel > kCollisionChannels - 1) channel = 0;
      *channel_byte(r, c) = uint8_t(channel);
      fill_pair(g, r, c);
      collision_table_symmetric();
      trace_x = mx;
      trace_y = my;
      trace_lines(trace_x, trace_y);
      canvas_present();
      trace_lines(trace_x, trace_y);
      pump_messages();
      // Without this wait a held button would step the channel again on each pass.
      wait_mouse_release();
      continue;
    }

    trace_lines(trace_x, trace_y);
    canvas_present();
    trace_lines(trace_x, trace_y);
    pump_messages();
    if (input_state.key_scancode == kScanEscape) break;
    if (!tools_detail::tool_wait()) break;
  }
  text_release(pair);
  text_release(hint);
  canvas_clear();
  screen_clear();
}
