// Files of stand-alone builds: scrambled and unscrambled whole-file copies
// (32-bit words rotated with one fixed key), the name mapping of packed
// resources, and deleting the files of a folder that match a pattern.
// Depends on core/files.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/user_messages.h"
#include "scene/scene.h"

SceneLoadState scene_load{};

namespace {

// Larger files than this are not part of any game folder.
constexpr uint32_t kCopyLimit = 1u << 30;

// True when the destination was written whole.
bool transformed_copy(const TextValue& source, const TextValue& destination, uint32_t (*transform)(uint32_t)) {
  if (destination.len <= 0) return false;
  std::string bytes;
  if (!read_whole_file(source, bytes, kCopyLimit)) return false;
  // Whole words only; the bytes after the last whole word stay as they are.
  const size_t words = bytes.size() / 4;
  for (size_t i = 0; i < words; ++i) {
    uint32_t w;
    std::memcpy(&w, bytes.data() + 4 * i, 4);
    w = transform(w);
    std::memcpy(bytes.data() + 4 * i, &w, 4);
  }
  const std::string path = resolve_path(text_view(destination));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace

void scrambled_copy(const TextValue& source, const TextValue& destination) {
  transformed_copy(source, destination, scramble_word);
}

void unscrambled_copy(const TextValue& source, const TextValue& destination) {
  transformed_copy(source, destination, unscramble_word);
}

TextValue& map_resource_name(const TextValue& name) {
  if (!scene_load.resources_packed) {
    text_copy(*text_values.result, name);
    return *text_values.result;
  }
  // The extraction file never keeps the previous resource: a missing packed
  // file leaves it missing, so the loader falls back on its default.
  file_delete(file_state.extraction_file);
  if (!transformed_copy(name, file_state.extraction_file, unscramble_word) && file_exists(name)) {
    TextValue* t = text_take();
    text_assign(*t, "The file ");
    text_append(*t, name);
    text_append(*t, make_text(" of this game cannot be read, error!"));
    user_message(*t, make_text(" OK "));
    text_release(t);
    file_delete(file_state.extraction_file);
  }
  text_copy(*text_values.result, file_state.extraction_file);
  return *text_values.result;
}

void delete_matching_files(const TextValue& folder, const TextValue& pattern) {
  TextValue* path = text_take();
  TextValue* name = text_take();
  // A listing holds at most 511 entries: list again while it still returned
  // some, a bounded number of times.
  for (int pass = 0; pass < 16; ++pass) {
    const int32_t n = list_folder(folder, pattern);
    if (n <= 0) break;
    for (int32_t i = 1; i <= n; ++i) {
      const std::string_view entry = text_view(text_values.list_array[i]);
      if (entry.substr(0, 5) == "(dir)" || entry.substr(0, 5) == "(DIR)") continue;
      text_copy(*name, field_get(text_values.list_array[i], 1, '|'));
      text_copy(*path, folder);
      text_append(*path, *name);
      file_delete(*path);
    }
  }
  text_release(name);
  text_release(path);
}
