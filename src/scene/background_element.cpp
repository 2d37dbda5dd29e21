// The BACKGROUND element's "d3g." entry: from a picture its size and the
// colour index of its top-left pixel in the fixed colour cube, or the first
// 64 bytes of a .g3d file. Depends on core (files, arena, resource table)
// and the 2D layer's pictures.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/arena.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "scene/ground.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "ui/ui.h"

namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }

bool ends_with(const TextValue& t, std::string_view suffix) {
  const std::string_view v = text_view(t);
  if (v.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = v[v.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

BackgroundEntry& entry_of(int32_t slot) { return reinterpret_cast<BackgroundEntry&>(resource_entry(slot)); }

// The first 64 bytes of a .g3d file as they are; the tag is always the
// background's, so that a damaged file can never pass for another kind.
void load_g3d(const TextValue& path, BackgroundEntry& e) {
  const int32_t size = file_size(path);
  if (size > 0) read_block(path, 0, uint32_t(std::min<int32_t>(size, int32_t(sizeof e))), &e);
  std::memcpy(e.tag, "d3g.", 4);
}

void load_picture(const TextValue& path, BackgroundEntry& e) {
  std::memcpy(e.tag, "d3g.", 4);
  e.width = 1;
  e.height = 1;
  e.colour_index = 0;
  int32_t w = 0, h = 0;
  if (ends_with(path, ".bmp")) {
    uint8_t* buffer = area_base(Area::picture_buffer);
    bmp_picture_load(path, buffer, area_size(Area::picture_buffer), w, h);
    e.width = w;
    e.height = h;
    e.colour_index = w > 0 && h > 0 ? buffer[0] : 0;
    return;
  }
  if (!pcx_dimensions(path, w, h)) return;
  const uint64_t bytes = uint64_t(w) * uint64_t(h) + 768;
  if (bytes > UINT32_MAX) return;
  uint8_t* buffer = slot_buffer_take(uint32_t(bytes));
  if (!buffer) return;
  const int32_t n = pcx_load(path, buffer, kPcxCube, uint32_t(bytes));
  e.width = ui_state.pcx_width;
  e.height = ui_state.pcx_height;
  e.colour_index = n > 0 ? buffer[0] : 0;
  // Only the colour is kept: the decoded picture goes back to the heap.
  slot_buffer_return(buffer);
}

}  // namespace

void load_background(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  const int32_t owner = resource_slot_claim(file, slot);
  if (owner != slot && valid_slot(owner) && resource_has_tag(resource_entry(owner), "d3g.")) {
    resource_entry(slot) = resource_entry(owner);
    return;
  }
  BackgroundEntry& e = entry_of(slot);
  std::memset(&e, 0, sizeof e);
  TextValue* path = text_take();
  if (file_exists(file)) {
    text_copy(*path, file);
  } else {
    text_copy(*path, file_state.base_folder);
    TextValue name = make_text("bckgrnds/default_.pcx");
    text_append(*path, name);
  }
  if (ends_with(*path, ".g3d"))
    load_g3d(*path, e);
  else
    load_picture(*path, e);
  text_release(path);
}

uint16_t background_pixel(int32_t slot) {
  if (!valid_slot(slot) || !resource_has_tag(resource_entry(slot), "d3g.")) return 0;
  return global_pixel_table()[entry_of(slot).colour_index & 0xFF];
}
