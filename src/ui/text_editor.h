// The text editor: one text file edited on the canvas in the fixed font,
// 40 rows of 80 columns, with Shift and mouse selection, cut, copy and paste
// through the system clipboard, a find function, an eight-step undo ring and
// the indentation of if/else/endif blocks; and a view-only mode for listings.
// Part of the 2D layer's contract. Depends on the canvas, the fonts, the
// widgets and core's input, files and work areas.
#pragma once
#include <cstdint>

#include "core/text_value.h"

constexpr int32_t kTextEditorColumns = 80;
constexpr int32_t kTextEditorRows = 40;
// The largest text the editor takes: one undo snapshot's text.
constexpr int32_t kTextEditorLimit = 65520;

enum : int32_t { kTextEditorEdit = 0, kTextEditorView = 1 };

// Where the editor stands: engine-wide, kept between calls (a caller may set
// it before a call) and saved with kelpo.ini, whose lines 4 to 7 hold these
// four values in this order.
struct TextEditorPosition {
  // Byte offset of the first line shown, in the editor's text: its lines end
  // with a single CR (the file's CR LF counts as one byte).
  int32_t top;
  int32_t column;  // cursor column, 0..79
  int32_t row;     // cursor row, 0..39, counted from the top line
  int32_t kept;    // the fourth editor value of kelpo.ini, written back as read
};

// The text F4 stores and F3 finds, with the spans of the selection it came
// from; kept between calls.
constexpr int32_t kStoreTextLimit = 503;
struct TextEditorStore {
  int32_t column_span;                // selection end column - cursor column
  int32_t row_span;                   // selection end row - cursor row
  uint8_t text[kStoreTextLimit + 1];  // zero-terminated
};
static_assert(sizeof(TextEditorStore) == 512);

struct TextEditorState {
  TextEditorPosition position;
  TextEditorStore store;
};
extern TextEditorState text_editor_state;

// Edits (mode 0) or shows (mode 1) a text file. Returns 0 after Esc, 1 after
// F2, 2 after F1, -1 after Ctrl+H (the last three only in edit mode). In
// edit mode the file is written back with CR LF line ends however the editor
// ended. A text longer than kTextEditorLimit bytes, one that does not fit
// the work area and a file that exists but cannot be read are refused with a
// message box: the result is 0 and the file is left as it was.
int32_t text_editor(const TextValue& file_name, int32_t mode);

// The task of the front-end's text editor run mode: runmode.ini's first line
// is the file, its fourth line 1 for view only.
void text_editor_task();
