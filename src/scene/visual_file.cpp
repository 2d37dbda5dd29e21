// The .v3d file: frame and slot counts, finding a part's line, and the
// editing operations (replace, duplicate and delete a part, re-arrange the
// frames) that rewrite the file through the list array.
// Depends on core (files, text values) and scene/visual.h.
#include <cstring>

#include "core/files.h"
#include "scene/visual.h"
#include "scene/visual_local.h"

const char kDefaultPartRecord[] =
    "|./images/default_.bmp|./visuals/default_.3ds|1|3|0|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|255|255|255|0|1|"
    "./visuals/default_.3ds|0";

namespace {

FramesListEditor g_frames_list_editor = nullptr;

// The whole file in the list array: lines in entries 0..n-1, the empty end
// marker in entry n. Returns n, or -1 when the file cannot be read.
int32_t read_into_list(const TextValue& file) {
  if (!open_read(kVisualReadFile, file)) return -1;
  select_input(kVisualReadFile);
  int32_t n = 0;
  while (n < kVisualMaxLines) {
    TextValue& line = line_input();
    if (line.len == 0) break;
    text_copy(text_values.list_array[n++], line);
    if (file_state.end_of_file) break;
  }
  deselect_input();
  file_close(kVisualReadFile);
  text_values.list_array[n].len = 0;
  return n;
}

// Writes list entries 0..n-1 as CR LF lines through a safe write: 1 when
// written, -1 when the file could not be written (it stays as it was).
int32_t write_from_list(const TextValue& file, int32_t n) {
  if (!open_write_safe(kVisualWriteFile, file)) return -1;
  select_output(kVisualWriteFile);
  for (int32_t i = 0; i < n; ++i) print_line(text_values.list_array[i]);
  deselect_output();
  return file_close(kVisualWriteFile) == 1 ? 1 : -1;
}

// The list index of part `part` of frame `frame`, or -1.
int32_t find_in_list(int32_t n, int32_t frame, int32_t part) {
  if (frame < 1 || part < 1) return -1;
  int32_t seen = 0;
  for (int32_t i = 0; i < n; ++i)
    if (line_frame_number(text_values.list_array[i]) == frame && ++seen == part) return i;
  return -1;
}

}  // namespace

void kit_file(TextValue& dst, const char* relative) {
  TextValue r = make_text(relative);
  text_copy(dst, file_state.base_folder);
  text_append(dst, r);
}

void visual_or_default(const TextValue& file, TextValue& dst) {
  if (file_exists(file)) {
    text_copy(dst, file);
  } else {
    kit_file(dst, "visuals/default_.v3d");
  }
}

void expand_visual_paths(TextValue& line) {
  const TextValue backslash = make_text("\\"), slash = make_text("/"), dot = make_text("./");
  text_copy(line, text_replace(line, backslash, slash));
  text_copy(line, text_replace(line, dot, file_state.base_folder));
}

int32_t line_frame_number(const TextValue& line) { return text_to_int(field_get(line, kVisualFrame, '|')); }

VisualScan visual_scan(const TextValue& file, int32_t frame, int32_t part, TextValue* line, bool stop_at_part) {
  VisualScan scan;
  if (line) line->len = 0;
  if (!open_read(kVisualReadFile, file)) return scan;
  select_input(kVisualReadFile);
  // The line leaves the shared result value before field access reuses it.
  TextValue* text_slot = text_take();
  TextValue& text = *text_slot;
  int32_t previous = 0;
  for (int32_t lines = 0; lines < kVisualMaxLines; ++lines) {
    text_copy(text, line_input());
    if (text.len == 0) break;
    const bool last = file_state.end_of_file;
    const int32_t number = line_frame_number(text);
    if (number > 0 && number != previous) {
      ++scan.frame_count;
      previous = number;
    }
    if (number > scan.largest) scan.largest = number;
    if (frame >= 1 && number == frame) {
      ++scan.parts;
      if (scan.parts == part) {
        scan.found = true;
        if (line) text_copy(*line, text);
        if (stop_at_part) break;
      }
    }
    if (last) break;
  }
  text_release(text_slot);
  deselect_input();
  file_close(kVisualReadFile);
  return scan;
}

int32_t visual_frame_count(const TextValue& file) { return visual_scan(file, 0, 0, nullptr, false).frame_count; }

int32_t visual_slot_count(const TextValue& file) {
  const int32_t largest = visual_scan(file, 0, 0, nullptr, false).largest;
  return largest < 1 ? 1 : largest;
}

bool visual_find_part(const TextValue& file, int32_t frame, int32_t part, TextValue& line, int32_t* frame_count,
                      int32_t* part_count) {
  const VisualScan scan = visual_scan(file, frame, part, &line, false);
  if (frame_count) *frame_count = scan.frame_count;
  if (part_count) *part_count = scan.parts;
  if (scan.found) expand_visual_paths(line);
  return scan.found;
}

TextValue& visual_part_source(const TextValue& file, int32_t frame, int32_t part) {
  TextValue* line = text_take();
  const bool found = visual_find_part(file, frame, part, *line);
  if (found) {
    text_copy(*text_values.result, field_get(*line, kVisualSource, '|'));
  } else {
    text_values.result->len = 0;
  }
  text_release(line);
  return *text_values.result;
}

int32_t visual_replace_part(const TextValue& file, int32_t frame, int32_t part, const TextValue& new_line) {
  TextValue* stored = text_take();
  const TextValue dot = make_text("./");
  text_copy(*stored, text_replace(new_line, file_state.base_folder, dot));
  int32_t result = 0;
  const int32_t n = read_into_list(file);
  const int32_t i = find_in_list(n, frame, part);
  if (i >= 0) {
    text_copy(text_values.list_array[i], *stored);
    result = write_from_list(file, n);
  }
  text_release(stored);
  return result;
}

int32_t visual_duplicate_part(const TextValue& file, int32_t frame, int32_t part) {
  const int32_t n = read_into_list(file);
  const int32_t i = find_in_list(n, frame, part);
  // A full file has no room for another line.
  if (i < 0 || n >= kVisualMaxLines) return 0;
  for (int32_t k = n; k > i + 1; --k) text_copy(text_values.list_array[k], text_values.list_array[k - 1]);
  text_copy(text_values.list_array[i + 1], text_values.list_array[i]);
  text_values.list_array[n + 1].len = 0;
  return write_from_list(file, n + 1);
}

int32_t visual_delete_part(const TextValue& file, int32_t frame, int32_t part) {
  const int32_t n = read_into_list(file);
  const int32_t i = find_in_list(n, frame, part);
  if (i < 0) return 0;
  for (int32_t k = i; k < n - 1; ++k) text_copy(text_values.list_array[k], text_values.list_array[k + 1]);
  text_values.list_array[n - 1].len = 0;
  return write_from_list(file, n - 1);
}

void set_frames_list_editor(FramesListEditor editor) { g_frames_list_editor = editor; }

int32_t visual_rearrange_frames(const TextValue& file) {
  const int32_t n = read_into_list(file);
  if (n < 0) return 0;
  TextValue* list_file = text_take();
  TextValue* text = text_take();
  text_copy(*list_file, file_state.data_folder);
  const TextValue temp_name = make_text("temp2.tmp");
  text_append(*list_file, temp_name);

  // 1. The current order: one number per frame group.
  int32_t old_count = 0;
  bool listed = open_write(kVisualWriteFile, *list_file);
  if (listed) {
    select_output(kVisualWriteFile);
    print_line(make_text("Re-arrange animation frames list:"));
    int32_t previous = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t number = line_frame_number(text_values.list_array[i]);
      if (number > 0 && number != previous) {
        print_line(int_to_text(number));
        previous = number;
        ++old_count;
      }
    }
    deselect_output();
    listed = file_close(kVisualWriteFile) == 1;
  }
  // A list cut short would drop frames the user never saw.
  if (!listed) {
    text_release(text);
    text_release(list_file);
    return -1;
  }

  // 2. The user edits the list.
  if (g_frames_list_editor) g_frames_list_editor(*list_file);

  // 3. The new order: every line holding a number above 0. Each entry makes
  // at least one line, so no more than the file's line limit can be used.
  int32_t order[kVisualMaxLines];
  int32_t entries = 0;
  if (open_read(kVisualReadFile, *list_file)) {
    select_input(kVisualReadFile);
    while (entries < kVisualMaxLines) {
      TextValue& line = line_input();
      const bool last = file_state.end_of_file;
      const int32_t number = text_to_int(line);
      if (number > 0) order[entries++] = number;
      if (last) break;
    }
    deselect_input();
    file_close(kVisualReadFile);
  }
  if (entries == 0) {
    text_release(text);
    text_release(list_file);
    return old_count;
  }

  // 4. The visual in the new order, into the list file again.
  int32_t frames = 0;
  if (!open_write(kVisualWriteFile, *list_file)) {
    text_release(text);
    text_release(list_file);
    return -1;
  }
  select_output(kVisualWriteFile);
  int32_t written = 0;
  for (int32_t j = 1; j <= entries && written < kVisualMaxLines; ++j) {
    const int32_t b = order[j - 1];
    bool any = false;
    for (int32_t i = 0; i < n && written < kVisualMaxLines; ++i) {
      if (line_frame_number(text_values.list_array[i]) != b) continue;
      text_copy(*text, field_set(text_values.list_array[i], kVisualFrame, int_to_text(j), '|'));
      print_line(*text);
      ++written;
      any = true;
    }
    if (!any) {
      text_copy(*text, int_to_text(j));
      text_append(*text, make_text(kDefaultPartRecord));
      print_line(*text);
      ++written;
    }
    ++frames;
  }
  deselect_output();
  // A list file cut short (a full disk) must not replace the visual.
  listed = file_close(kVisualWriteFile) == 1;

  // 5. The list file replaces the visual.
  const int32_t lines = listed ? read_into_list(*list_file) : -1;
  const int32_t rewritten = lines > 0 ? write_from_list(file, lines) : -1;
  text_release(text);
  text_release(list_file);
  return rewritten == 1 ? frames : -1;
}
