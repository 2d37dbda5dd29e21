// The loaders of the 2D and simple scene elements: cameras, flat shapes,
// sprites, frame pictures, counters, tracks and lights, each filling one
// resource slot, and the animation-frame series of flat shapes and sprites.
// Depends on core (files, arena, resource table) and the 2D layer's pictures.
#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "ui/ui.h"

namespace {

constexpr uint32_t kCameraFileSize = 176;
constexpr int32_t kFlatShapeSideLimit = 4096;
constexpr uint32_t kFrameBytes = uint32_t(kCanvasWidth) * kCanvasHeight;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }

void set_tag(ResourceEntry& e, const char* tag) { std::memcpy(e.tag, tag, 4); }

// base folder + name, in a scratch text the caller releases.
TextValue* kit_default(const char* name) {
  TextValue* t = text_take();
  text_copy(*t, file_state.base_folder);
  TextValue n = make_text(name);
  text_append(*t, n);
  return t;
}

uint8_t* picture_buffer() { return area_base(Area::picture_buffer); }
uint32_t picture_capacity() { return area_size(Area::picture_buffer); }

// A slot whose file an earlier slot already loaded copies that slot's entry
// when it is of the same kind.
bool copy_owner(const TextValue& file, int32_t slot, const char* tag) {
  const int32_t owner = resource_slot_claim(file, slot);
  if (owner == slot || !valid_slot(owner) || !resource_has_tag(resource_entry(owner), tag)) return false;
  resource_entry(slot) = resource_entry(owner);
  return true;
}

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

int32_t log2_of(int32_t v) {
  int32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Decodes a flat-shape picture of w x h into a new slot buffer as 32-bit
// pixels; nullptr when the picture cannot be used.
uint8_t* flat_shape_pixels(const TextValue& file, int32_t w, int32_t h, int32_t mode) {
  // The texture is square with the width as its side: a shorter picture is
  // padded with transparent rows. Decoding needs w x h + 768 bytes, more than
  // the pixels themselves for pictures of fewer than 256 pixels.
  const uint64_t pixel_count = uint64_t(w) * uint64_t(std::max(w, h));
  const uint64_t bytes = std::max<uint64_t>(pixel_count * 4, uint64_t(w) * h + 768);
  if (bytes > UINT32_MAX) return nullptr;
  uint8_t* buffer = slot_buffer_take(uint32_t(bytes));
  if (!buffer) return nullptr;
  const int32_t n = pcx_load(file, buffer, kPcxPalette, uint32_t(bytes));
  if (ui_state.pcx_width != w || ui_state.pcx_height != h || int64_t(n) != int64_t(w) * h) {
    slot_buffer_return(buffer);
    return nullptr;
  }
  const uint32_t count = uint32_t(w) * uint32_t(h);
  const uint8_t* palette = buffer + count;
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) {
    const uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    uint32_t alpha;
    if (mode)
      alpha = r + g + b != 0 ? 255 : 0;
    else
      alpha = std::min<uint32_t>(255, ((r + g + b) * 45000) >> 16);
    table[i] = (alpha << 24 | r << 16 | g << 8 | b) & 0xF8F8F8F8u;
  }
  // In place, from the last pixel backwards: pixel i moves to bytes 4i..4i+3.
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t p = table[buffer[i]];
    std::memcpy(buffer + 4 * uint64_t(i), &p, 4);
  }
  if (bytes > uint64_t(count) * 4) std::memset(buffer + uint64_t(count) * 4, 0, size_t(bytes - uint64_t(count) * 4));
  return buffer;
}

void fill_flat_shape(int32_t slot, const uint8_t* pixels, int32_t w, int32_t h) {
  FlatShapeEntry& e = reinterpret_cast<FlatShapeEntry&>(resource_entry(slot));
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3b.", 4);
  e.pixels = arena_addr(pixels);
  e.width = w;
  e.height = h;
  e.bytes_per_pixel = 4;
  e.log2_width = log2_of(w);
}

// The counter strip of a decoded cube-mode picture: 13 glyphs in the first
// row, each followed by exactly one pixel of index 255.
bool scan_counter(const uint8_t* pixels, int32_t w, int32_t starts[13], int32_t widths[13]) {
  int32_t glyphs = 0, start = 0;
  for (int32_t x = 0; x < w && glyphs < 13; ++x) {
    if (pixels[x] != 255) continue;
    if (x - start < 1) return false;
    starts[glyphs] = start;
    widths[glyphs] = x - start;
    ++glyphs;
    start = x + 1;
  }
  return glyphs == 13;
}

}  // namespace

void load_camera(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  uint8_t bytes[kCameraFileSize];
  bool ok = false;
  TextValue* fallback = kit_default("cameras/default_.03d");
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    const TextValue& path = attempt == 0 ? file : *fallback;
    ok = file_size(path) >= int32_t(kCameraFileSize) && read_block(path, 0, kCameraFileSize, bytes) == 0;
  }
  text_release(fallback);
  if (!ok) {
    // Neither the file nor the kit's default camera: the whole screen.
    std::memset(bytes, 0, sizeof bytes);
    CameraBlock b{};
    b.width = kCanvasWidth;
    b.height = kCanvasHeight;
    b.right = kCanvasWidth - 1;
    b.bottom = kCanvasHeight - 1;
    b.focal = -480;
    b.fov = 500;
    std::memcpy(bytes + 64, &b, sizeof b);
  }
  uint8_t* block = data_area_take(sizeof(CameraBlock));
  if (!block) block = slot_buffer_take(sizeof(CameraBlock));
  ResourceEntry& e = resource_entry(slot);
  std::memcpy(&e, bytes, kResourceEntrySize);
  if (!block) {
    std::memset(&e, 0, sizeof e);
    return;
  }
  set_tag(e, "d30.");
  std::memcpy(block, bytes + 64, sizeof(CameraBlock));
  reinterpret_cast<CameraEntry&>(e).block = arena_addr(block);
}

void load_flat_shape(const TextValue& file, int32_t slot, int32_t mode) {
  if (!valid_slot(slot)) return;
  if (copy_owner(file, slot, "d3b.")) return;
  mode = mode ? 1 : 0;
  TextValue* error = kit_default("data/error.pcx");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const TextValue& path = attempt == 0 ? file : *error;
    int32_t w, h;
    if (!pcx_dimensions(path, w, h) || !power_of_two(w) || !power_of_two(h) || w > kFlatShapeSideLimit ||
        h > kFlatShapeSideLimit)
      continue;
    if (const uint8_t* pixels = flat_shape_pixels(path, w, h, mode)) {
      fill_flat_shape(slot, pixels, w, h);
      text_release(error);
      return;
    }
  }
  text_release(error);
  // Not even the error picture: one transparent pixel.
  if (const uint8_t* pixel = slot_buffer_take(4))
    fill_flat_shape(slot, pixel, 1, 1);
  else
    std::memset(&resource_entry(slot), 0, kResourceEntrySize);
}

void load_sprite(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  if (copy_owner(file, slot, "d3e.")) return;
  uint8_t* picture = picture_buffer();
  pcx_load(file, picture, kPcxPixelTable, picture_capacity());
  const int32_t w = ui_state.pcx_width, h = ui_state.pcx_height;
  const uint8_t* table = picture + uint32_t(w) * uint32_t(h);
  const int32_t pitch = display_pitch();

  // First the size of the run list, then the list itself.
  uint64_t size = 4;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = picture + int64_t(y) * w;
    for (int32_t x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int32_t n = 0;
      while (x + n < w && row[x + n]) ++n;
      size += sizeof(SpriteRun) + uint32_t(n);
      x += n;
    }
  }
  ResourceEntry& entry = resource_entry(slot);
  uint8_t* buffer = size + 512 <= UINT32_MAX ? slot_buffer_take(uint32_t(size + 512)) : nullptr;
  if (!buffer) {
    std::memset(&entry, 0, sizeof entry);
    return;
  }
  uint8_t* out = buffer;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = picture + int64_t(y) * w;
    for (int32_t x = 0; x < w;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int32_t n = 0;
      while (x + n < w && row[x + n]) ++n;
      const SpriteRun run{uint32_t(int64_t(y) * pitch + 2 * int64_t(x)), uint32_t(n), x, y};
      std::memcpy(out, &run, sizeof run);
      out += sizeof run;
      std::memcpy(out, row + x, uint32_t(n));
      out += n;
      x += n;
    }
  }
  const uint32_t end = kRunListEnd;
  std::memcpy(out, &end, 4);
  out += 4;
  std::memcpy(out, table, 512);

  SpriteEntry& e = reinterpret_cast<SpriteEntry&>(entry);
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3e.", 4);
  e.runs = arena_addr(buffer);
  e.runs_size = uint32_t(size);
  e.width = w;
  e.height = h;
  e.pixel_table = arena_addr(out);
}

void load_frame(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  uint8_t* picture = picture_buffer();
  pcx_load(file, picture, kPcxPixelTable, picture_capacity());
  const int32_t w = ui_state.pcx_width, h = ui_state.pcx_height;
  uint8_t table[512];
  std::memcpy(table, picture + uint32_t(w) * uint32_t(h), sizeof table);

  // The picture is encoded for a 640 x 480 screen: rows are moved in place to
  // 640 bytes apart, cut or padded with index 0, and missing rows are 0.
  const int32_t rows = std::min(h, kCanvasHeight);
  const int32_t cols = std::min(w, kCanvasWidth);
  if (w >= kCanvasWidth) {
    for (int32_t y = 0; y < rows; ++y) std::memmove(picture + y * kCanvasWidth, picture + int64_t(y) * w, kCanvasWidth);
  } else {
    for (int32_t y = rows; y-- > 0;) {
      std::memmove(picture + y * kCanvasWidth, picture + int64_t(y) * w, uint32_t(cols));
      std::memset(picture + y * kCanvasWidth + cols, 0, uint32_t(kCanvasWidth - cols));
    }
  }
  std::memset(picture + rows * kCanvasWidth, 0, kFrameBytes - uint32_t(rows) * kCanvasWidth);

  uint8_t* code = picture + kFrameBytes;
  const uint32_t length = rle_encode(picture, code, kCanvasWidth, kCanvasHeight, picture_capacity() - kFrameBytes);
  ResourceEntry& entry = resource_entry(slot);
  uint8_t* buffer = length ? slot_buffer_take(length + 512) : nullptr;
  if (!buffer) {
    std::memset(&entry, 0, sizeof entry);
    return;
  }
  std::memcpy(buffer, code, length);
  std::memcpy(buffer + length, table, 512);
  FrameEntry& e = reinterpret_cast<FrameEntry&>(entry);
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3f.", 4);
  e.code = arena_addr(buffer);
  e.pixel_table = arena_addr(buffer + length);
}

void load_counter(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  uint8_t* picture = picture_buffer();
  TextValue* fallback = kit_default("counters/default_.pcx");
  int32_t starts[13] = {}, widths[13] = {};
  int32_t w = 1, h = 1;
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    pcx_load(attempt == 0 ? file : *fallback, picture, kPcxCube, picture_capacity());
    w = ui_state.pcx_width;
    h = ui_state.pcx_height;
    ok = scan_counter(picture, w, starts, widths);
  }
  text_release(fallback);
  if (!ok) {
    // Neither picture is a counter: thirteen empty glyphs that draw nothing.
    w = h = 1;
    picture[0] = 0;
    std::fill(starts, starts + 13, 0);
    std::fill(widths, widths + 13, 0);
  }
  const uint32_t pixels = uint32_t(w) * uint32_t(h);
  const uint32_t strip_offset = (pixels + 3) & ~3u;
  ResourceEntry& entry = resource_entry(slot);
  uint8_t* buffer = slot_buffer_take(pixels + 128);
  if (!buffer) {
    std::memset(&entry, 0, sizeof entry);
    return;
  }
  std::memcpy(buffer, picture, pixels);
  CounterStrip strip{};
  strip.width = w;
  strip.height = h;
  for (int g = 0; g < 13; ++g) {
    strip.glyph[g] = arena_addr(buffer) + uint32_t(starts[g]);
    strip.glyph_width[g] = widths[g];
  }
  std::memcpy(buffer + strip_offset, &strip, sizeof strip);
  CounterEntry& e = reinterpret_cast<CounterEntry&>(entry);
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3h.", 4);
  e.strip = arena_addr(buffer + strip_offset);
}

void load_track(const TextValue& file, int32_t slot) {
  if (!valid_slot(slot)) return;
  ResourceEntry& entry = resource_entry(slot);
  uint8_t* data = nullptr;
  uint32_t size = 0;
  const int32_t file_bytes = file_exists(file) ? file_size(file) : -1;
  if (file_bytes >= 0) {
    // Whole steps are played; the block is padded to a whole step so a last
    // partial step never reads past it.
    const uint64_t padded = (uint64_t(file_bytes) + 23) / 24 * 24;
    data = padded <= UINT32_MAX ? slot_buffer_take(uint32_t(padded)) : nullptr;
    if (data && read_block(file, 0, uint32_t(file_bytes), data) == 0)
      size = uint32_t(file_bytes);
    else
      data = nullptr;
  }
  if (!data) {
    // A missing track: one step of six zero words.
    data = data_area_take(24);
    if (!data) data = slot_buffer_take(24);
    if (data) std::memset(data, 0, 24);
    size = 24;
  }
  if (!data) {
    std::memset(&entry, 0, sizeof entry);
    return;
  }
  TrackEntry& e = reinterpret_cast<TrackEntry&>(entry);
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3i.", 4);
  e.start = arena_addr(data);
  e.end = e.start + size;
}

void load_light(const TextValue& light, int32_t slot) {
  if (!valid_slot(slot)) return;
  TextValue* colour = text_take();
  LightEntry e{};
  std::memcpy(e.tag, "d3l.", 4);
  e.type = text_to_int(field_get(light, 1, '/'));
  text_copy(*colour, field_get(light, 2, '/'));
  uint32_t rgb = 0;
  for (int i = 1; i <= 3; ++i)
    rgb = rgb << 8 | uint32_t(std::clamp(text_to_int(field_get(*colour, i, '-')), 0, 255));
  e.colour = rgb;
  e.intensity = text_to_int(field_get(light, 3, '/'));
  text_release(colour);
  std::memcpy(&resource_entry(slot), &e, sizeof e);
}

namespace {

using PictureLoader = void (*)(const TextValue&, int32_t, int32_t);

int32_t load_frames(const TextValue& aspect, int32_t first_slot, int32_t mode, bool only_first, PictureLoader load) {
  TextValue* name = text_take();
  TextValue* file = text_take();
  int32_t count = 0;
  for (int32_t n = 1; n <= 999; ++n) {
    if (n == 1)
      text_copy(*name, aspect);
    else
      text_copy(*name, animation_frame_name(aspect, n));
    if (n > 1 && !file_exists(*name)) break;
    const int32_t slot = first_slot + count;
    if (!valid_slot(slot)) break;
    // Shared slots are recorded under the stored name, before any unpacking.
    const int32_t owner = resource_slot_claim(*name, slot);
    text_copy(*file, owner == slot ? map_resource_name(*name) : *name);
    load(*file, slot, mode);
    ++count;
    if (only_first) break;
  }
  text_release(file);
  text_release(name);
  return count;
}

void sprite_loader(const TextValue& file, int32_t slot, int32_t) { load_sprite(file, slot); }

}  // namespace

int32_t load_flat_shape_frames(const TextValue& aspect, int32_t first_slot, int32_t mode, bool only_first) {
  return load_frames(aspect, first_slot, mode, only_first, load_flat_shape);
}

int32_t load_sprite_frames(const TextValue& aspect, int32_t first_slot, bool only_first) {
  return load_frames(aspect, first_slot, 0, only_first, sprite_loader);
}
