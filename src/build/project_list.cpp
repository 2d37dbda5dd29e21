// The builder's projects list in the list array: the default record, the
// list files (data/multilev.ini and multilev/NAME.mlv) with the base folder
// written as "./", the entry switch, and the flattened names of packed files.
// Depends on core text values and files.
#include <string>

#include "build/build.h"
#include "core/files.h"

namespace {

std::string base() { return std::string(text_view(file_state.base_folder)); }

std::string working_list() { return base() + "data/multilev.ini"; }

// Every occurrence of from in s replaced by to.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  if (from.empty()) return s;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

}  // namespace

TextValue& project_list_default_record() {
  const std::string b = base();
  text_assign(*text_values.result,
              b + "images/wait_.pcx|" + b + "images/anykey_.pcx|" + b + "projects/myprj/default_.prj|0|");
  return *text_values.result;
}

void project_list_reset() {
  TextValue record;
  text_copy(record, project_list_default_record());
  for (int32_t i = 0; i < kProjectListEntries; ++i) text_copy(text_values.list_array[i], record);
  toggle_entry(0);
}

void load_list(const TextValue& file) {
  TextValue path;
  if (file.len > 0) text_copy(path, file);
  else text_assign(path, working_list());
  if (!open_read(0, path)) {
    project_list_reset();
    return;
  }
  select_input(0);
  const std::string b = base();
  for (int32_t i = 0; i < kProjectListEntries; ++i) {
    std::string line(text_view(line_input()));
    for (char& c : line)
      if (c == '\\') c = '/';
    text_assign(text_values.list_array[i], replace_all(line, "./", b));
  }
  deselect_input();
  file_close(0);
}

int save_list(const TextValue& file) {
  TextValue path;
  if (file.len > 0) text_copy(path, file);
  else text_assign(path, working_list());
  if (!open_write_safe(1, path)) return 0;
  select_output(1);
  const std::string b = base();
  for (int32_t i = 0; i < kProjectListEntries; ++i)
    print_line(make_text(replace_all(std::string(text_view(text_values.list_array[i])), b, "./")));
  deselect_output();
  return file_close(1);
}

void toggle_entry(int32_t index) {
  if (index < 0 || index >= kProjectListEntries) return;
  TextValue& entry = text_values.list_array[index];
  const int32_t value = text_to_int(field_get(entry, kListSwitch, '|')) ^ 1;
  TextValue v;
  text_copy(v, int_to_text(value));
  text_copy(entry, field_set(entry, kListSwitch, v, '|'));
}

TextValue& stand_alone_name(const TextValue& path) {
  const std::string_view p = text_view(path);
  const size_t cut = p.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? p : p.substr(cut + 1);
  if (name == "null_.wav") {
    text_assign(*text_values.result, "null_.wav");
    return *text_values.result;
  }
  uint32_t h = 0;
  for (const char c : p) h = h * 31u + uint32_t(int32_t(static_cast<signed char>(c)));
  TextValue out;
  text_copy(out, int_to_hex(int32_t(h)));
  text_append(out, make_text(".dat"));
  text_copy(*text_values.result, out);
  return *text_values.result;
}
