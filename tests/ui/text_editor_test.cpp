// The text editor driven by scripted input: the text it writes back (CR LF,
// 40 lines, normalised), typing, cursor keys and virtual space, Shift and
// mouse selection, cut, copy and paste through the clipboard, find, the undo
// ring, indentation, the results of the ending keys, view mode, and texts
// too long for it. Screens are compared with golden pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arena.h"
#include "core/automation.h"
#include "platform/host/host.h"
#include "ui/widget_session.h"

namespace {

using test_support::read_file;
using test_support::write_file;
using widget_test::expect_golden;
using widget_test::last_screen;
using widget_test::WidgetSession;

// Script lines, each given its own tic, spaced so that every key typed
// before has been taken when the next line (a hold, say) applies.
std::string script(const std::vector<std::string>& steps) {
  std::string out;
  int tic = 3;
  for (const std::string& s : steps) {
    out += std::to_string(tic) + " " + s + "\n";
    const int keys = s.rfind("type ", 0) == 0 ? int(s.size()) - 5 : 1;
    tic += keys + 2;
  }
  return out;
}

// Lines joined with CR LF.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}
// What the editor writes for these lines: at least 40 of them.
std::string saved(std::vector<std::string> lines, size_t count = 40) {
  while (lines.size() < count) lines.push_back("");
  return crlf(lines);
}

struct EditRun {
  int32_t result = 0;
  std::string file;      // the file afterwards
  std::string messages;  // the message log
  std::vector<uint8_t> screen;
  std::string clipboard;  // the system clipboard afterwards
};

struct Start {
  int32_t top = 0, column = 0, row = 0;
};

EditRun edit(const std::vector<std::string>& steps, const std::string& text, int32_t mode = kTextEditorEdit,
             const Start& start = {}, const std::string& clipboard = "") {
  HostIni ini;
  ini.messages = test_support::temp_folder() + "messages.txt";
  EditRun r;
  {
    WidgetSession s(script(steps), ini);
    widgets_install_hooks();
    const std::string path = s.folder + "brain.txt";
    write_file(path, text);
    if (!clipboard.empty()) host_clipboard_set(clipboard);
    text_editor_state.position = TextEditorPosition{start.top, start.column, start.row, 0};
    r.result = text_editor(make_text(path), mode);
    r.file = read_file(path);
    r.screen = last_screen();
    r.clipboard = host_clipboard_get();
    automation_finish();
  }
  r.messages = read_file(ini.messages);
  return r;
}

TEST(TextEditor, LeavingWritesFortyNormalisedLinesWithCrLf) {
  const EditRun r = edit({"key esc"}, "if speed > 3  \r\n\tgo {fast}|~\nend\xE9");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.file, saved({"if speed > 3", "   go fast", "end"}))
      << "trailing blanks, braces, bars, tildes, LFs and bytes above 126 go; a tab is three blanks";
  // A file that does not exist gives an empty text of 40 lines.
  HostIni ini;
  WidgetSession s(script({"type x", "key esc"}), ini);
  const std::string path = s.folder + "new.txt";
  EXPECT_EQ(text_editor(make_text(path), kTextEditorEdit), 0);
  EXPECT_EQ(read_file(path), saved({"x"}));
}

// Lines "l0", "l1", ... with texts put before some of them.
std::vector<std::string> numbered(int n, const std::vector<std::pair<int, std::string>>& typed = {}) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("l" + std::to_string(i));
  for (const auto& [line, text] : typed) out[size_t(line)] = text + out[size_t(line)];
  return out;
}

TEST(TextEditor, EditingKeys) {
  struct Case {
    const char* what;
    Start start;
    std::vector<std::string> steps;
    std::vector<std::string> lines;  // the text before
    std::vector<std::string> after;
    size_t count = 40;  // lines afterwards
  } cases[] = {
      {"typing inserts at the cursor", {0, 2, 0}, {"type XY", "key esc"}, {"abcd"}, {"abXYcd"}},
      {"typing beyond the line end fills with blanks", {0, 10, 1}, {"type x", "key esc"}, {"a", ""}, {"a", "          x"}},
      {"blanks of virtual space go again when nothing is typed", {0, 10, 1}, {"type x", "key backspace", "key up",
       "key esc"}, {"a", "b"}, {"a", "b"}},
      {"nothing is typed at column 79", {0, 79, 0}, {"type x", "key esc"}, {"a"}, {"a"}},
      {"Enter splits the line", {0, 2, 0}, {"key enter", "type !", "key esc"}, {"abcd"}, {"ab", "!cd"}, 41},
      {"Backspace deletes before the cursor", {0, 2, 0}, {"key backspace", "key esc"}, {"abcd"}, {"acd"}},
      {"Backspace at column 0 joins the line to the one before", {0, 0, 1}, {"key backspace", "type |x", "key esc"},
       {"ab", "cd"}, {"abxcd"}},
      {"Backspace at the top left does nothing", {0, 0, 0}, {"key backspace", "key esc"}, {"ab"}, {"ab"}},
      {"Backspace in virtual space only moves the cursor", {0, 5, 0}, {"key backspace", "type x", "key esc"}, {"ab"},
       {"ab  x"}},
      {"Delete deletes under the cursor", {0, 1, 0}, {"key delete", "key esc"}, {"abc"}, {"ac"}},
      {"Delete at the line end does nothing", {0, 0, 0}, {"key end", "key delete", "key esc"}, {"ab", "cd"},
       {"ab", "cd"}},
      {"Home and End", {0, 1, 0}, {"key end", "type >", "key home", "type <", "key esc"}, {"abc"}, {"<abc>"}},
      {"Tab goes to the next even column", {0, 0, 0}, {"key tab", "type x", "key tab", "type y", "key esc"}, {""},
       {"  x y"}},
      {"cursor keys", {0, 0, 0}, {"key down", "key right", "key right", "key left", "type 1", "key up", "type 2",
       "key esc"}, {"ab", "cd"}, {"ab2", "c1d"}},
      {"Alt+D deletes the cursor's line", {0, 3, 1}, {"hold lalt", "key d", "hold", "type x", "key esc"},
       {"one", "two", "three"}, {"one", "xthree"}},
      {"braces, bars and tildes cannot be typed", {0, 0, 0}, {"type {a|~}", "key esc"}, {""}, {"a"}},
      {"PgDn shows the next 39 lines with the cursor on the last row, PgUp goes back", {0, 0, 0},
       {"key pgdn", "type !", "key pgup", "key home", "type ?", "key esc"}, numbered(100), numbered(100, {{0, "?"}, {78, "!"}})},
      {"Up at the top row and Down at the bottom row scroll the view", {3, 0, 0},
       {"key up", "type <", "key pgdn", "key down", "key home", "type >", "key esc"}, numbered(100),
       numbered(100, {{0, "<"}, {79, ">"}})},
      {"Alt with the character d deletes the line too, whatever its scancode", {0, 0, 1},
       {"hold lalt", "key 0x11 'd'", "hold", "key esc"}, {"one", "two", "three"}, {"one", "three"}},
      {"Alt+D on a line of 80 characters empties it", {0, 0, 0}, {"hold lalt", "key d", "hold", "key esc"},
       {std::string(80, 'a'), "b"}, {"", "b"}},
  };
  for (const Case& c : cases) {
    const EditRun r = edit(c.steps, saved(c.lines), kTextEditorEdit, c.start);
    EXPECT_EQ(r.file, saved(c.after, c.count)) << c.what;
  }
}

TEST(TextEditor, TypingIsDrawnInTheFixedFontWithCommentsAndTheStatusLine) {
  const EditRun r = edit({"type ; a comment", "key enter", "type if a = 1 ;", "type  the test", "key enter",
                          "type   go", "key enter", "type endif"},
                         crlf({"", "", "", std::string(90, 'z')}));
  EXPECT_EQ(r.file, saved({"; a comment", "if a = 1 ; the test", "  go", "endif", "", "", std::string(90, 'z')}, 43));
  expect_golden(r.screen.data(), "text_editor_typing");
}

// Every step n times.
std::vector<std::string> times(int n, const std::vector<std::string>& steps) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), steps.begin(), steps.end());
  return out;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TextEditor, ShiftAndMouseSelectionsAreShownInverted) {
  const std::vector<std::string> text = {"; select from here", "if speed > 3", "  go fast", "endif"};
  // Shift+Right twice, Shift+Down: from (2, 1) to (4, 2).
  const EditRun keys = edit({"hold lshift", "key right", "key right", "key down", "hold"}, saved(text),
                            kTextEditorEdit, {0, 2, 1});
  expect_golden(keys.screen.data(), "text_editor_shift_selection");
  // The same selection dragged with the mouse, then cut.
  const EditRun mouse = edit({"mouse 24 18 1", "mouse 36 30 1", "mouse 36 30 0", "hold lctrl", "key x", "hold"},
                             saved(text));
  EXPECT_EQ(mouse.file, saved({"; select from here", "if fast", "endif"}));
  EXPECT_EQ(mouse.clipboard, "speed > 3\r\n  go ") << "the clipboard holds CR LF line ends";
  // Dragged to the left edge, the selection ends with the row above.
  const EditRun edge = edit({"mouse 0 18 1", "mouse 0 42 1", "mouse 0 42 0", "key delete"}, saved(text));
  EXPECT_EQ(edge.file, saved({"; select from here", "endif"}));
  // Shift+Down from column 0 takes the rest of the row, then whole rows.
  const EditRun rows = edit({"hold lshift", "key down", "key down", "hold", "key delete"}, saved(text),
                            kTextEditorEdit, {0, 0, 1});
  EXPECT_EQ(rows.file, saved({"; select from here", "endif"}));
}

TEST(TextEditor, CutCopyAndPaste) {
  const std::string text = saved({"one two", "three"});
  struct Case {
    const char* what;
    Start start;
    std::vector<std::string> steps;
    std::string clipboard;
    std::vector<std::string> after;
    std::string clipboard_after;
    size_t count = 40;
  } cases[] = {
      {"cut and paste elsewhere", {0, 0, 0},
       {"hold lshift", "key right", "key right", "key right", "hold", "hold lctrl", "key x", "hold", "key down",
        "key end", "hold lctrl", "key v", "hold"},
       "", {"two", "threeone"}, "one "},
      {"copy keeps the selection, paste replaces it", {0, 4, 0},
       {"hold lshift", "key right", "key right", "hold", "hold lctrl", "key c", "key v", "hold"}, "",
       {"one two", "three"}, "two"},
      {"pasted bars go and bare LFs end lines", {0, 0, 1}, {"hold lctrl", "key v", "hold"}, "a|b\nc\r\nd",
       {"one two", "ab", "c", "dthree"}, "a|b\nc\r\nd", 42},
      {"Shift+Left takes the selection end back", {0, 0, 0},
       {"hold lshift", "key right", "key right", "key right", "key left", "hold", "hold lctrl", "key x", "hold"}, "",
       {" two", "three"}, "one"},
      {"Ctrl with a letter is known by its control character too", {0, 0, 0},
       {"hold lshift", "key right", "hold", "key 0x2E 3", "key end", "key 0x2F 22"}, "", {"one twoon", "three"}, "on"},
      {"an empty clipboard pastes nothing", {0, 0, 0}, {"hold lctrl", "key v", "hold"}, "", {"one two", "three"}, ""},
  };
  for (const Case& c : cases) {
    const EditRun r = edit(c.steps, text, kTextEditorEdit, c.start, c.clipboard);
    EXPECT_EQ(r.file, saved(c.after, c.count)) << c.what;
    EXPECT_EQ(r.clipboard, c.clipboard_after) << c.what;
  }
}

TEST(TextEditor, UndoRingOfEightSnapshotsWithRedo) {
  std::vector<std::string> text;
  for (int i = 1; i <= 12; ++i) text.push_back("line " + std::to_string(i));
  const std::vector<std::string> alt_d = {"hold lalt", "key d", "hold"};
  const std::vector<std::string> undo = {"hold lctrl", "key u", "hold"};
  const std::vector<std::string> redo = {"hold lctrl", "key r", "hold"};
  struct Case {
    int deletions, undos, redos;
    int first_line;  // the first line left
  } cases[] = {
      {2, 1, 0, 2},  {2, 2, 0, 1},  {2, 5, 0, 1},  {2, 5, 2, 2}, {2, 5, 3, 3}, {2, 5, 9, 3},
      // Nine deletions: six snapshots back is as far as the ring reaches.
      {9, 6, 0, 4},  {9, 8, 0, 4},  {9, 8, 1, 5},  {9, 8, 6, 10}, {9, 8, 8, 10},
  };
  for (const Case& c : cases) {
    const EditRun r = edit(times(c.deletions, alt_d) + times(c.undos, undo) + times(c.redos, redo), saved(text));
    std::vector<std::string> left(text.begin() + (c.first_line - 1), text.end());
    EXPECT_EQ(r.file, saved(left)) << c.deletions << " deletions, " << c.undos << " undos, " << c.redos << " redos";
  }
  // A change after an undo ends what redo can bring back.
  const EditRun r = edit(times(2, alt_d) + undo + alt_d + redo, saved(text));
  EXPECT_EQ(r.file, saved(std::vector<std::string>(text.begin() + 2, text.end())));
}

TEST(TextEditor, IndentAllLaysOutNestedBlocks) {
  const EditRun r = edit({"hold lctrl", "key a", "hold"},
                         saved({"   IF speed > 3", "    go", "if gear = 2", "shift", "Else", "brake", "endif",
                                "  EndIf", "; done", "iffy", "if"}));
  EXPECT_EQ(r.file, saved({"IF speed > 3", "  go", "  if gear = 2", "    shift", "  Else", "    brake", "  endif",
                           "EndIf", "; done", "iffy", "if"}));
  expect_golden(r.screen.data(), "text_editor_indent");
}

TEST(TextEditor, FindGoesToTheStoredTextAfterTheCursor) {
  std::vector<std::string> text = {"speed = 1", "x = Speed"};
  for (int i = 0; i < 50; ++i) text.push_back("wait");
  text.push_back("if SPEED > 3");
  for (int i = 0; i < 40; ++i) text.push_back("wait");
  text_editor_state.store = TextEditorStore{};
  const EditRun nothing = edit({"key f3", "type !"}, saved(text));
  EXPECT_EQ(nothing.file, saved(std::vector<std::string>{"!speed = 1"} + std::vector<std::string>(text.begin() + 1,
                                                                                               text.end())))
      << "an empty store finds nothing";
  // Store "speed" (F4), then find it three times: the second line, the last
  // line at the top of the view, and no more.
  const std::vector<std::string> store = {"hold lshift", "key right", "key right", "key right", "key right", "hold",
                                          "key f4"};
  const EditRun r = edit(store + std::vector<std::string>{"key f3", "key f3", "key f3"}, saved(text));
  EXPECT_EQ(text_string(make_text(reinterpret_cast<const char*>(text_editor_state.store.text))), "speed");
  EXPECT_EQ(text_editor_state.store.column_span, 4);
  EXPECT_EQ(text_editor_state.store.row_span, 0);
  int32_t found_line = 0;  // its offset in the editor's text, whose lines end with a CR alone
  for (int i = 0; i < 52; ++i) found_line += int32_t(text[size_t(i)].size()) + 1;
  EXPECT_EQ(text_editor_state.position.top, found_line) << "the found line is the top line";
  EXPECT_EQ(text_editor_state.position.column, 3);
  EXPECT_EQ(text_editor_state.position.row, 0);
  expect_golden(r.screen.data(), "text_editor_find");
  // The position is kept for the next call.
  const EditRun again = edit({"type !"}, saved(text), kTextEditorEdit,
                             {text_editor_state.position.top, text_editor_state.position.column, text_editor_state.position.row});
  EXPECT_NE(again.file.find("if !SPEED"), std::string::npos);
  // A stored text over two lines is found and selected over two rows, also
  // when the view cannot put the found line at the top.
  const EditRun two = edit({"hold lshift", "key down", "hold", "key f4", "key down", "key f3", "key delete"},
                           saved({"ab", "cd", "ab", "cd", "ab"}), kTextEditorEdit, {0, 1, 0});
  EXPECT_EQ(text_editor_state.store.row_span, 1);
  EXPECT_EQ(two.file, saved({"ab", "cd", "a", "ab"}));
}

TEST(TextEditor, EndingKeysGiveTheirResultsAndViewModeWritesNothing) {
  struct Case {
    std::vector<std::string> steps;
    int32_t mode;
    int32_t result;
  } cases[] = {
      {{"key esc"}, kTextEditorEdit, 0},
      {{"key f2"}, kTextEditorEdit, 1},
      {{"key f1"}, kTextEditorEdit, 2},
      {{"hold lctrl", "key h", "hold"}, kTextEditorEdit, -1},
      {{"type x", "key f2", "key f1", "hold lctrl", "key h", "key a", "hold", "key esc"}, kTextEditorView, 0},
  };
  const std::string text = "a\r\n  b";
  for (const Case& c : cases) {
    const EditRun r = edit(c.steps + std::vector<std::string>{"type y"}, text, c.mode);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.file, c.mode == kTextEditorView ? text : saved({"a", "  b"})) << "written in edit mode only";
  }
}

TEST(TextEditor, ViewModeBreaksLongLinesAtBlanks) {
  std::string listing = "; compiler listing\r\n";
  for (int i = 0; i < 14; ++i) listing += "word" + std::to_string(i) + " ";
  listing += "\r\nno blanks " + std::string(100, 'x') + "\r\nend";
  const EditRun r = edit({}, listing, kTextEditorView);
  EXPECT_EQ(r.file, listing);
  expect_golden(r.screen.data(), "text_editor_view");
}

TEST(TextEditor, TextsThatDoNotFitAreRefusedAndLeftAsTheyWere) {
  // 65,520 bytes at most: 1,000 lines of 70 characters are too many.
  std::vector<std::string> long_lines(1000, std::string(70, 'a'));
  const std::string text = crlf(long_lines);
  const EditRun r = edit({"type x", "key f2"}, text);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.file, text) << "the file is left as it was";
  EXPECT_NE(r.messages.find("message: The text brain.txt is too long for the text editor."), std::string::npos)
      << r.messages;
  // A file of CR LF lines counts without its LFs: 1,000 lines of 64
  // characters (66,000 bytes) fit, and come back unchanged.
  const std::string fits = crlf(std::vector<std::string>(1000, std::string(64, 'b')));
  EXPECT_EQ(edit({"key esc"}, fits).file, fits);
  // Without room left in the work area nothing is opened.
  const uint32_t fill = arena_state.data_area_fill;
  arena_state.data_area_fill = area_size(Area::data_area) - 4096;
  const EditRun full = edit({"type x", "key esc"}, fits);
  arena_state.data_area_fill = fill;
  EXPECT_EQ(full.file, fits);
  EXPECT_NE(full.messages.find("the work area of the text editor is full"), std::string::npos) << full.messages;
  // A change that would make the text too long is not made.
  const EditRun paste = edit({"hold lctrl", "key v", "hold", "type c"}, fits, kTextEditorEdit, {}, std::string(600, 'p'));
  EXPECT_EQ(paste.file, "c" + fits);
  EXPECT_NE(paste.messages.find("longer than the text editor can hold"), std::string::npos) << paste.messages;
}

}  // namespace
