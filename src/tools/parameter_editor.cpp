// The element parameter editor (run mode 5): one page per user parameter of
// an element's brain, with the brain's and the parameter's descriptions, a
// value field (or an element button for element parameters), paging, a reset
// to the brain's defaults and a copy of a value to a group of similar
// elements; and the element chooser that the element buttons open.
// Depends on ui (canvas, widgets, fonts), project (records) and core.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/dispatcher.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/math_tables.h"
#include "project/project.h"
#include "tools/brain_tools.h"
#include "tools/tools_local.h"
#include "ui/fonts.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

// Three columns of kChooserRows make a page, so the two constants change together.
constexpr int32_t kChooserPage = 57;
constexpr int32_t kChooserRows = 19;
constexpr int32_t kColourText = 255;

std::string field_text(int32_t e, int32_t f) { return text_string(field_get(text_values.element_table[e], f, '|')); }

int32_t field_int(int32_t e, int32_t f) { return text_to_int(field_get(text_values.element_table[e], f, '|')); }

std::string title_of(int32_t e) {
  return field_text(e, kFieldName) + " (" + text_string(element_type_name(record_type(e))) + ")";
}

// The group an element belongs to in the chooser: its name up to the first
// "(", trimmed.
std::string group_of(int32_t e) {
  // Without a "(" the whole name is kept: "Wheel (left)" gives "Wheel", "Roof" stays "Roof". A
  // blank name gives the empty group.
  std::string name = field_text(e, kFieldName);
  name = name.substr(0, name.find('('));
  const size_t a = name.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return name.substr(a, name.find_last_not_of(' ') - a + 1);
}

void draw_chooser_page(int32_t page) {
  canvas_clear();
  draw_window(0, 0, 639, 479, 0);
  text_colour_set(254);
  write_text_centred(make_text("Page " + std::to_string(page + 1) + " (RightMouseButton = NextPage)"), 354, 12);
  fill_rect(2, 24, 634, 475, 254);
  text_colour_set(1);
  bool band = false;
  std::string previous;
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t k = 1; k <= kChooserRows; ++k) {
      const int32_t x1 = 212 * j, y1 = 24 * k, x2 = x1 + 208, y2 = y1 + 20;
      draw_control_frame(x1, y1, x2, y2, kStyleButton);
      // Elements run down a column before going right: page 1, j = 2, k = 3 gives 57 + 38 + 2 =
      // 97. element_chooser turns a click back into an index with the same sum, so change both
      // together.
      const int32_t e = page * kChooserPage + kChooserRows * j + (k - 1);
      if (e > elements.last) continue;
      const std::string group = group_of(e);
      // The shade flips where the group differs from the cell before. Only neighbours are
      // compared, so a group that turns up again later may get the other shade.
      if (group != previous) band = !band;
      previous = group;
      if (band) fill_rect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, 210);
      if (e == elements.current) fill_rect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, 251);
      write_text_centred(field_get(text_values.element_table[e], kFieldName, '|'), (x1 + x2) / 2, (y1 + y2) / 2);
    }
}

// One pass of a wait: shows the canvas and lets time pass; false once no more
// input can come, so that a wait never hangs a headless run.
bool pass_end() {
  canvas_present();
  pump_messages();
  return tools_detail::tool_wait();
}

void no_parameters_screen(int32_t e, const TextValue& brain) {
  canvas_clear();
  text_colour_set(kColourText);
  draw_window(20, 100, 620, 371, 1);
  write_text_centred(make_text(title_of(e)), 360, 113);
  brain_description(brain, 40, 166, 600, 350, 0, 5000);
  for (;;) {
    take_key();
    if (input_state.mouse_buttons != 0 || input_state.key_scancode == kScanEscape) break;
    if (!pass_end()) break;
  }
  wait_mouse_release();
}

// Copies parameter w's value of e to every element of the same group (field
// 49) and brain signature (field 40), e included.
void apply_to_group(int32_t e, int32_t w) {
  // The value, group and signature are local copies, so the loop works with the same texts
  // throughout, also once it has reached e itself.
  TextValue value;
  text_copy(value, parameter_value(e, w));
  TextValue group, signature;
  text_copy(group, field_get(text_values.element_table[e], kFieldParameterGroup, '|'));
  text_copy(signature, field_get(text_values.element_table[e], kFieldSignature, '|'));
  for (int32_t j = 0; j <= elements.last && j < kMaxElements; ++j)
    if (text_equal(field_get(text_values.element_table[j], kFieldParameterGroup, '|'), group) &&
        text_equal(field_get(text_values.element_table[j], kFieldSignature, '|'), signature))
      parameter_value_set(j, w, value);
}

}  // namespace

// Returns the element the user left-clicks, or the starting one when input ends. It opens at
// elements.current, clamped into the table, so a caller sets that first to say where to begin.
int32_t element_chooser() {
  const int32_t last = std::max<int32_t>(elements.last, 0);
  const int32_t start = std::clamp<int32_t>(elements.current, 0, last);
  int32_t page = start / kChooserPage;
  int32_t chosen = start;
  wait_mouse_release();
  draw_chooser_page(page);
  for (;;) {
    take_key();
    const uint32_t buttons = input_state.mouse_buttons;
    if (buttons & 2) {
      // The next page exists if its first index is not past last: with last = 57 page 1 opens for
      // one element, with last = 56 paging returns to page 0.
      page = (page + 1) * kChooserPage > last ? 0 : page + 1;
      wait_mouse_release();
      draw_chooser_page(page);
    } else if (buttons & 1) {
      // Worked out before the wait for the release, so the place of the press counts. On page 1 a
      // click at x 430, y 75 gives 57 + 2 + 2 * 19 = 97.
      const int32_t index = page * kChooserPage + (input_state.mouse_y - 24) / 24 + (input_state.mouse_x / 212) * kChooserRows;
      wait_mouse_release();
      if (index >= 0 && index <= last) {
        chosen = index;
        break;
      }
      draw_chooser_page(page);
    }
    if (!pass_end()) break;
  }
  flush_input();
  return std::min(chosen, last);
}

// Each turn of the main loop draws one parameter's page, waits, stores the edit and then acts on
// the key or button. w indexes all n parameters, page counts the u shown ones from 1, and
// direction moves page at the start of the next turn. An index outside the table or a missing
// brain file ends the call with nothing drawn.
void parameter_editor(int32_t e) {
  if (e < 0 || e >= kMaxElements) return;
  TextValue brain;
  text_copy(brain, field_get(text_values.element_table[e], kFieldBrain, '|'));
  if (!file_exists(brain)) return;
  const int32_t n = parameter_count(e);
  int32_t u = 0;
  for (int32_t k = 0; k < n; ++k)
    if (parameter_kind(e, k) != 7) ++u;
  // With u at 0 the loop that steps over plain variables would never find a parameter to stop at,
  // so such a brain gets its own screen.
  if (n < 1 || u == 0) {
    no_parameters_screen(e, brain);
    return;
  }
  enum Direction { kBackward = -1, kNone = 0, kForward = 1 };
  int32_t w = wrap(field_int(e, kFieldLastParameter), 0, n - 1);
  int32_t page = field_int(e, kFieldLastPage);
  // Forward, because the record holds the page less one: a saved 2 becomes page 3 again on the
  // first turn.
  int32_t direction = kForward;
  const int32_t layout = field_int(e, kFieldEditorLayout);
  wait_mouse_release();
  flush_input();
  bool leave = false;
  while (!leave) {
    // Plain variables are not shown: step over them in the direction of
    // travel (backward when there is none).
    while (parameter_kind(e, w) == 7) w = wrap(w + (direction == kForward ? 1 : -1), 0, n - 1);

    canvas_clear();
    text_colour_set(kColourText);
    draw_window(20, 0, 620, 168, 1);
    draw_panel(20, 172, 620, 476);
    // Moves once per screen however many plain variables w stepped over, which keeps the two in
    // step. With u = 3, going forward from 3 gives 1; kNone redraws the same page.
    page = wrap(page + direction, 1, u);
    write_text_centred(make_text(title_of(e)), 370, 13);
    write_text_centred(make_text("Editing Parameter " + std::to_string(page) + " of " + std::to_string(u) +
                                 " (PagUp/PagDown keys = Previous/Next)"),
                       320, 464);
    brain_description(brain, 40, 64, 600, 136, 0, 3600);
    text_colour_set(kColourText);
    TextValue description;
    // Descriptions are numbered over the shown parameters alone, from 0, while kind and value go
    // by w.
    text_copy(description, parameter_description(e, page - 1));
    write_text_box(description, 100, 180, 540, 370);
    controls_clear();

    const int32_t kind = parameter_kind(e, w);
    TextValue value;
    text_copy(value, parameter_value(e, w));
    // In layout 1 the value spans x 100 to 340 and so ends just left of the group button at 342.
    const int32_t vx = layout == 1 ? 100 : 200;
    const int32_t value_control = add_control(vx, 360, vx + 240, 390, kind == 1 ? kStyleButton : kStyleField);
    if (kind == 1) {
      const int32_t target = text_to_int(value);
      if (target >= 0 && target < kMaxElements) draw_caption(field_get(text_values.element_table[target], kFieldName, '|'), value_control);
    } else {
      show_field_text(value, value_control);
    }
    int32_t previous_button = -2, next_button = -2;
    if (u > 1) {
      previous_button = add_control(292, 424, 318, 442, kStyleButton);
      draw_caption(make_text("<<"), previous_button);
      next_button = add_control(322, 424, 348, 442, kStyleButton);
      draw_caption(make_text(">>"), next_button);
    }
    const int32_t reset_button = add_control(270, 142, 370, 166, kStyleButton);
    draw_caption(make_text("Reset"), reset_button);
    int32_t group_button = -2;
    if (layout > 0) {
      group_button = add_control(342, 360, 540, 390, kStyleButton);
      draw_caption(make_text("Apply Setting To Group"), group_button);
    }

    // Waits for a click, Esc, PgUp or PgDn; a value field is edited meanwhile.
    TextValue state;
    // The state holds the text in two parts around a "|". It starts as "12|" for the value "12",
    // and after the wait fields 1 and 2 are joined back into the value.
    text_copy(state, value);
    text_append(state, make_text("|"));
    if (kind != 1) text_copy(state, edit_field_step(state, make_text(""), value_control));
    int32_t clicked = -1;
    bool pressed = false;
    int32_t scancode = 0;
    for (;;) {
      take_key();
      scancode = input_state.key_scancode;
      if (scancode == kScanEscape || scancode == kScanPageUp || scancode == kScanPageDown) break;
      if (input_state.mouse_buttons != 0) {
        // With a value field, a click on the field or outside the controls does not end the wait;
        // a left click there goes on to the edit step. With an element button any click ends it.
        const int32_t c = control_at_pointer();
        if (kind == 1 || (c >= 0 && c != value_control)) {
          pressed = true;
          clicked = c;
          break;
        }
      }
      if (kind != 1 && (scancode != 0 || (input_state.mouse_buttons & 1)))
        text_copy(state, edit_field_step(state, input_state.key_character, value_control));
      if (!pass_end()) {
        scancode = kScanEscape;
        break;
      }
    }
    // The edit is stored however the wait ended, Esc included, and before the buttons are handled,
    // so the copy to the group takes the new value. An element parameter is written by the chooser
    // branch instead.
    if (kind != 1) {
      TextValue edited;
      text_copy(edited, field_get(state, 1, '|'));
      text_append(edited, field_get(state, 2, '|'));
      parameter_value_set(e, w, edited);
    }
    if (scancode == kScanEscape) leave = true;
    if (scancode == kScanPageDown) {
      direction = kForward;
      ++w;
    } else if (scancode == kScanPageUp) {
      direction = kBackward;
      --w;
    }
    if (pressed) {
      wait_mouse_release();
      if (clicked == kCloseCode) {
        leave = true;
        direction = kNone;
      } else if (clicked == value_control) {
        // Only element buttons get here. elements.current is lent to the chooser so that it opens
        // at the present target, then put back. Whatever the chooser returns is stored.
        const int32_t keep = elements.current;
        elements.current = text_to_int(value);
        const int32_t chosen = element_chooser();
        elements.current = keep;
        parameter_value_set(e, w, int_to_text(chosen));
        direction = kNone;
      } else if (clicked == previous_button) {
        direction = kBackward;
        --w;
      } else if (clicked == next_button) {
        direction = kForward;
        ++w;
      } else if (clicked == reset_button) {
        if (message_box("Are you sure you want to reset the|current element's parameters to default values?", " YES ",
                        " NO ") == 1)
          rebuild_parameters(e);
        direction = kNone;
      } else if (clicked == group_button) {
        apply_to_group(e, w);
        direction = kNone;
      } else {
        direction = kNone;
      }
    } else if (!leave && scancode != kScanPageUp && scancode != kScanPageDown) {
      direction = kNone;
    }
    w = wrap(w, 0, n - 1);
  }
  // The next opening starts from these two fields and so returns to the page just left.
  record_field_put(e, kFieldLastParameter, int_to_text(w));
  record_field_put(e, kFieldLastPage, int_to_text(page - 1));
  controls_clear();
  canvas_clear();
  screen_clear();
}

void parameter_editor_task() {
  // max keeps the bounds of the clamp in order when there is no element; e is then 0.
  const int32_t e = std::clamp<int32_t>(dispatcher_state.current_element, 0, std::max<int32_t>(elements.last, 0));
  elements.current = e;
  parameter_editor(e);
}
