// The brain editor (run mode 13): the text editor on an element's working
// copy of its brain, with saving under a library name (F2), choosing another
// brain (F1) and an optional external editor. On leaving, a change of the
// brain's declarations resets the element's parameters, and the brain is
// compiled at once so that a mistake is shown with its line before the next
// test run, with the choice to go back to that line.
// Depends on ui (text editor, widgets), brain (the compiler, starting a
// program), project (records, curpaths.ini) and core files.
#include <algorithm>
#include <cstdint>
#include <string>

#include "brain/brain.h"
#include "core/dispatcher.h"
#include "core/files.h"
#include "project/project.h"
#include "tools/brain_tools.h"
#include "tools/tools_local.h"
#include "ui/text_editor.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace {

constexpr int kCopyFile = 6;  // the numbered file a library copy is written with
constexpr uint32_t kBrainCopyLimit = 16 * 1024 * 1024;

TextValue& brain_path_of(int32_t e) { return field_get(text_values.element_table[e], kFieldBrain, '|'); }

// Writes source's bytes to target through a temporary file renamed into
// place, so that an existing library brain is either replaced whole or kept.
bool copy_safely(const TextValue& source, const TextValue& target) {
  std::string bytes;
  if (!read_whole_file(source, bytes, kBrainCopyLimit)) return false;
  if (!open_write_safe(kCopyFile, target)) return false;
  select_output(kCopyFile);
  write_bytes(bytes.data(), uint32_t(bytes.size()));
  deselect_output();
  return file_close(kCopyFile) == 1;
}

// F2: stores the working copy as a library brain under a typed name.
void save_as(const TextValue& path) {
  TextValue name;
  text_copy(name, input_box(500, brain_tools_state.save_as_name, make_text("Save the current brain as...")));
  text_copy(name, brain_save_name(name));
  text_copy(brain_tools_state.save_as_name, name);
  if (name.len == 0) return;
  TextValue target;
  text_assign(target, text_string(file_state.base_folder) + "brains/" + text_string(name) + ".brn");
  if (file_exists(target) &&
      message_box("Using the name '" + text_string(name) + "' you will overwrite an existing brain", " CONTINUE ",
                  " ABORT ") != 1)
    return;
  if (!copy_safely(path, target))
    message_box("The brain could not be saved as|" + text_string(target) + "|Nothing was changed.", " OK ", " OK ");
}

// Puts the text editor's cursor on line (from 1) of the file, with a few
// lines above it for context.
void editor_position_at_line(const TextValue& path, int32_t line) {
  std::string text;
  if (!read_whole_file(path, text, kBrainCopyLimit)) return;
  const int32_t target = std::max(line - 1, 0);
  const int32_t top_line = std::max(target - 5, 0);
  int32_t top = 0;
  int32_t at = 0;
  for (size_t i = 0; i < text.size() && at < top_line; ++i)
    if (text[i] == '\n') {
      ++at;
      top = int32_t(i + 1);
    }
  text_editor_state.position.top = top;
  text_editor_state.position.row = std::min(target - at, kTextEditorRows - 1);
  text_editor_state.position.column = 0;
}

// Compiles the brain; on an error asks whether to go back to its line.
// True when the user goes back.
bool compile_and_ask(int32_t e, const TextValue& path) {
  TextValue message;
  const int32_t line = compile_brain_alone(e);
  if (line == 0) return false;
  text_copy(message, brain_compile.error_text);
  std::string text = "'" + text_string(field_get(text_values.element_table[e], kFieldName, '|')) + "' brain ERROR!|";
  if (line > 0) text += "Line " + std::to_string(line) + ": ";
  text += text_string(message);
  if (message_box(text, " GO TO LINE ", " LEAVE ") != 1) return false;
  // Going back needs someone to edit: a script that has ended leaves.
  if (!tools_detail::tool_wait()) return false;
  if (line > 0) editor_position_at_line(path, line);
  return true;
}

// The external editor of curpaths.ini started on the brain and waited for;
// false (with a message) when it is missing or cannot be started.
bool external_edit(const TextValue& editor, const TextValue& path) {
  if (!file_exists(editor)) {
    message_box("The external brain editor|" + text_string(editor) +
                    "|was not found. The brain opens in the kit's own editor.",
                " OK ", " OK ");
    return false;
  }
  // Both parts are quoted so that blanks in either stay inside their part.
  const std::string command = "\"" + resolve_path(text_view(editor)) + "\" \"" + resolve_path(text_view(path)) + "\"";
  if (!run_command_line(command, true)) {
    message_box("The external brain editor|" + text_string(editor) +
                    "|could not be started. The brain opens in the kit's own editor.",
                " OK ", " OK ");
    return false;
  }
  return true;
}

}  // namespace

TextValue& brain_save_name(const TextValue& typed) {
  std::string name;
  for (int32_t i = 0; i < typed.len && name.size() < 8; ++i) {
    const char c = char(typed.bytes[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  }
  text_assign(*text_values.result, name);
  return *text_values.result;
}

void brain_editor(int32_t e) {
  if (e < 0 || e >= kMaxElements) return;
  TextValue path;
  // An element without a working copy gets one, so that the template below
  // has somewhere to go and no library brain is edited in place.
  if (brain_path_of(e).len == 0) {
    text_copy(path, working_copy_name());
    record_field_put(e, kFieldBrain, path);
  }
  bool external_tried = false;
  for (;;) {
    text_copy(path, brain_path_of(e));
    if (!file_exists(path)) {
      TextValue null_brain;
      text_assign(null_brain, text_string(file_state.base_folder) + "brains/null_.brn");
      file_copy(null_brain, path);
    }
    const TextValue& editor = curpaths_line(kCurpathsExternalEditor);
    if (editor.len > 0 && !external_tried) {
      TextValue editor_path;
      text_copy(editor_path, editor);
      if (external_edit(editor_path, path)) {
        check_brain_header(e);
        if (compile_and_ask(e, path)) continue;
        return;
      }
      external_tried = true;  // told once; the own editor is used from now on
    }
    const int32_t r = text_editor(path, kTextEditorEdit);
    if (r == 1) {
      save_as(path);
    } else if (r == 2) {
      if (message_box("The current brain modifications will be lost!", " CONTINUE ", " ABORT ") == 1) {
        elements.current = e;
        select_brain();
      }
    } else if (r == 0) {
      check_brain_header(e);
      if (!compile_and_ask(e, path)) return;
    }
  }
}

void brain_editor_task() {
  const int32_t e = std::clamp<int32_t>(dispatcher_state.current_element, 0, kMaxElements - 1);
  elements.current = e;
  brain_editor(e);
  canvas_clear();
  screen_clear();
}
