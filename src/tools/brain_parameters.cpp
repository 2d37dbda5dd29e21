// An element's parameter list kept in step with its brain: the declaration
// signature, the list rebuilt from the declarations, giving an element a
// brain, and the descriptions written as comments in the brain.
// Depends on ui (widgets, fonts, file browser), project (records, working
// copies, curpaths.ini) and core files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "project/project.h"
#include "tools/brain_tools.h"
#include "ui/file_browser.h"
#include "ui/fonts.h"
#include "ui/ui.h"
#include "ui/widgets.h"

// Keeps an element's parameter list matching the declarations in its brain file. The file is split
// into lines, the declaration lines are reduced to one number, and when that differs from the
// number in the element's record the list is rebuilt and the new number stored. select_brain gets
// there through assign_brain, and check_brain_header does the same after an edit. brain_signature
// also leaves its user-line count in brain_tools_state, which check_brain_header reads straight
// after the call. The description functions share the line reader but only collect comment text.
BrainToolsState brain_tools_state{};

namespace {

// Brains are small text files; a larger file is not read as a brain.
constexpr uint32_t kBrainFileLimit = 16 * 1024 * 1024;
constexpr int32_t kMaxListEntries = 129;
constexpr int32_t kFirstLocation = 1020;
// Only the first 33 user lines of a brain carry a description.
constexpr int32_t kDescribedUserLines = 33;

// The lines of a brain file, LF or CR LF; false when it cannot be read.
bool brain_lines(const TextValue& path, std::vector<std::string>& lines) {
  lines.clear();
  std::string text;
  if (!file_exists(path) || !read_whole_file(path, text, kBrainFileLimit)) return false;
  size_t start = 0;
  // The bound includes the end of the text, so an empty file gives one empty line and a final LF
  // gives an extra empty last line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// Strips blanks only. A tab stays, so a line indented with a tab is not recognised as a
// declaration.
std::string trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

std::string trim_right(std::string_view s) {
  size_t b = s.size();
  while (b > 0 && s[b - 1] == ' ') --b;
  return std::string(s.substr(0, b));
}

uint32_t rotate_left(uint32_t v, uint32_t k) {
  k %= 32;
  // A shift by 32 is undefined for a 32-bit value, so k = 0 returns early.
  return k == 0 ? v : (v << k) | (v >> (32 - k));
}

// The comment of a line: the text between its first and second ";", trimmed.
std::string comment_of(const std::string& line) {
  const size_t first = line.find(';');
  if (first == std::string::npos) return "";
  const size_t second = line.find(';', first + 1);
  return trim(line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
}

// The kind of a trimmed, lower-cased line: 1..7, or 0 when it declares nothing.
int32_t declaration_kind(const std::string& t) {
  if (t.compare(0, 4, "var ") == 0) return 7;
  if (t.compare(0, 4, "user") != 0) return 0;
  static const char* const kinds[] = {"ele ", "int ", "met ", "deg ", "vel ", "spi "};
  // Offset 4 is valid here because the test above proved that t has at least four characters.
  // "userint speed=5" matches "int " at k = 1 and gives kind 2.
  for (int32_t k = 0; k < 6; ++k)
    if (t.compare(4, 4, kinds[k]) == 0) return k + 1;
  return 0;
}

// The value text of a declaration: after the first "=", up to a following
// "=" or ";", trailing blanks removed.
std::string declaration_value(const std::string& t) {
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return "";
  const size_t end = t.find_first_of("=;", eq + 1);
  // Only the right side is trimmed: "userint speed= 5 ; top" gives " 5" with its leading blank.
  return trim_right(t.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1));
}

// The text lives in the shared result value, so a caller must copy it before anything else writes
// there.
TextValue& result_of(const std::string& s) {
  text_assign(*text_values.result, s);
  return *text_values.result;
}

}  // namespace

uint32_t line_checksum(const TextValue& text) {
  uint32_t sum = 0;
  // The rotation makes the order of the bytes count: "ab" gives 98 + 2 * 97 = 292, while "ba"
  // gives 97 + 2 * 98 = 293.
  for (int32_t k = 0; k < text.len; ++k) sum += rotate_left(text.bytes[text.len - 1 - k], uint32_t(k));
  return sum;
}

uint32_t brain_signature(const TextValue& path) {
  // Cleared before the file is read, so an unreadable brain does not leave the count of an earlier
  // one.
  brain_tools_state.user_count = 0;
  std::vector<std::string> lines;
  if (!brain_lines(path, lines)) return 0;
  uint32_t s = 0;
  uint32_t k = 0;
  for (const std::string& raw : lines) {
    std::string line = lower(raw);
    const size_t semi = line.find(';');
    // The comment is cut before trimming, so blanks in front of the ";" do not affect the
    // signature. The start value stays in the line, and editing it counts as a change.
    if (semi != std::string::npos) line.resize(semi);
    line = trim(line);
    const bool user = line.compare(0, 4, "user") == 0;
    if (!user && line.compare(0, 4, "var ") != 0) continue;
    if (user) ++brain_tools_state.user_count;
    // Without the rotation, two equal lines would cancel out under XOR and swapping two
    // declarations would go unnoticed.
    s ^= rotate_left(line_checksum(make_text(line)), k);
    ++k;
  }
  return s;
}

void rebuild_parameters(int32_t e) {
  if (e < 0 || e >= kMaxElements) return;
  // The list is emptied first, so the early return for an unreadable brain leaves no old entries.
  record_field_put(e, kFieldParameters, make_text("0"));
  std::vector<std::string> lines;
  TextValue path;
  text_copy(path, field_get(text_values.element_table[e], kFieldBrain, '|'));
  if (!brain_lines(path, lines)) return;
  int32_t i = 0;
  for (const std::string& raw : lines) {
    if (i >= kMaxListEntries) break;
    const std::string t = lower(trim(raw));
    const int32_t kind = declaration_kind(t);
    if (kind == 0) continue;
    // The count goes first so that the entry's sub-fields exist.
    if (!parameter_count_set(e, i + 1)) break;
    parameter_kind_set(e, i, kind);
    parameter_value_set(e, i, make_text(declaration_value(t)));
    // Locations run downwards: entry 0 gets 1020, entry 1 gets 1016 and the last possible entry,
    // 128, gets 508.
    parameter_location_set(e, i, kFirstLocation - 4 * i);
    ++i;
  }
  // Sets the count to the entries completed, also when the loop stopped because a larger count was
  // refused.
  parameter_count_set(e, i);
}

void assign_brain(int32_t e, const TextValue& path) {
  if (e < 0 || e >= kMaxElements) return;
  // The path must be in the record before rebuild_parameters runs, since that reads the brain from
  // the record.
  record_field_put(e, kFieldBrain, path);
  const uint32_t s = brain_signature(path);
  // The signature is stored as signed decimal text, hence the cast: 0xFFFFFFFF is kept as -1. On a
  // match the element keeps its present parameter values.
  if (int32_t(s) == text_to_int(field_get(text_values.element_table[e], kFieldSignature, '|'))) return;
  record_field_put(e, kFieldSignature, int_to_text(int32_t(s)));
  record_field_put(e, kFieldLastParameter, make_text("0"));
  record_field_put(e, kFieldLastPage, make_text("0"));
  rebuild_parameters(e);
  parameter_editor(e);
}

void select_brain() {
  const int32_t e = elements.current;
  if (e < 0 || e >= kMaxElements) return;
  TextValue* title = text_take();
  TextValue* chosen = text_take();
  text_assign(*title, "Select a brain for '" + text_string(field_get(text_values.element_table[e], kFieldName, '|')) + "'");
  text_copy(*chosen, picture_browser(curpaths_line(kCurpathsBrain), -5, *title));
  if (chosen->len > 0) {
    // The library path is remembered, not the working copy, so the next browse starts from the
    // library choice.
    text_copy(curpaths_line(kCurpathsBrain), *chosen);
    TextValue* copy = text_take();
    text_copy(*copy, working_copy_name());
    // The copy must exist before assign_brain, which reads it to compute the signature.
    file_copy(*chosen, *copy);
    assign_brain(e, *copy);
    text_release(copy);
  }
  text_release(chosen);
  text_release(title);
}

TextValue& brain_description_text(const TextValue& path) {
  std::vector<std::string> lines;
  std::string text;
  if (brain_lines(path, lines))
    for (const std::string& line : lines) {
      const std::string c = comment_of(line);
      // The first line without a comment ends the description, so a brain whose first line has
      // none gives an empty text.
      if (c.empty()) break;
      text += c + " ";
    }
  return result_of(text);
}

void brain_description(const TextValue& path, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t fill,
                       int32_t limit) {
  const std::string whole = text_string(brain_description_text(path));
  std::string shown;
  size_t start = 0;
  while (start < whole.size()) {
    size_t end = whole.find(' ', start);
    if (end == std::string::npos) end = whole.size();
    if (end > start) {
      shown += whole.substr(start, end - start) + " ";
      // The width is measured after each added word. The word that reaches the limit is kept, so
      // the shown text can be somewhat wider than limit.
      if (text_width(make_text(shown)) >= limit) {
        // Drops the blank after the last word so that the dots follow it directly.
        shown.pop_back();
        shown += "...";
        break;
      }
    }
    start = end + 1;
  }
  if (fill == 1) fill_rect(x1 + 8, y1 + 8, x2 - 8, y2 - 40, 0);
  text_colour_set(255);
  write_text_box(make_text(trim(shown)), x1 + 8, y1 + 8, x2 - 8, y2 - 40);
}

TextValue& parameter_description(int32_t e, int32_t k) {
  std::vector<std::string> lines;
  std::string text;
  TextValue path;
  if (e >= 0 && e < kMaxElements) text_copy(path, field_get(text_values.element_table[e], kFieldBrain, '|'));
  if (k >= 0 && e >= 0 && e < kMaxElements && brain_lines(path, lines)) {
    int32_t users = 0;
    for (size_t n = 0; n < lines.size() && users < kDescribedUserLines; ++n) {
      if (lower(trim(lines[n])).compare(0, 4, "user") != 0) continue;
      // Counts each user line passed, whatever its kind; "var " lines do not count. For k = 1 the
      // first user line is skipped and the second matches.
      if (users++ != k) continue;
      // Starts below the declaration, so a comment on the declaration line itself is not included.
      for (size_t m = n + 1; m < lines.size(); ++m) {
        const std::string c = comment_of(lines[m]);
        if (c.empty()) break;
        text += c + " ";
      }
      break;
    }
  }
  return result_of(trim(text));
}

void check_brain_header(int32_t e) {
  if (e < 0 || e >= kMaxElements) return;
  TextValue path;
  text_copy(path, field_get(text_values.element_table[e], kFieldBrain, '|'));
  const uint32_t s = brain_signature(path);
  if (int32_t(s) == text_to_int(field_get(text_values.element_table[e], kFieldSignature, '|'))) return;
  // Only the message depends on the user lines; the reset below happens for a change in "var "
  // lines too. Unlike assign_brain, this does not open the parameter editor.
  if (brain_tools_state.user_count != 0)
    message_box("A brain's header modification has occurred, so the|" +
                    text_string(field_get(text_values.element_table[e], kFieldName, '|')) +
                    "|element configuration (if any) was reset.|To cofigure again the element, enter the Info panel "
                    "for it",
                " OK ", " OK ");
  rebuild_parameters(e);
  // Storing the new signature keeps the next check from resetting the parameters again for the
  // same declarations.
  record_field_put(e, kFieldSignature, int_to_text(int32_t(s)));
  record_field_put(e, kFieldLastParameter, make_text("0"));
  record_field_put(e, kFieldLastPage, make_text("0"));
}
