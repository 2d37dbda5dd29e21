// Textures: pictures described by the caller or read from BMP and PPM files,
// their decal settings, and their conversion into the rasteriser's texel form.
// Depends on rm_local.h and image_file.h.
#include <algorithm>

#include "platform/rm/rm_local.h"

namespace {

// Turns picture descriptions into 32-bit ARGB texels whose sides are powers of two. A texture
// starts in rm_texture_create or rm_texture_load, the setters change its settings, and
// rm_texture_prepare builds the texels when raster_stale is set. Whatever alters the result has to
// raise that flag: the transparency setters do so themselves, while edits made through
// rm_texture_image need a call to rm_texture_changed. Functions that take a texture accept null.
constexpr int kMaxTextureLog2 = 11;  // 2048 texels a side

bool image_holds_together(const RmImage& image) {
  if (!image.pixels || image.width <= 0 || image.height <= 0) return false;
  if (image.width > kImageFileMaxSide || image.height > kImageFileMaxSide) return false;
  int64_t row_bits;
  if (image.rgb) {
    if (image.depth != 16 && image.depth != 24 && image.depth != 32) return false;
  } else {
    if (image.depth != 4 && image.depth != 8) return false;
    if (!image.palette || image.palette_count < 0) return false;
  }
  // Counted in bits because 4-bit pictures may end inside a byte: 5 pixels need 20 bits, so 3
  // bytes a line pass and 2 do not.
  row_bits = int64_t(image.width) * image.depth;
  return int64_t(image.bytes_per_line) * 8 >= row_bits;
}

// Finds the smallest power that covers n: 1 gives 0 and 300 gives 9 (512). The cap makes a side
// above 2048 give 11 as well, so rm_texture_prepare shrinks it instead of stretching it.
int ceil_log2(int n) {
  int l = 0;
  while ((1 << l) < n && l < kMaxTextureLog2) ++l;
  return l;
}

}  // namespace

RmTexture* rm_texture_create(const RmImage& image) {
  if (!image_holds_together(image)) return nullptr;
  auto* t = new RmTexture;
  t->image = image;
  return t;
}

RmTexture* rm_texture_load(const RmContext* rm, const std::string& file) {
  const std::string path = rm_find_file(rm, file);
  if (path.empty()) return nullptr;
  auto* t = new RmTexture;
  if (!image_file_read(path, t->owned)) {
    delete t;
    return nullptr;
  }
  // Has to follow the read, which fills owned; image is what rm_texture_prepare converts.
  t->image = t->owned.image;
  t->name = file;
  if (rm) t->shades = rm->texture_shades;
  return t;
}

RmImage* rm_texture_image(RmTexture* texture) { return texture ? &texture->image : nullptr; }

void rm_texture_changed(RmTexture* texture) {
  if (texture) texture->raster_stale = true;
}

std::string rm_texture_name(const RmTexture* texture) { return texture ? texture->name : std::string(); }

void rm_texture_set_shades(RmTexture* texture, int shades) {
  if (texture) texture->shades = shades;
}

void rm_texture_set_decal_scale(RmTexture* texture, bool depth_scaled) {
  if (texture) texture->decal_scale = depth_scaled;
}
bool rm_texture_decal_scale(const RmTexture* texture) { return texture && texture->decal_scale; }

void rm_texture_set_decal_size(RmTexture* texture, float width, float height) {
  if (!texture) return;
  texture->decal_width = width;
  texture->decal_height = height;
}
void rm_texture_decal_size(const RmTexture* texture, float* width, float* height) {
  if (width) *width = texture ? texture->decal_width : 0;
  if (height) *height = texture ? texture->decal_height : 0;
}

void rm_texture_set_decal_origin(RmTexture* texture, int x, int y) {
  if (!texture) return;
  texture->decal_origin_x = x;
  texture->decal_origin_y = y;
}
void rm_texture_decal_origin(const RmTexture* texture, int* x, int* y) {
  if (x) *x = texture ? texture->decal_origin_x : 0;
  if (y) *y = texture ? texture->decal_origin_y : 0;
}

void rm_texture_set_decal_transparency(RmTexture* texture, bool transparent) {
  // An unchanged setting leaves the flag alone and so saves a rebuild of the texels.
  if (!texture || texture->decal_transparency == transparent) return;
  texture->decal_transparency = transparent;
  texture->raster_stale = true;
}
bool rm_texture_decal_transparency(const RmTexture* texture) { return texture && texture->decal_transparency; }

void rm_texture_set_decal_transparent_color(RmTexture* texture, RmColor color) {
  if (!texture) return;
  texture->transparent_color = color;
  texture->raster_stale = true;
}
RmColor rm_texture_decal_transparent_color(const RmTexture* texture) {
  return texture ? texture->transparent_color : 0;
}

void rm_texture_set_cache_options(RmTexture* texture, int importance, uint32_t flags) {
  if (!texture) return;
  texture->cache_importance = importance;
  texture->cache_flags = flags;
}
void rm_texture_cache_options(const RmTexture* texture, int* importance, uint32_t* flags) {
  if (importance) *importance = texture ? texture->cache_importance : 0;
  if (flags) *flags = texture ? texture->cache_flags : 0;
}

bool rm_texture_prepare(RmTexture* t) {
  if (!t) return false;
  // A failed conversion leaves texels empty, so later calls return false without another try until
  // raster_stale is set again.
  if (!t->raster_stale) return !t->texels.empty();
  t->raster_stale = false;
  t->texels.clear();
  t->has_transparent_texels = t->has_translucent_texels = false;
  // Checked again because the caller can edit the description through rm_texture_image after the
  // texture was made.
  if (!image_holds_together(t->image)) return false;
  const RmImage& im = t->image;
  // The rasteriser repeats textures by masking, so sides are powers of two;
  // other sizes are stretched to the next power (nearest texel).
  t->width_log2 = ceil_log2(im.width);
  t->height_log2 = ceil_log2(im.height);
  const int w = 1 << t->width_log2, h = 1 << t->height_log2;
  t->texels.resize(size_t(w) * size_t(h));
  const uint32_t key = t->transparent_color & 0xFFFFFFu;
  for (int y = 0; y < h; ++y) {
    // Since y stays below h, sy stays below im.height. Three rows stretched to four are read as 0,
    // 0, 1, 2.
    const int sy = int(int64_t(y) * im.height / h);
    uint32_t* const texel_row = t->texels.data() + size_t(y) * size_t(w);
    // A picture as wide as the texture is converted a row at a time.
    if (w == im.width) image_row_argb(im, sy, texel_row);
    for (int x = 0; x < w; ++x) {
      uint32_t c = w == im.width ? texel_row[x] : image_pixel_argb(im, int(int64_t(x) * im.width / w), sy);
      // The comparison ignores alpha, and a match loses its alpha but keeps its colour: with key
      // 0x00FF00, 0xFF00FF00 becomes 0x0000FF00 and counts as transparent below.
      if (t->decal_transparency && (c & 0xFFFFFFu) == key) c &= 0xFFFFFFu;
      const uint32_t a = c >> 24;
      if (a == 0) t->has_transparent_texels = true;
      else if (a != 255) t->has_translucent_texels = true;
      texel_row[x] = c;
    }
  }
  return true;
}
