// Project files and collision files: loading a project into the element
// table with its brains in fresh working copies, and saving it back through
// safe writes. Depends on core files, text values, the arena (project-file
// buffer, collision table) and user messages.
#include "project/project_file.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/files.h"
#include "core/user_messages.h"
#include "project/project_local.h"
#include "project/settings_files.h"

using project_detail::ends_with_ignoring_case;
using project_detail::field_put;
using project_detail::shorten_stored_paths;

namespace {

// The number the next working copy's name takes.
uint32_t g_working_copy_counter = 1;

constexpr size_t kNone = size_t(-1);
// Larger files than these are not projects or brains of this engine.
constexpr uint32_t kMaxProjectBytes = 256u << 20;
constexpr uint32_t kMaxBrainBytes = 256u << 20;

// The whole project file: in the project-file buffer, or on the heap when it
// is larger than that buffer.
struct WholeFile {
  const uint8_t* data = reinterpret_cast<const uint8_t*>("");
  size_t size = 0;
  std::string heap;
};
void read_whole(const TextValue& path, WholeFile& f) {
  const int32_t size = file_size(path);
  if (size <= 0) return;
  if (uint32_t(size) <= area_size(Area::file_buffer)) {
    uint8_t* buf = area_base(Area::file_buffer);
    if (read_block(path, 0, uint32_t(size), buf) != 0) return;
    f.data = buf;
    f.size = size_t(size);
    return;
  }
  if (!read_whole_file(path, f.heap, kMaxProjectBytes)) return;
  f.data = reinterpret_cast<const uint8_t*>(f.heap.data());
  f.size = f.heap.size();
}

bool write_whole(int n, const TextValue& path, const void* data, size_t size, bool safe) {
  if (!(safe ? open_write_safe(n, path) : open_write(n, path))) return false;
  select_output(n);
  write_bytes(data, uint32_t(size));
  deselect_output();
  return file_close(n) == 1;
}

// Copies a brain file; a missing source creates nothing. Sizes come from
// the file system, so a device or a folder copies nothing.
bool copy_brain(const TextValue& source, const TextValue& destination) {
  std::string bytes;
  if (!read_whole_file(source, bytes, kMaxBrainBytes)) return false;
  return write_whole(1, destination, bytes.data(), bytes.size(), false);
}

uint32_t get_word(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put_word(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The first line "@0" at or after from (a line start).
size_t find_first_marker(const uint8_t* d, size_t size, size_t from) {
  for (size_t i = from; i + 3 < size; ++i)
    if (d[i] == '@' && d[i + 1] == '0' && d[i + 2] == '\r' && d[i + 3] == '\n' && (i == from || d[i - 1] == '\n'))
      return i;
  return kNone;
}

void tell_not_written(std::string_view what, const TextValue& path) {
  TextValue* t = text_take();
  text_assign(*t, what);
  text_append(*t, path);
  TextValue* tail = text_take();
  text_assign(*tail, "|The file on disk was left as it was.");
  text_append(*t, *tail);
  user_message(*t, make_text(" OK "));
  text_release(tail);
  text_release(t);
}

bool brain_is_none(const TextValue& brain) { return brain.len == 1 && brain.bytes[0] == '-'; }

// Working copies for the brains given as ".brn" files.
void make_brn_copies(bool copied[kMaxElements], TextValue& name, TextValue& brain) {
  for (int32_t k = 0; k <= elements.last; ++k) {
    text_copy(brain, field_get(text_values.element_table[k], kFieldBrain, '|'));
    if (!ends_with_ignoring_case(brain, ".brn")) continue;
    text_copy(name, working_copy_name());
    copy_brain(brain, name);
    record_field_put(k, kFieldBrain, name);
    copied[k] = true;
  }
}

void apply_collision_settings(const uint8_t* s) {
  SceneSettings& g = scene_settings;
  g.fog_start = int32_t(get_word(s + 0) << 9);
  g.fog_end = int32_t(get_word(s + 4) << 9);
  g.background_colour = get_word(s + 8);
  g.background_pixel = colour_to_pixel(g.background_colour);
  g.clip_distance = int32_t(get_word(s + 12));
  g.hood_top_line = int32_t(get_word(s + 16));
  g.hood_bottom_line = int32_t(get_word(s + 20));
  if (g.hood_bottom_line <= g.hood_top_line) g.hood_bottom_line = 479;
  g.hood_kind = int32_t(get_word(s + 24));
  if (const uint32_t flags = get_word(s + 28)) config_state.quality_word = flags;
  g.closeness_factor = int32_t(get_word(s + 32));
}

void store_collision_settings(uint8_t* s) {
  const SceneSettings& g = scene_settings;
  put_word(s + 0, uint32_t(g.fog_start >> 9));
  put_word(s + 4, uint32_t(g.fog_end >> 9));
  put_word(s + 8, g.background_colour);
  put_word(s + 12, uint32_t(g.clip_distance));
  put_word(s + 16, uint32_t(g.hood_top_line));
  put_word(s + 20, uint32_t(g.hood_bottom_line));
  put_word(s + 24, uint32_t(g.hood_kind));
  put_word(s + 28, config_state.quality_word);
  put_word(s + 32, uint32_t(g.closeness_factor));
}

// Where a brain holding "@" is kept whole: <project without .prj>_<k>.brn.
void kept_brain_path(TextValue& out, const TextValue& project_path, int32_t k) {
  text_copy(out, project_path);
  if (ends_with_ignoring_case(out, ".prj")) out.len -= 4;
  TextValue* t = text_take();
  text_assign(*t, "_");
  text_append(*t, int_to_text(k));
  text_append(out, *t);
  text_assign(*t, ".brn");
  text_append(out, *t);
  text_release(t);
}

}  // namespace

uint16_t colour_to_pixel(uint32_t colour) {
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Working copies live in the base folder's brains/ folder: make it when a
// kit folder lacks it, so that brains are never lost to a missing folder.
void make_brains_folder() {
  if (dispatcher_state.standalone_player) return;
  const std::string folder = resolve_path(std::string(text_view(file_state.base_folder)) + "brains");
  ::mkdir(folder.c_str(), 0755);
}

TextValue& working_copy_name() {
  TextValue* t = text_take();
  text_copy(*t, file_state.base_folder);
  TextValue* part = text_take();
  if (!dispatcher_state.standalone_player) {
    text_assign(*part, "brains/");
    text_append(*t, *part);
  }
  text_append(*t, int_to_hex(int32_t(g_working_copy_counter++)));
  text_assign(*part, ".bra");
  text_append(*t, *part);
  text_copy(*text_values.result, *t);
  text_release(part);
  text_release(t);
  return *text_values.result;
}

void working_copy_counter_set(uint32_t next) { g_working_copy_counter = next; }

TextValue& collision_file_path(const TextValue& project_path) {
  TextValue* t = text_take();
  text_copy(*t, text_drop_right(project_path, 3));
  TextValue* col = text_take();
  text_assign(*col, "col");
  text_append(*t, *col);
  text_copy(*text_values.result, *t);
  text_release(col);
  text_release(t);
  return *text_values.result;
}

void collision_file_load(const TextValue& path) {
  if (!file_exists(path)) return;
  uint8_t* table = area_base(Area::collision_table);
  std::memset(table, 0, kCollisionFileSize);
  read_block(path, 0, kCollisionFileSize, table);
  apply_collision_settings(table + kCollisionSettingsOffset);
}

int project_load(const TextValue& path_in) {
  TextValue* path = text_take();
  TextValue* line = text_take();
  TextValue* name = text_take();
  TextValue* brain = text_take();
  text_copy(*path, path_in);
  bool copied[kMaxElements] = {};
  make_brains_folder();

  if (!file_exists(*path)) {
    area_clear(Area::collision_table);
    text_copy(text_values.element_table[0], default_camera_record());
    elements.last = 0;
    elements.current = 0;
    make_brn_copies(copied, *name, *brain);
    text_release(brain);
    text_release(name);
    text_release(line);
    text_release(path);
    return 0;
  }

  if (!dispatcher_state.standalone_player) status_notice("Loading data, please wait...");
  WholeFile file;
  read_whole(*path, file);
  LineCursor c{file.data, file.size, 0};

  // Comment lines; the last one is the description. The first other line
  // (the element count) is not needed.
  settings_files.kelpo_ini.description.len = 0;
  for (;;) {
    const bool eof = next_line(c, *line);
    if (line->len > 0 && line->bytes[0] == ';') {
      text_copy(settings_files.kelpo_ini.description, text_drop_left(*line, 1));
      if (!eof) continue;
    }
    break;
  }

  // Records, up to the first line with an empty type field.
  elements.last = -1;
  bool too_many = false;
  size_t settings_start = kNone;
  for (;;) {
    const size_t start = c.pos;
    const bool eof = next_line(c, *line);
    if (field_get(*line, kFieldType, '|').len == 0) {
      settings_start = start;
      break;
    }
    expand_base_folder_forms(*line);
    if (elements.last < kMaxElements - 1)
      record_insert(*line, elements.last + 1);
    else
      too_many = true;
    if (eof) break;
  }
  if (too_many) user_message("This project has more than 256 elements.|Only the first 256 were loaded.", " OK ");

  // The settings line: 3D background image, repetitions, network list.
  SceneSettings& g = scene_settings;
  g.background_image.len = 0;
  g.network_sync_list.len = 0;
  g.background_repetitions = 1;
  if (settings_start != kNone) {
    // Each field is read in full form on its own, so a long line does not
    // keep its "./" forms.
    text_copy(g.background_image, field_get(*line, 1, '|'));
    expand_base_folder_forms(g.background_image);
    g.background_repetitions = text_to_int(field_get(*line, 2, '|'));
    if (g.background_repetitions <= 0) g.background_repetitions = 1;
    text_copy(g.network_sync_list, field_get(*line, 3, '|'));
    expand_base_folder_forms(g.network_sync_list);
  }

  make_brn_copies(copied, *name, *brain);

  // Brain sections: after the first "@0" line, element k's brain runs from
  // the line after its marker up to the next "@". Every element has a
  // section, so one is passed over for each element, whatever its brain.
  bool copy_failed = false;
  size_t marker = settings_start == kNone ? kNone : find_first_marker(file.data, file.size, settings_start);
  for (int32_t k = 0; k <= elements.last; ++k) {
    size_t body_start = 0, body_end = 0;
    if (marker != kNone) {
      size_t p = marker;
      while (p + 1 < file.size && !(file.data[p] == '\r' && file.data[p + 1] == '\n')) ++p;
      body_start = p + 1 < file.size ? p + 2 : file.size;
      const void* at = body_start < file.size ? std::memchr(file.data + body_start, '@', file.size - body_start) : nullptr;
      body_end = at ? size_t(static_cast<const uint8_t*>(at) - file.data) : file.size;
      marker = at ? body_end : kNone;
    }
    if (copied[k]) continue;
    text_copy(*name, working_copy_name());
    text_copy(*brain, field_get(text_values.element_table[k], kFieldBrain, '|'));
    if (brain_is_none(*brain)) {
      if (!write_whole(1, *name, file.data + body_start, body_end - body_start, false)) copy_failed = true;
    } else {
      copy_brain(*brain, *name);
    }
    if (!record_field_put(k, kFieldBrain, *name)) copy_failed = true;
  }
  if (copy_failed) {
    TextValue* t = text_take();
    text_assign(*t, "A brain could not be put into its working copy:|");
    text_append(*t, *name);
    user_message(*t, make_text(" OK "));
    text_release(t);
  }

  // The collision file: the channel table and the nine scene settings.
  collision_file_load(collision_file_path(*path));

  if (!dispatcher_state.standalone_player) status_notice_close();
  text_release(brain);
  text_release(name);
  text_release(line);
  text_release(path);
  return 1;
}

int project_save(const TextValue& path_in) {
  TextValue* path = text_take();
  TextValue* line = text_take();
  TextValue* aux = text_take();
  text_copy(*path, path_in);
  const int32_t last = elements.last < kMaxElements ? elements.last : kMaxElements - 1;

  // A brain holding "@" would end its section early and shift every later
  // brain: it is kept whole in a file beside the project instead.
  bool kept[kMaxElements] = {};
  bool cut[kMaxElements] = {};
  std::string bytes;
  for (int32_t k = 0; k <= last; ++k) {
    text_copy(*aux, field_get(text_values.element_table[k], kFieldBrain, '|'));
    if (brain_is_none(*aux) || !read_whole_file(*aux, bytes, kMaxBrainBytes) || bytes.find('@') == std::string::npos)
      continue;
    kept_brain_path(*line, *path, k);
    kept[k] = write_whole(1, *line, bytes.data(), bytes.size(), true);
    cut[k] = !kept[k];
    TextValue* t = text_take();
    text_assign(*t, "The brain of element '");
    text_append(*t, field_get(text_values.element_table[k], kFieldName, '|'));
    text_assign(*aux, "' holds the character @,|which a project file cannot keep inside a brain.|");
    text_append(*t, *aux);
    if (kept[k]) {
      text_assign(*aux, "The whole brain was saved as|");
      text_append(*t, *aux);
      text_append(*t, *line);
    } else {
      text_assign(*aux, "Only the text before the first @ was saved;|the whole brain is still in|");
      text_append(*t, *aux);
      text_append(*t, field_get(text_values.element_table[k], kFieldBrain, '|'));
    }
    user_message(*t, make_text(" OK "));
    text_release(t);
  }

  bool project_ok = open_write_safe(0, *path) == 1;
  if (project_ok) {
    select_output(0);
    text_assign(*line, ";");
    text_append(*line, settings_files.kelpo_ini.description);
    print_line(*line);
    print_line(int_to_text(last + 1));
    for (int32_t k = 0; k <= last; ++k) {
      text_copy(*line, text_values.element_table[k]);
      shorten_stored_paths(*line);
      text_assign(*aux, "-");
      if (kept[k]) {
        TextValue* kept_path = text_take();
        kept_brain_path(*kept_path, *path, k);
        shorten_stored_paths(*kept_path);
        if (!field_put(*line, kFieldBrain, *kept_path, '|')) field_put(*line, kFieldBrain, *aux, '|');
        text_release(kept_path);
      } else {
        field_put(*line, kFieldBrain, *aux, '|');
      }
      print_line(*line);
    }
    const SceneSettings& g = scene_settings;
    text_copy(*line, g.background_image);
    shorten_stored_paths(*line);
    text_assign(*aux, "|");
    text_append(*line, *aux);
    text_append(*line, int_to_text(g.background_repetitions));
    text_append(*line, *aux);
    text_copy(*aux, g.network_sync_list);
    shorten_stored_paths(*aux);
    text_append(*line, *aux);
    print_line(*line);
    for (int32_t k = 0; k <= last; ++k) {
      text_assign(*line, "@");
      text_append(*line, int_to_text(k));
      print_line(*line);
      if (kept[k]) continue;
      text_copy(*aux, field_get(text_values.element_table[k], kFieldBrain, '|'));
      if (brain_is_none(*aux) || !read_whole_file(*aux, bytes, kMaxBrainBytes)) continue;
      if (cut[k]) bytes.resize(bytes.find('@'));
      if (bytes.empty()) continue;
      write_bytes(bytes.data(), uint32_t(bytes.size()));
      // The last line is ended like every other.
      if (bytes.size() < 2 || bytes[bytes.size() - 2] != '\r' || bytes.back() != '\n') write_bytes("\r\n", 2);
    }
    deselect_output();
    project_ok = file_close(0) == 1;
  }
  if (!project_ok) tell_not_written("The project could not be saved:|", *path);

  // The collision file: cells between elements that do not exist are
  // cleared, the scene settings go over row 254.
  uint8_t* table = area_base(Area::collision_table);
  for (int32_t i = last + 1; i < kMaxElements; ++i)
    std::memset(table + 256 * i + (last + 1), 0, size_t(kMaxElements - (last + 1)));
  store_collision_settings(table + kCollisionSettingsOffset);
  text_copy(*line, collision_file_path(*path));
  const bool collision_ok = write_whole(1, *line, table, kCollisionFileSize, true);
  if (!collision_ok) tell_not_written("The collision file could not be saved:|", *line);

  text_release(aux);
  text_release(line);
  text_release(path);
  return project_ok && collision_ok ? 1 : 0;
}
