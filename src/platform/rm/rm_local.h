// The scene library's own object layouts, shared by its sources only.
// Depends on rm.h.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/rm/rm.h"

enum class RmKind : uint8_t {
  context,
  frame,
  mesh,
  face,
  texture,
  wrap,
  light,
  material,
  device,
  viewport,
  animation,
  animation_set,
};

// The header every library object starts with.
struct RmObject {
  RmKind kind;
  int32_t refs = 1;
  std::vector<std::pair<RmDestroyCallback, void*>> destroy_callbacks;
  explicit RmObject(RmKind k);
  RmObject(const RmObject&) = delete;
  RmObject& operator=(const RmObject&) = delete;
  virtual ~RmObject();
};

// Drops one reference; the object is destroyed with its last one.
void rm_object_release(RmObject* object);
void rm_object_add_ref(RmObject* object);

struct RmContext : RmObject {
  RmContext() : RmObject(RmKind::context) {}
  std::vector<std::string> search_path;
};

struct RmTexture : RmObject {
  RmTexture() : RmObject(RmKind::texture) {}
  RmImage image;
  ImageFile owned;  // the picture of a loaded texture
  std::string name;
  int shades = 16;
  bool decal_scale = true;
  float decal_width = 1, decal_height = 1;
  int decal_origin_x = 0, decal_origin_y = 0;
  bool decal_transparency = false;
  RmColor transparent_color = 0;
  int cache_importance = 0;
  uint32_t cache_flags = 0;

  // The rasteriser's form: 0xAARRGGBB texels, power-of-two sides. Built when
  // first needed and after every change of the picture or its transparency.
  bool raster_stale = true;
  std::vector<uint32_t> texels;
  int width_log2 = 0, height_log2 = 0;
  bool has_transparent_texels = false;   // alpha 0 (keyed or from the picture)
  bool has_translucent_texels = false;   // alpha strictly between 0 and 255
};

// Rebuilds the texture's rasteriser form when it is stale. False when the
// picture cannot be drawn (no pixels, unknown depth).
bool rm_texture_prepare(RmTexture* texture);
