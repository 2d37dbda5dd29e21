// The texture-name cache of model files and the alpha pictures: a PCX picture
// beside a texture whose colour indexes become the texture's alpha.
// Depends on core (files, text values), the slot buffers and packed files of
// this folder, the 2D layer's PCX decoding and platform/rm.
#include <cstring>

#include "core/files.h"
#include "platform/rm/rm.h"
#include "scene/model_x.h"
#include "scene/scene.h"
#include "scene/scene_local.h"
#include "ui/ui.h"

namespace {

constexpr int32_t kModelTextureEntries = 1024;

struct CachedTexture {
  std::string name;
  RmTexture* texture = nullptr;  // one reference held by the cache
};
CachedTexture g_cache[kModelTextureEntries];
int32_t g_cache_count = 0;

bool power_of_two(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Bits per pixel of the picture file itself: a BMP's header field, 24 for a
// binary PPM, 0 when neither.
int32_t file_bits(const std::string& path) {
  uint8_t header[30] = {};
  if (read_block(make_text(path), 0, sizeof header, header) != 0) return 0;
  if (header[0] == 'B' && header[1] == 'M') return header[28] | header[29] << 8;
  if (header[0] == 'P' && header[1] == '6') return 24;
  return 0;
}

uint32_t palette_colour(const RmImage& image, uint32_t index) {
  if (!image.palette || index >= uint32_t(image.palette_count)) return 0;
  const RmPaletteEntry& p = image.palette[index];
  return uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue;
}

void describe_argb(RmImage& image) {
  image.depth = 32;
  image.rgb = true;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  image.alpha_mask = 0xFF000000u;
  image.palette_count = 0;
  image.palette = nullptr;
}

}  // namespace

void model_textures_reset() {
  for (int32_t i = 0; i < g_cache_count; ++i) {
    rm_release(g_cache[i].texture);
    g_cache[i].name.clear();
  }
  g_cache_count = 0;
}

int32_t model_texture_count() { return g_cache_count; }

RmTexture* model_texture(RmContext* rm, const std::string& name) {
  for (int32_t i = 0; i < g_cache_count; ++i)
    if (g_cache[i].name == name) return g_cache[i].texture;
  if (name.empty() || g_cache_count >= kModelTextureEntries) return nullptr;
  std::string path = rm_find_file(rm, name);
  if (path.empty()) return nullptr;
  if (scene_load.resources_packed) {
    // The stored texture is scrambled: it is read from its plain copy.
    unscrambled_copy(make_text(path), file_state.extraction_file);
    path = resolve_path(text_view(file_state.extraction_file));
  }
  RmTexture* texture = rm_texture_load(rm, path);
  if (!texture) return nullptr;
  texture = texture_alpha_apply(rm, texture, name, file_bits(path));
  CachedTexture& entry = g_cache[g_cache_count++];
  entry.name = name;
  entry.texture = texture;
  return texture;
}

RmTexture* texture_alpha_apply(RmContext* rm, RmTexture* texture, const std::string& name, int32_t source_bits) {
  if (!texture || name.size() < 4 || source_bits == 16 || source_bits == 24) return texture;
  const std::string alpha_path = rm_find_file(rm, name.substr(0, name.size() - 4) + ".pcx");
  if (alpha_path.empty()) return texture;
  RmImage* image = rm_texture_image(texture);
  if (!image || !image->pixels) return texture;
  const int32_t w = image->width, h = image->height;
  int32_t alpha_w = 0, alpha_h = 0;
  const TextValue alpha_file = make_text(alpha_path);
  if (!pcx_dimensions(alpha_file, alpha_w, alpha_h) || alpha_w != w || alpha_h != h || !power_of_two(w) ||
      !power_of_two(h))
    return texture;

  const bool palettised = (image->depth == 4 || image->depth == 8) && !image->rgb;
  const bool own_pixels = image->depth == 32;
  if (!palettised && !own_pixels) return texture;
  const uint64_t row_bytes = image->depth == 4 ? (uint64_t(w) + 1) / 2 : uint64_t(w) * (image->depth / 8);
  if (image->bytes_per_line < 0 || uint64_t(image->bytes_per_line) < row_bytes) return texture;
  const uint64_t pixels = uint64_t(w) * uint64_t(h);
  if (pixels * 4 > 0xFFFFFFFFull) return texture;

  // The 32-bit copy of a palettised picture lives until the slot buffers go
  // at teardown; the decoded alpha picture only until it is applied.
  uint32_t* argb = nullptr;
  if (palettised) {
    argb = reinterpret_cast<uint32_t*>(slot_buffer_take(uint32_t(pixels * 4)));
    if (!argb) return texture;
  }
  const uint32_t decode_size = uint32_t(pixels + 768);
  uint8_t* alpha = slot_buffer_take(decode_size);
  if (!alpha) return texture;
  pcx_load(alpha_file, alpha, kPcxPalette, decode_size);
  if (ui_state.pcx_width != w || ui_state.pcx_height != h) {
    slot_buffer_return(alpha);
    return texture;
  }

  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = image->pixels + size_t(y) * size_t(image->bytes_per_line);
    const uint8_t* indexes = alpha + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t a = uint32_t(indexes[x]) << 24;
      if (own_pixels) {
        uint32_t p;
        std::memcpy(&p, row + 4 * size_t(x), 4);
        p = (p & 0xFFFFFFu) | a;
        std::memcpy(row + 4 * size_t(x), &p, 4);
      } else {
        // At depth 4 two pixels share a byte, the left one in the low nibble.
        const uint32_t index = image->depth == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 0 : 4)) & 0xFu;
        argb[size_t(y) * size_t(w) + size_t(x)] = palette_colour(*image, index) | a;
      }
    }
  }
  slot_buffer_return(alpha);

  if (own_pixels) {
    describe_argb(*image);
    rm_texture_changed(texture);
    return texture;
  }
  RmImage made;
  made.width = w;
  made.height = h;
  made.aspect_x = image->aspect_x;
  made.aspect_y = image->aspect_y;
  made.bytes_per_line = 4 * w;
  made.pixels = reinterpret_cast<uint8_t*>(argb);
  describe_argb(made);
  RmTexture* replacement = rm_texture_create(made);
  if (!replacement) return texture;
  rm_release(texture);
  return replacement;
}
