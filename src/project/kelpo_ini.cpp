// kelpo.ini: the editor state values shared with the front-end, 20 lines in
// the data folder; the kept lines go back byte for byte. Depends on core
// files, text values and user messages, and on the text editor's position.
#include "core/files.h"
#include "core/user_messages.h"
#include "project/settings_files.h"
#include "ui/ui.h"

namespace {

TextValue& kelpo_ini_path() {
  TextValue* t = text_take();
  text_copy(*t, file_state.data_folder);
  text_append(*t, make_text("kelpo.ini"));
  text_copy(*text_values.result, *t);
  text_release(t);
  return *text_values.result;
}

int32_t read_int() { return text_to_int(line_input()); }
void read_text(TextValue& t) { text_copy(t, line_input()); }
void write_int(int32_t v) { print_line(int_to_text(v)); }

}  // namespace

// The resource paths are loaded first, even when kelpo.ini is absent. Both loads use file number
// 0, so the first has to close it before the second opens it.
void kelpo_ini_load() {
  curpaths_load();
  TextValue* path = text_take();
  text_copy(*path, kelpo_ini_path());
  KelpoIni& k = settings_files.kelpo_ini;
  if (!open_read(0, *path)) {
    // Without the file only these two fields get defaults; the others and the text editor's
    // position keep the values they had.
    text_assign(k.line1, "0");
    k.zoom_factor = 512;
    text_release(path);
    return;
  }
  select_input(0);
  read_text(k.line1);
  k.zoom_factor = read_int();
  read_text(k.line3);
  TextEditorPosition& te = text_editor_state.position;
  for (int32_t* v : {&te.top, &te.column, &te.row, &te.kept}) *v = read_int();
  for (int32_t& v : k.brain_editor) v = read_int();
  read_text(k.line12);
  read_text(k.line13);
  // exemode_setting points at this field, so it has to be filled in place.
  k.exemode_value = read_int();
  k.overlay_flag = read_int();
  k.kit_index = read_int();
  k.kit_page = read_int();
  read_text(k.line18);
  read_text(k.description);
  read_text(k.line20);
  deselect_input();
  file_close(0);
  text_release(path);
}

// A failure to save the paths does not stop kelpo.ini from being written, but the result is 1 only
// when both files were saved.
int kelpo_ini_save() {
  const int paths_ok = curpaths_save();
  TextValue* path = text_take();
  text_copy(*path, kelpo_ini_path());
  const KelpoIni& k = settings_files.kelpo_ini;
  bool ok = open_write_safe(0, *path) == 1;
  if (ok) {
    select_output(0);
    // The order of these writes is the file format: it has to match the reads in kelpo_ini_load,
    // or values land in the wrong fields.
    print_line(k.line1);
    write_int(k.zoom_factor);
    print_line(k.line3);
    const TextEditorPosition& te = text_editor_state.position;
    for (int32_t v : {te.top, te.column, te.row, te.kept}) write_int(v);
    for (int32_t v : k.brain_editor) write_int(v);
    print_line(k.line12);
    print_line(k.line13);
    write_int(k.exemode_value);
    write_int(k.overlay_flag);
    write_int(k.kit_index);
    write_int(k.kit_page);
    print_line(k.line18);
    print_line(k.description);
    print_line(k.line20);
    deselect_output();
    ok = file_close(0) == 1;
  }
  if (!ok) {
    TextValue* t = text_take();
    text_assign(*t, "The editor settings could not be saved:|");
    text_append(*t, *path);
    text_append(*t, make_text("|The file on disk was left as it was."));
    user_message(*t, make_text(" OK "));
    text_release(t);
  }
  text_release(path);
  return ok && paths_ok ? 1 : 0;
}
