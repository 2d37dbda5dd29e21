// The text state of the canvas: the text colour, the text cursor, and
// print_text with no output file selected drawing at the text cursor.
// Depends on core/files.h (the print hook) and scene/scene.h (the fonts).
#include "core/files.h"
#include "ui/ui.h"

namespace {

int32_t g_cursor_x = 0, g_cursor_y = 0;

// print_text without an output file: the text goes onto the canvas at the
// text cursor, which then stands after it.
void print_on_canvas(const TextValue& t) {
  int32_t y = g_cursor_y;
  g_cursor_x = write_text_at(t, g_cursor_x, g_cursor_y, &y);
  g_cursor_y = y;
}

}  // namespace

void text_colour_set(int32_t colour) { ui_state.text_colour = colour; }

void text_cursor_set(int32_t x, int32_t y) {
  g_cursor_x = x;
  g_cursor_y = y;
}

int32_t text_cursor_x() { return g_cursor_x; }
int32_t text_cursor_y() { return g_cursor_y; }

void text_state_reset() {
  ui_state.text_colour = 31;
  g_cursor_x = g_cursor_y = 0;
  font_select(false);
  set_print_text_hook(print_on_canvas);
}
