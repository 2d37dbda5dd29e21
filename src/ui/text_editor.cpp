// The text editor: the whole text in the free part of the general data area
// (lines separated by a single CR), drawn 40 rows at a time in the fixed
// font; selection, clipboard, find, the undo ring and indentation; the file
// written back with CR LF when the editor ends.
// Depends on the canvas, fonts, widgets, core input, files, work areas and
// the run-mode file.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/config_files.h"
#include "core/files.h"
#include "core/host_input.h"
#include "platform/host/host.h"
#include "ui/ui.h"
#include "ui/widgets.h"
#include "widgets_local.h"

TextEditorState text_editor_state{};

namespace {

constexpr uint8_t kCr = 13;
constexpr int32_t kLastColumn = kTextEditorColumns - 1;
constexpr int32_t kLastRow = kTextEditorRows - 1;
constexpr int32_t kCellWidth = 8;
constexpr int32_t kCellHeight = 12;
constexpr int32_t kTextTop = 3;          // text rows are printed 3 pixels into their cells
constexpr int32_t kMarkerX = 624;        // in edit mode a character from here on shows as ">"
constexpr int32_t kStatusPasses = 64;    // the status line is drawn every 64th pass of the wait
constexpr int kEditorFile = 3;           // the numbered file the editor writes with

// Colours.
constexpr int32_t kEditText = kColourSilver;        // 210
constexpr int32_t kEditComment = kColourGreyLight;  // 131
constexpr int32_t kViewText = kColourOrange;        // 230
constexpr int32_t kMarkerColour = kColourRed;       // 218
constexpr int32_t kLineNumberBack = kColourBlue;    // 7
constexpr int32_t kHelpBack = kColourRed;           // 218
constexpr int32_t kStatusInk = kColourWhite;

// The help line, shown one 16-character field at a time.
constexpr const char* kHelpFields[8] = {" Shft+Crs=range ", "    F1=load     ", "    F2=save     ",
                                        "F4/F3=store/find", "^+U/R=undo/redo ", "Ctrl+A=indentall",
                                        "Alt+D=deleteline", "^+C/V=copy/paste"};

// The free part of the data area after its fill position holds, in order:
// the text (room for the largest text plus one clipboard's worth of paste
// before the length is checked), the copy of the text taken before each key
// (put back when the key made the text too long), and a scratch text for
// the indentation.
constexpr int32_t kTextSpace = 3 * 65536;
constexpr int32_t kGuardSpace = 65536;
constexpr int32_t kScratchSpace = 65536;
constexpr uint32_t kEditorArea = uint32_t(kTextSpace + kGuardSpace + kScratchSpace);

// One undo snapshot: the position and the text.
struct UndoSnapshot {
  int32_t top;
  int32_t length;
  int32_t column;
  int32_t row;
  uint8_t text[kTextEditorLimit];
};
static_assert(sizeof(UndoSnapshot) == 65536);
static_assert(offsetof(UndoSnapshot, text) == 16);

struct UndoRing {
  UndoSnapshot slot[8];
  int32_t index;     // the next slot to write, 0..7
  int32_t position;  // 0..7
  int32_t highest;   // the highest position redo may go back up to
};
UndoRing g_undo;

struct Editor {
  uint8_t* text = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;      // bytes the text may use
  uint8_t* guard = nullptr;  // the text before the current key
  int32_t guard_length = 0;
  TextEditorPosition guard_position{};
  uint8_t* scratch = nullptr;
  bool overflow = false;     // an insertion found no room
  bool view = false;
  int32_t end_column = 0;    // the selection end
  int32_t end_row = 0;
  bool dragging = false;
  int32_t help_field = 0;
};
Editor e;
TextEditorPosition& pos = text_editor_state.position;

// ---------------------------------------------------------------------------
// Lines

// The CR ending the line that holds offset s (length when there is none).
int32_t line_end(int32_t s) {
  const void* cr = s < e.length ? std::memchr(e.text + s, kCr, size_t(e.length - s)) : nullptr;
  return cr ? int32_t(static_cast<const uint8_t*>(cr) - e.text) : e.length;
}
int32_t next_line(int32_t s) { return std::min(line_end(s) + 1, e.length); }
// The start of the line holding offset s.
int32_t line_start(int32_t s) {
  while (s > 0 && e.text[s - 1] != kCr) --s;
  return s;
}
// The start of the line before the one starting at s (s itself at the start).
int32_t previous_line(int32_t s) { return s > 0 ? line_start(s - 1) : 0; }
int32_t line_length(int32_t s) { return line_end(s) - s; }
// The start of row r of the view.
int32_t row_start(int32_t r) {
  int32_t s = pos.top;
  for (int32_t i = 0; i < r; ++i) s = next_line(s);
  return s;
}
int32_t line_index_of(int32_t offset) {
  offset = std::clamp(offset, 0, e.length);
  return int32_t(std::count(e.text, e.text + offset, kCr));
}
int32_t offset_of_line(int32_t index) {
  int32_t s = 0;
  for (int32_t i = 0; i < index && s < e.length; ++i) s = next_line(s);
  return std::min(s, std::max(e.length - 1, 0));
}
int32_t line_breaks(int32_t from) { return int32_t(std::count(e.text + from, e.text + e.length, kCr)); }

// ---------------------------------------------------------------------------
// Changing the text

bool insert_bytes(int32_t at, const uint8_t* bytes, int32_t n) {
  if (n <= 0) return true;
  if (int64_t(e.length) + n > e.capacity) {
    e.overflow = true;
    return false;
  }
  std::memmove(e.text + at + n, e.text + at, size_t(e.length - at));
  std::memcpy(e.text + at, bytes, size_t(n));
  e.length += n;
  return true;
}
bool insert_blanks(int32_t at, int32_t n) {
  uint8_t blanks[kTextEditorColumns];
  std::memset(blanks, ' ', sizeof blanks);
  return insert_bytes(at, blanks, std::min<int32_t>(n, kTextEditorColumns));
}
void erase_bytes(int32_t at, int32_t n) {
  if (n <= 0) return;
  std::memmove(e.text + at, e.text + at + n, size_t(e.length - at - n));
  e.length -= n;
}

// The byte address of the cursor. A line shorter than the cursor column gets
// blanks up to it (the next normalisation removes them again when nothing
// was typed there). -1 when there was no room for them.
int32_t cursor_address() {
  const int32_t s = row_start(pos.row);
  const int32_t len = line_length(s);
  if (len < pos.column && !insert_blanks(s + len, pos.column - len)) return -1;
  return s + pos.column;
}
// The same without blanks: on the line end when the cursor is beyond it.
int32_t cursor_address_plain() {
  const int32_t s = row_start(pos.row);
  return s + std::min(pos.column, line_length(s));
}
// The selection end: a column beyond the last character means the line's CR.
int32_t end_address() {
  const int32_t s = row_start(e.end_row);
  return s + std::min(e.end_column, line_length(s));
}
bool selection_exists() { return e.end_row > pos.row || (e.end_row == pos.row && e.end_column > pos.column); }
void end_to_cursor() {
  e.end_column = pos.column;
  e.end_row = pos.row;
}

// ---------------------------------------------------------------------------
// Undo ring

void snapshot() {
  UndoSnapshot& s = g_undo.slot[g_undo.index];
  s.top = pos.top;
  s.length = std::min(e.length, kTextEditorLimit);
  s.column = pos.column;
  s.row = pos.row;
  std::memcpy(s.text, e.text, size_t(s.length));
  g_undo.index = (g_undo.index + 1) & 7;
  if (g_undo.position < 7) ++g_undo.position;
  // A new change ends what redo could go back up to.
  g_undo.highest = g_undo.position;
}

void restore() {
  if (g_undo.position <= 1) return;
  g_undo.index = (g_undo.index + 7) & 7;
  --g_undo.position;
  const UndoSnapshot& s = g_undo.slot[(g_undo.index + 7) & 7];
  std::memcpy(e.text, s.text, size_t(s.length));
  e.length = s.length;
  pos.top = s.top;
  pos.column = s.column;
  pos.row = s.row;
}

void undo() {
  if (g_undo.position == g_undo.highest) snapshot();
  restore();
}

void redo() {
  if (g_undo.position >= g_undo.highest) return;
  g_undo.index = (g_undo.index + 2) & 7;
  g_undo.position += 2;
  restore();
}

// Deletes the selection, from the cursor to the selection end, both
// included, after a snapshot. False when there is no selection.
bool delete_selection() {
  if (!selection_exists()) return false;
  snapshot();
  const int32_t from = cursor_address();
  if (from >= 0) {
    const int32_t to = end_address();
    erase_bytes(from, to - from + 1);
  }
  end_to_cursor();
  return true;
}

// ---------------------------------------------------------------------------
// Normalising

// Tabs become three blanks; only CR and " " to "z" stay; the text ends with
// a CR, has no blanks at line ends and at least 40 lines; at least 40 lines
// remain from the top line. False when the tabs found no room.
bool normalise() {
  const int32_t top_line = line_index_of(pos.top);
  int32_t w = 0, content_end = 0, tabs = 0;
  for (int32_t r = 0; r < e.length; ++r) {
    const uint8_t c = e.text[r];
    if (c == kCr) {
      w = content_end;
      e.text[w++] = kCr;
      content_end = w;
    } else if (c == ' ' || c == '\t') {
      e.text[w++] = c;
      if (c == '\t') ++tabs;
    } else if (c > ' ' && c <= 'z') {
      e.text[w++] = c;
      content_end = w;
    }
  }
  e.length = content_end;
  if (tabs > 0) {
    const int64_t grown = int64_t(e.length) + 2 * int64_t(tabs);
    if (grown > e.capacity) return false;
    int32_t out = int32_t(grown);
    for (int32_t r = e.length - 1; r >= 0; --r) {
      const uint8_t c = e.text[r];
      if (c == '\t') {
        for (int k = 0; k < 3; ++k) e.text[--out] = ' ';
      } else {
        e.text[--out] = c;
      }
    }
    e.length = int32_t(grown);
  }
  const uint8_t cr = kCr;
  if (e.length == 0 || e.text[e.length - 1] != kCr) insert_bytes(e.length, &cr, 1);
  for (int32_t lines = line_breaks(0); lines < kTextEditorRows; ++lines) insert_bytes(e.length, &cr, 1);
  pos.top = offset_of_line(top_line);
  while (pos.top > 0 && line_breaks(pos.top) < kTextEditorRows) {
    pos.top = previous_line(pos.top);
    // The cursor and the selection end stay on their lines.
    pos.row = std::min(pos.row + 1, kLastRow);
    e.end_row = std::min(e.end_row + 1, kLastRow);
  }
  return !e.overflow;
}

// View mode: lines longer than 79 characters are broken at the last blank
// before their 80th character.
void break_long_lines() {
  int32_t count = 0, blank = -1;
  for (int32_t i = 0; i < e.length; ++i) {
    const uint8_t c = e.text[i];
    if (c == kCr) {
      count = 0;
      blank = -1;
      continue;
    }
    if (c == ' ') blank = i;
    if (++count >= kTextEditorColumns && blank >= 0) {
      e.text[blank] = kCr;
      count = i - blank;
      blank = -1;
    }
  }
}

// ---------------------------------------------------------------------------
// Indentation

bool starts_with(const uint8_t* p, const uint8_t* end, const char* word) {
  for (; *word; ++word, ++p) {
    if (p >= end) return false;
    uint8_t c = *p;
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
    if (c != uint8_t(*word)) return false;
  }
  return true;
}

// Every line loses its leading blanks and gets two blanks per open "if"
// block: an "if" line raises the level after itself, "else" stands one level
// out, "endif" lowers it before itself.
void indent_all() {
  const int32_t top_line = line_index_of(pos.top);
  const uint8_t* src = e.text;
  const uint8_t* const end = e.text + e.length;
  int32_t out = 0, level = 0;
  const int32_t room = kScratchSpace;
  while (src < end) {
    while (src < end && *src == ' ') ++src;
    int32_t blanks = level;
    if (starts_with(src, end, "IF") && (src + 2 >= end || src[2] == ' ')) {
      level += 2;
    } else if (starts_with(src, end, "ELSE")) {
      blanks = level - 2;
    } else if (starts_with(src, end, "ENDIF")) {
      level -= 2;
      blanks = level;
    }
    const uint8_t* cr = static_cast<const uint8_t*>(std::memchr(src, kCr, size_t(end - src)));
    const uint8_t* next = cr ? cr + 1 : end;
    const int64_t need = int64_t(std::max(blanks, 0)) + (next - src);
    if (out + need > room) {
      e.overflow = true;
      return;
    }
    if (blanks > 0) std::memset(e.scratch + out, ' ', size_t(blanks));
    out += std::max(blanks, 0);
    std::memcpy(e.scratch + out, src, size_t(next - src));
    out += int32_t(next - src);
    src = next;
  }
  std::memcpy(e.text, e.scratch, size_t(out));
  e.length = out;
  pos.top = offset_of_line(top_line);
}

// ---------------------------------------------------------------------------
// Find, store, clipboard

uint8_t fold(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

void find() {
  const int32_t n = int32_t(std::strlen(reinterpret_cast<const char*>(text_editor_state.store.text)));
  if (n == 0) return;
  const uint8_t* needle = text_editor_state.store.text;
  for (int32_t p = cursor_address_plain() + 1; p + n <= e.length; ++p) {
    int32_t k = 0;
    while (k < n && fold(e.text[p + k]) == fold(needle[k])) ++k;
    if (k < n) continue;
    const int32_t s = line_start(p);
    pos.top = s;
    pos.row = 0;
    pos.column = std::min(p - s, kLastColumn);
    e.end_column = std::clamp(pos.column + text_editor_state.store.column_span, 0, kLastColumn);
    e.end_row = std::clamp(text_editor_state.store.row_span, 0, kLastRow);
    return;
  }
}

void store() {
  if (!selection_exists()) return;
  text_editor_state.store.column_span = e.end_column - pos.column;
  text_editor_state.store.row_span = e.end_row - pos.row;
  const int32_t from = cursor_address_plain();
  const int32_t n = std::min(end_address() - from + 1, kStoreTextLimit);
  std::memcpy(text_editor_state.store.text, e.text + from, size_t(n));
  text_editor_state.store.text[n] = 0;
}

// The selection into the copy buffer and onto the system clipboard.
void copy_selection() {
  if (!selection_exists()) return;
  const int32_t from = cursor_address_plain();
  const uint32_t n = uint32_t(std::min<int32_t>(end_address() - from + 1, kClipboardCapacity - 8));
  std::memcpy(input_state.clipboard_buffer.text, e.text + from, n);
  input_state.clipboard_buffer.length = n;
  input_state.clipboard_buffer.marker = kClipboardMarker;
  clipboard_copy();
}

// The system clipboard into the copy buffer, then the copy buffer at the
// cursor in place of the selection. Text from this system's programs ends
// its lines with a bare LF, which is taken as a line end.
void paste() {
  std::string text = host_clipboard_get();
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) text[i] = '\r';
  clipboard_paste_text(text, input_state.clipboard_buffer);
  if (input_state.clipboard_buffer.marker != kClipboardMarker) return;
  delete_selection();
  const int32_t at = cursor_address();
  if (at >= 0) insert_bytes(at, input_state.clipboard_buffer.text, int32_t(std::min(input_state.clipboard_buffer.length, kClipboardCapacity)));
}

// ---------------------------------------------------------------------------
// Drawing

void draw_char(uint8_t c, int32_t x, int32_t y, int32_t colour) {
  text_colour_set(colour);
  write_char_clipped(c, x, y);
}

void invert_cells(int32_t c1, int32_t c2, int32_t r) {
  fill_rect(c1 * kCellWidth, r * kCellHeight, c2 * kCellWidth + kCellWidth - 1, r * kCellHeight + kCellHeight - 1, -255);
}

void redraw() {
  canvas_clear();
  pos.top = std::clamp(pos.top, 0, std::max(e.length - 1, 0));
  const int32_t normal = e.view ? kViewText : kEditText;
  const int32_t comment = e.view ? kViewText : kEditComment;
  int32_t colour = normal;
  int32_t x = 0, y = kTextTop;
  for (int32_t i = pos.top; i < e.length && y <= kTextTop + kLastRow * kCellHeight; ++i) {
    const uint8_t c = e.text[i];
    if (c == kCr) {
      x = 0;
      y += kCellHeight;
      colour = normal;
      continue;
    }
    if (c == ';') colour = comment;
    if (c < ' ' || c > 'z') continue;
    if (!e.view && x >= kMarkerX) {
      draw_char('>', kMarkerX, y, kMarkerColour);
      continue;
    }
    draw_char(c, x, y, colour);
    x += kCellWidth;
  }
  if (selection_exists()) {
    if (e.end_row == pos.row) {
      invert_cells(pos.column, e.end_column, pos.row);
    } else {
      invert_cells(pos.column, kLastColumn, pos.row);
      for (int32_t r = pos.row + 1; r < e.end_row; ++r) invert_cells(0, kLastColumn, r);
      invert_cells(0, e.end_column, e.end_row);
    }
  } else {
    invert_cells(pos.column, pos.column, pos.row);
  }
}

// The line number and the next field of the help line, over the right end
// of the last row.
void draw_status() {
  fill_rect(479, 470, 511, 479, kLineNumberBack);
  const TextValue number = int_to_text(line_index_of(pos.top) + pos.row + 1);
  for (int32_t i = 0; i < number.len; ++i) draw_char(number.bytes[i], 479 + i * kCellWidth, 470, kStatusInk);
  fill_rect(511, 470, 639, 479, kHelpBack);
  const char* field = kHelpFields[e.help_field];
  for (int32_t i = 0; field[i]; ++i) draw_char(uint8_t(field[i]), 511 + i * kCellWidth, 470, kStatusInk);
  e.help_field = (e.help_field + 1) & 7;
}

// ---------------------------------------------------------------------------
// Keys

enum : int32_t { kGoOn = 100 };

void key_left(bool shift) {
  if (!shift) pos.column = std::max(pos.column - 1, 0);
  else if (e.end_column > pos.column) --e.end_column;
}
void key_right(bool shift) {
  if (!shift) pos.column = std::min(pos.column + 1, kLastColumn);
  else e.end_column = std::min(e.end_column + 1, kLastColumn);
}
void key_up(bool shift) {
  if (shift) {
    if (e.end_row > pos.row) --e.end_row;
  } else if (pos.row > 0) {
    --pos.row;
  } else if (pos.top > 0) {
    pos.top = previous_line(pos.top);
  }
}
void key_down(bool shift) {
  if (shift) {
    if (e.end_column == 0) e.end_column = kLastColumn;
    else e.end_row = std::min(e.end_row + 1, kLastRow);
  } else if (pos.row < kLastRow) {
    ++pos.row;
  } else if (next_line(pos.top) < e.length) {
    pos.top = next_line(pos.top);
  }
}

void key_enter() {
  delete_selection();
  const int32_t at = cursor_address();
  const uint8_t cr = kCr;
  if (at < 0 || !insert_bytes(at, &cr, 1)) return;
  pos.column = 0;
  if (pos.row < kLastRow) ++pos.row;
  else if (next_line(pos.top) < e.length) pos.top = next_line(pos.top);
}

void key_backspace() {
  if (delete_selection()) return;
  if (pos.column == 0 && pos.row == 0) return;
  if (pos.column > 0) {
    const int32_t s = row_start(pos.row);
    // Beyond the line end (virtual space) there is nothing to delete.
    if (pos.column <= line_length(s)) erase_bytes(s + pos.column - 1, 1);
    --pos.column;
    return;
  }
  const int32_t s = row_start(pos.row - 1);
  const int32_t len = line_length(s);
  erase_bytes(s + len, 1);
  --pos.row;
  pos.column = std::min(len, kLastColumn);
}

void key_delete() {
  if (delete_selection()) return;
  const int32_t s = row_start(pos.row);
  if (pos.column < line_length(s)) erase_bytes(s + pos.column, 1);
}

void key_tab() {
  delete_selection();
  if (pos.column >= kLastColumn - 1) return;
  const int32_t n = pos.column % 2 == 0 ? 2 : 1;
  const int32_t at = cursor_address();
  if (at >= 0 && insert_blanks(at, n)) pos.column += n;
}

void key_typed(uint8_t c) {
  if (pos.column >= kLastColumn) return;
  delete_selection();
  const int32_t at = cursor_address();
  if (at >= 0 && insert_bytes(at, &c, 1)) ++pos.column;
}

void key_delete_line() {
  if (selection_exists()) return;
  pos.column = 0;
  e.end_column = kLastColumn;
  e.end_row = pos.row;
  delete_selection();
}

void page_up() {
  for (int32_t i = 0; i < kLastRow && pos.top > 0; ++i) pos.top = previous_line(pos.top);
  pos.row = 0;
}
void page_down() {
  for (int32_t i = 0; i < kLastRow && next_line(pos.top) < e.length; ++i) pos.top = next_line(pos.top);
  pos.row = kLastRow;
}

// One key. Returns the editor's result when the key ends it, else kGoOn.
int32_t handle_key(int32_t scancode, uint8_t character, int32_t mods) {
  const bool shift = (mods & 3) != 0, alt = (mods & 8) != 0;
  // Ctrl with a letter also types its control character (1 for A ... 26 for
  // Z), which tells the combination even when Ctrl was let go before the key
  // was taken; Backspace, Tab and Enter type 8, 9 and 13 by themselves.
  const bool ctrl = (mods & 4) != 0 ||
                    (character >= 1 && character <= 26 && scancode != 14 && scancode != 15 && scancode != 28);
  // In a window the keys pressed with Alt never reach the key ring, only the
  // characters they type: Alt+D is known by its character there.
  const bool alt_d = alt && (scancode == 32 || character == 'd' || character == 'D');
  const bool edit = !e.view;
  bool keep_end = shift;
  if (scancode == 1) return 0;
  if (ctrl) {
    switch (scancode) {
      case 45:
        copy_selection();
        delete_selection();
        break;
      case 46:
        copy_selection();
        keep_end = true;
        break;
      case 47: paste(); break;
      case 35: if (edit) return -1; break;
      case 30: if (edit) indent_all(); break;
      case 22: if (edit) undo(); break;
      case 19: if (edit) redo(); break;
      default: break;
    }
  } else if (alt_d) {
    key_delete_line();
  } else if (scancode == 61) {
    find();
    keep_end = true;  // the found text is shown selected
  } else if (scancode == 62) {
    store();
  } else if (edit && scancode == 60) {
    return 1;
  } else if (edit && scancode == 59) {
    return 2;
  } else if (character >= ' ' && character <= 'z') {
    key_typed(character);
  } else {
    switch (scancode) {
      case 28: key_enter(); break;
      case 14: key_backspace(); break;
      case 83: key_delete(); break;
      case 71: pos.column = 0; break;
      case 79: pos.column = std::min(line_length(row_start(pos.row)), kLastColumn); break;
      case 15: key_tab(); break;
      case 75: key_left(shift); break;
      case 77: key_right(shift); break;
      case 72: key_up(shift); break;
      case 80: key_down(shift); break;
      case 73: page_up(); break;
      case 81: page_down(); break;
      default: break;
    }
  }
  if (!keep_end) end_to_cursor();
  return kGoOn;
}

// The left button: a press puts the cursor under the pointer, dragging moves
// the selection end; the pointer on the left edge reaches the end of the
// row above, so that whole lines can be dragged over.
void handle_mouse(int32_t x, int32_t y) {
  const int32_t c = std::clamp(x / kCellWidth, 0, kLastColumn);
  const int32_t r = std::clamp(y / kCellHeight, 0, kLastRow);
  if (!e.dragging) {
    pos.column = c;
    pos.row = r;
    end_to_cursor();
    e.dragging = true;
  } else if (x <= 0 && r >= 1) {
    e.end_column = kLastColumn;
    e.end_row = r - 1;
  } else {
    e.end_column = c;
    e.end_row = r;
  }
}

// ---------------------------------------------------------------------------
// Opening and closing

enum class Opening { opened, too_long, no_room, unreadable };

// Why a text was not opened, in a message box; the file is not touched.
void refuse(const TextValue& file_name, Opening why) {
  font_select(false);
  std::string text = "The text ";
  text += text_view(path_name(file_name));
  if (why == Opening::unreadable)
    text += " cannot be read.|The file was left as it was.";
  else if (why == Opening::no_room)
    text += " cannot be opened:|the work area of the text editor is full.|The file was left as it was.";
  else
    text += " is too long for the text editor.|It can hold at most 65,520 bytes;|the file was left as it was.";
  message_box(text, " OK ", " OK ");
  canvas_clear();
  screen_clear();
}

// Reads the file into the free part of the data area and normalises it. A
// file that does not exist gives an empty text. A file that exists but
// cannot be read is refused, so that leaving the editor does not write an
// empty text over it.
Opening open_text(const TextValue& file_name) {
  const uint32_t fill = std::min(arena_state.data_area_fill, area_size(Area::data_area));
  const uint32_t free_bytes = area_size(Area::data_area) - fill;
  if (free_bytes < kEditorArea) return Opening::no_room;
  e.text = area_base(Area::data_area) + fill;
  e.capacity = int32_t(std::min<uint32_t>(free_bytes, 0x7FFFFFF0u));
  e.length = 0;
  e.overflow = false;
  const int32_t size = file_size(file_name);
  if (size >= 0 && !file_exists(file_name)) return Opening::unreadable;
  if (size > 0) {
    if (size > e.capacity) return Opening::too_long;
    std::memset(e.text, 0, size_t(size));
    if (read_block(file_name, 0, uint32_t(size), e.text) != 0) return Opening::unreadable;
    e.length = size;
  }
  // Files written on this system often end their lines with a bare LF: it
  // is taken as a line end (an LF after a CR is dropped by normalising).
  for (int32_t i = 0; i < e.length; ++i)
    if (e.text[i] == 10 && (i == 0 || e.text[i - 1] != kCr)) e.text[i] = kCr;
  // The top offset counts in the normalised text: it is put back afterwards.
  const int32_t top = pos.top;
  pos.top = 0;
  const bool normalised = normalise();
  pos.top = top;
  if (!normalised || e.length > kTextEditorLimit) return Opening::too_long;
  e.capacity = kTextSpace;
  e.guard = e.text + kTextSpace;
  e.scratch = e.guard + kGuardSpace;
  return Opening::opened;
}

void tell_not_saved(const TextValue& file_name) {
  message_box("The text could not be saved:|" + text_string(file_name) + "|The file on disk was left as it was.", " OK ",
              " OK ");
}

// Writes the text with CR LF line ends through a temporary file; a file that
// cannot be written keeps what it held, and the user is told.
void write_text(const TextValue& file_name) {
  if (!open_write_safe(kEditorFile, file_name)) {
    tell_not_saved(file_name);
    return;
  }
  select_output(kEditorFile);
  const uint8_t crlf[2] = {kCr, 10};
  for (int32_t s = 0; s < e.length;) {
    const int32_t end = line_end(s);
    write_bytes(e.text + s, uint32_t(end - s));
    if (end < e.length) write_bytes(crlf, 2);
    s = end + 1;
  }
  deselect_output();
  if (file_close(kEditorFile) != 1) tell_not_saved(file_name);
}

void guard_take() {
  std::memcpy(e.guard, e.text, size_t(std::min(e.length, kGuardSpace)));
  e.guard_length = e.length;
  e.guard_position = pos;
  e.overflow = false;
}

// A key that made the text longer than the editor holds is taken back.
void guard_check() {
  normalise();
  if (!e.overflow && e.length <= kTextEditorLimit) return;
  std::memcpy(e.text, e.guard, size_t(e.guard_length));
  e.length = e.guard_length;
  pos = e.guard_position;
  e.overflow = false;
  end_to_cursor();
  font_select(false);
  message_box("This change would make the text longer than the text editor can hold (65,520 bytes).|It was not made.",
              " OK ", " OK ");
  font_select(true);
}

}  // namespace

int32_t text_editor(const TextValue& file_name, int32_t mode) {
  e.view = mode == kTextEditorView;
  e.dragging = false;
  e.help_field = 0;
  pos.column = std::clamp(pos.column, 0, kLastColumn);
  pos.row = std::clamp(pos.row, 0, kLastRow);
  if (const Opening o = open_text(file_name); o != Opening::opened) {
    refuse(file_name, o);
    return 0;
  }
  font_select(true);
  canvas_clear();
  canvas_present();
  end_to_cursor();
  if (e.view) break_long_lines();
  pos.top = std::clamp(pos.top, 0, e.length - 1);
  pos.top = line_start(pos.top);
  g_undo.index = g_undo.position = g_undo.highest = 0;
  snapshot();

  int32_t result = 0;
  for (bool running = true; running;) {
    normalise();
    redraw();
    int32_t pass = 0;
    for (;;) {
      if (!e.view && pass % kStatusPasses == 0) draw_status();
      ++pass;
      const uint32_t buttons = input_state.mouse_buttons;
      const int32_t mx = input_state.mouse_x, my = input_state.mouse_y;
      take_key();
      const int32_t scancode = input_state.key_scancode;
      const uint8_t character = input_state.key_character.len > 0 ? input_state.key_character.bytes[0] : 0;
      const int32_t mods = modifiers();
      canvas_present();
      pump_messages();
      if (scancode != 0 && scancode != 29 && scancode != 56) {
        guard_take();
        result = handle_key(scancode, character, mods);
        if (result != kGoOn) running = false;
        else guard_check();
        break;
      }
      if (buttons & 1) {
        handle_mouse(mx, my);
        break;
      }
      e.dragging = false;
      if (buttons & 2) break;
      // No more input can come: the editor ends as Esc ends it.
      if (!widgets_detail::dialog_wait()) {
        result = 0;
        running = false;
        break;
      }
    }
    if (!running) break;
    if (!selection_exists()) end_to_cursor();
  }

  canvas_clear();
  screen_clear();
  font_select(false);
  if (!e.view) write_text(file_name);
  flush_input();
  return result;
}

void text_editor_task() {
  text_editor(config_state.runmode.project, config_state.runmode.parameter[1] == 1 ? kTextEditorView : kTextEditorEdit);
}
