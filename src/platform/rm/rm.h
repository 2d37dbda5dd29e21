// The retained-mode scene library: frames in a hierarchy, mesh builders,
// faces, textures, wraps, lights, materials, viewports, animations. Scenes are
// drawn by platform/raster into a caller-given 16-bit buffer. Standard library
// and platform/raster only.
//
// Objects are created by the rm_*_create routines with one reference held by
// the caller. Containers hold their own references (a frame holds its
// children, visuals and lights; a mesh its faces' textures and materials), so
// a caller may release an object right after adding it. rm_release drops one
// reference and clears the caller's pointer; the object goes away with its
// last reference. Every routine accepts null objects and then does nothing
// (or returns 0 / false / an empty value).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rm/image_file.h"

// ---------------------------------------------------------------------------
// Values

struct RmVector {
  float x = 0, y = 0, z = 0;
};
// A homogeneous screen point: pixel x · w, pixel y · w, depth · w and w, the
// distance in front of the camera (viewport transforms).
struct RmVector4 {
  float x = 0, y = 0, z = 0, w = 0;
};
// s is the scalar part; a rotation by theta about a unit axis a is
// (cos(theta / 2), sin(theta / 2) · a).
struct RmQuaternion {
  float s = 1;
  RmVector v;
};
struct RmBox {
  RmVector min, max;
};
// Colours are 0xAARRGGBB words; channels given as floats are 0..1.
using RmColor = uint32_t;
RmColor rm_color_rgb(float red, float green, float blue);
RmColor rm_color_rgba(float red, float green, float blue, float alpha);

// ---------------------------------------------------------------------------
// Objects and references

struct RmContext;
struct RmFrame;
struct RmMesh;
struct RmFace;
struct RmTexture;
struct RmWrap;
struct RmLight;
struct RmMaterial;
struct RmDevice;
struct RmViewport;
struct RmAnimation;
struct RmAnimationSet;

// Called once when an object goes away, before its contents are released.
using RmDestroyCallback = void (*)(void* argument);

#define RM_OBJECT_ROUTINES(Type)                                                \
  void rm_release(Type*& object);                                               \
  Type* rm_add_ref(Type* object);                                               \
  int rm_ref_count(const Type* object);                                         \
  void rm_add_destroy_callback(Type* object, RmDestroyCallback callback, void* argument);
RM_OBJECT_ROUTINES(RmContext)
RM_OBJECT_ROUTINES(RmFrame)
RM_OBJECT_ROUTINES(RmMesh)
RM_OBJECT_ROUTINES(RmFace)
RM_OBJECT_ROUTINES(RmTexture)
RM_OBJECT_ROUTINES(RmWrap)
RM_OBJECT_ROUTINES(RmLight)
RM_OBJECT_ROUTINES(RmMaterial)
RM_OBJECT_ROUTINES(RmDevice)
RM_OBJECT_ROUTINES(RmViewport)
RM_OBJECT_ROUTINES(RmAnimation)
RM_OBJECT_ROUTINES(RmAnimationSet)
#undef RM_OBJECT_ROUTINES

// How many library objects exist right now (leak checks of the tests).
int rm_live_objects();

// ---------------------------------------------------------------------------
// The library object: where files are looked for.

RmContext* rm_create();
// Folders searched, in order, for a relative file name after the name itself;
// a path list separated by ';' or ':' replaces the current list.
void rm_set_search_path(RmContext* rm, const std::string& paths);
void rm_add_search_path(RmContext* rm, const std::string& folder);
// The path of this system for a stored file name: '\' becomes '/'; the name
// itself, then each search folder, is tried as given and, when absent, with
// every path component matched case-insensitively. "" when nothing matches.
std::string rm_find_file(const RmContext* rm, const std::string& name);

// ---------------------------------------------------------------------------
// Textures

// A texture over the caller's picture: the description is copied, the pixels
// are not (they must live as long as the texture). The picture is turned into
// the rasteriser's form when the texture is first drawn and again after
// rm_texture_changed, so pixels written before the first render show without
// a call. Null for a description that does not hold together.
RmTexture* rm_texture_create(const RmImage& image);
// Reads a BMP or binary PPM file (found as rm_find_file finds it) into a
// texture that owns its picture. Null when the file is missing or unreadable.
RmTexture* rm_texture_load(const RmContext* rm, const std::string& file);
// The texture's picture. Writing through it is allowed; call
// rm_texture_changed afterwards once the texture has been drawn.
RmImage* rm_texture_image(RmTexture* texture);
void rm_texture_changed(RmTexture* texture);
// The file name a loaded texture was read from ("" for created ones).
std::string rm_texture_name(const RmTexture* texture);
// Shades are kept for callers that read them back; colour is always full.
void rm_texture_set_shades(RmTexture* texture, int shades);
int rm_texture_shades(const RmTexture* texture);
// Decals: a texture added to a frame as a visual is drawn as a picture facing
// the camera at the frame's origin. With decal scale on, its size is the decal
// size in scene units at the frame's depth; with it off, one texel is one
// pixel. The decal origin is the texel placed at the frame's origin.
void rm_texture_set_decal_scale(RmTexture* texture, bool depth_scaled);
bool rm_texture_decal_scale(const RmTexture* texture);
void rm_texture_set_decal_size(RmTexture* texture, float width, float height);
void rm_texture_decal_size(const RmTexture* texture, float* width, float* height);
void rm_texture_set_decal_origin(RmTexture* texture, int x, int y);
void rm_texture_decal_origin(const RmTexture* texture, int* x, int* y);
// With transparency on, texels whose colour (red, green, blue) equals the
// transparent colour are not drawn, on decals and on textured faces alike.
void rm_texture_set_decal_transparency(RmTexture* texture, bool transparent);
bool rm_texture_decal_transparency(const RmTexture* texture);
void rm_texture_set_decal_transparent_color(RmTexture* texture, RmColor color);
RmColor rm_texture_decal_transparent_color(const RmTexture* texture);
// Cache importance and flags are kept and read back; every texture stays
// resident, so they change nothing else.
void rm_texture_set_cache_options(RmTexture* texture, int importance, uint32_t flags);
void rm_texture_cache_options(const RmTexture* texture, int* importance, uint32_t* flags);
