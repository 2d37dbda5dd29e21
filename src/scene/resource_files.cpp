// Files of stand-alone builds: scrambled and unscrambled whole-file copies
// (32-bit words rotated with one fixed key), the name mapping of packed
// resources, and deleting the files of a folder that match a pattern.
// Depends on core/files.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "scene/scene.h"

bool resources_packed = false;

namespace {

// Larger files than this are not part of any game folder.
constexpr uint32_t kCopyLimit = 1u << 30;

void transformed_copy(const TextValue& source, const TextValue& destination, uint32_t (*transform)(uint32_t)) {
  if (destination.len <= 0) return;
  std::string bytes;
  if (!read_whole_file(source, bytes, kCopyLimit)) return;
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
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace

void scrambled_copy(const TextValue& source, const TextValue& destination) {
  transformed_copy(source, destination, scramble_word);
}

void unscrambled_copy(const TextValue& source, const TextValue& destination) {
  transformed_copy(source, destination, unscramble_word);
}

TextValue& map_resource_name(const TextValue& name) {
  if (!resources_packed) {
    text_copy(*text_result, name);
    return *text_result;
  }
  unscrambled_copy(name, extraction_file);
  text_copy(*text_result, extraction_file);
  return *text_result;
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
      const std::string_view entry = text_view(list_array[i]);
      if (entry.substr(0, 5) == "(dir)" || entry.substr(0, 5) == "(DIR)") continue;
      text_copy(*name, field_get(list_array[i], 1, '|'));
      text_copy(*path, folder);
      text_append(*path, *name);
      file_delete(*path);
    }
  }
  text_release(name);
  text_release(path);
}
