// Shared by the widget sources: panel-image copies and fills clipped to the
// canvas, the pass of a dialog's wait loop, line helpers for "|"-separated
// texts, and whether the boxes answer through the automation's message log.
// Depends on ui/ui.h and ui/widgets.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/text_value.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace widgets_detail {

// Copies a w x h block of the panel image at (px, py) to the canvas at
// (x, y); with transparent set, index 0 leaves the canvas as it is. Pixels
// outside the canvas are skipped.
void panel_copy(int32_t px, int32_t py, int32_t w, int32_t h, int32_t x, int32_t y, bool transparent);
// A 4 x 4 frame tile of the panel image's first rows.
inline void panel_tile(int32_t px, int32_t x, int32_t y) { panel_copy(px, 0, 4, 4, x, y, false); }
// fill_rect with the rectangle first clipped to the canvas, so that a window
// reaching past the left or top edge still gets its background.
void fill_clipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);

// The end of one pass of a dialog's loop: lets time pass. False when no
// more input can come (a headless script that has ended and typed keys all
// taken), so the dialog gives up instead of waiting for ever.
bool dialog_wait();

// The caret after a click offset pixels right of a text's left edge: the
// number of characters before it (the first n - 1 for the smallest n whose
// first n characters are wider than offset, or all of them).
int32_t caret_from_click(const uint8_t* text, int32_t len, int32_t offset);
// Sets t to n bytes (cut at the text capacity).
void text_set(TextValue& t, const uint8_t* bytes, int32_t n);
// Sets t to a followed by b (cut at the text capacity).
void text_join(TextValue& t, const TextValue& a, const TextValue& b);

// Lines of a "|"-separated text.
int32_t line_count(const TextValue& text);
// Line j (from 0) as bytes of text.
std::string_view line_at(const TextValue& text, int32_t j);
int32_t bytes_width(std::string_view s);
// Writes the line trimmed of blanks, centred on (cx, cy).
void write_line_centred(std::string_view line, int32_t cx, int32_t cy);

// Set by widgets_install_hooks in a headless or logged run: questions are
// answered through the engine's message hook (the automation's log)
// instead of a loop, notices are logged through the status-notice hook.
extern bool answer_through_log;
// Lines of the automation's message log for the dialogs without a hook of
// their own: the input box and the option menu.
void log_line(std::string_view label, std::string_view text);

}  // namespace widgets_detail
