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
#include <cmath>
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
// A transform for row vectors: p' = p · M, the translation in row 3 (the
// layout of .x frame matrices).
struct RmMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
// Vector and matrix arithmetic. The small routines are inline: the render
// pass calls them for every vertex, normal and face of a picture.
inline RmVector rm_vec(float x, float y, float z) { return RmVector{x, y, z}; }
inline RmVector operator+(RmVector a, RmVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline RmVector operator-(RmVector a, RmVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline RmVector operator*(RmVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float rm_dot(RmVector a, RmVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RmVector rm_cross(RmVector a, RmVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float rm_length(RmVector a) { return std::sqrt(rm_dot(a, a)); }
// The unit vector along a; a zero vector stays zero.
inline RmVector rm_normalize(RmVector a) {
  const float l = rm_length(a);
  return l > 0 ? a * (1.0f / l) : RmVector{};
}
// p · a · b: a first, then b.
RmMatrix rm_matrix_multiply(const RmMatrix& a, const RmMatrix& b);
// The inverse of an affine matrix; the identity when it has none.
RmMatrix rm_matrix_inverse(const RmMatrix& m);
inline RmVector rm_matrix_point(const RmMatrix& m, RmVector p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
inline RmVector rm_matrix_direction(const RmMatrix& m, RmVector d) {
  return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
          d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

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
// and the palette are not (they must live as long as the texture). The picture is turned into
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
// Shades are kept with the texture; drawing is always in full colour.
void rm_texture_set_shades(RmTexture* texture, int shades);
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

// ---------------------------------------------------------------------------
// Quaternions. A quaternion turns row vectors as v' = q* v q, so the rotation
// of q1 · q2 is q1's rotation followed by q2's. A positive angle about +y
// turns +z towards -x, about +x it turns +y towards -z, about +z it turns +x
// towards -y.

// (cos(theta / 2), sin(theta / 2) · axis / |axis|); the identity for a zero axis.
RmQuaternion rm_quaternion_from_rotation(RmVector axis, float theta);
RmQuaternion rm_quaternion_multiply(const RmQuaternion& a, const RmQuaternion& b);
// Spherical interpolation along the shorter arc, alpha 0 gives a, 1 gives b.
RmQuaternion rm_quaternion_slerp(const RmQuaternion& a, const RmQuaternion& b, float alpha);
// The rotation matrix of a unit quaternion, for row vectors.
RmMatrix rm_quaternion_matrix(const RmQuaternion& q);
RmVector rm_quaternion_rotate(const RmQuaternion& q, RmVector v);

// ---------------------------------------------------------------------------
// Frames: a hierarchy of coordinate systems carrying visuals and lights. A
// frame without a parent is a scene; its scene settings (fog, background) are
// used when it is rendered. Routines that take a `reference` frame read and
// give values in that frame's coordinates; a null reference is the world (the
// coordinates of every scene).

enum RmTraversal : uint32_t {
  kRmFrameRenderEnable = 1,  // the frame and its subtree are drawn and lit
  kRmFramePickEnable = 2,    // and can be hit by picks
};
enum class RmZbufferMode : uint8_t { from_parent, enable, disable };
// How a frame's children are ordered for drawing, by the depth of their
// origins in front of the camera.
enum class RmSortMode : uint8_t { from_parent, none, front_to_back, back_to_front };
// Where the colour of a frame's visuals comes from: their own faces, the
// frame's colour, or as the parent says.
enum class RmMaterialMode : uint8_t { from_mesh, from_parent, from_frame };
enum class RmFogMode : uint8_t { linear, exponential, exponential_squared };

// A new frame, a child of `parent` when it is not null.
RmFrame* rm_frame_create(RmFrame* parent);
// Moves `child` under `frame` keeping its transform relative to its parent.
void rm_frame_add_child(RmFrame* frame, RmFrame* child);
void rm_frame_delete_child(RmFrame* frame, RmFrame* child);
RmFrame* rm_frame_parent(const RmFrame* frame);
// The root of the frame's hierarchy (the frame itself for a scene).
RmFrame* rm_frame_scene(RmFrame* frame);
int rm_frame_child_count(const RmFrame* frame);
RmFrame* rm_frame_child(const RmFrame* frame, int index);

void rm_frame_set_position(RmFrame* frame, const RmFrame* reference, float x, float y, float z);
RmVector rm_frame_position(const RmFrame* frame, const RmFrame* reference);
// The frame's z axis points along `direction` and its y axis as near `up` as
// a right angle to it allows; x completes a left-handed system (with
// direction (0, 0, 1) and up (0, 1, 0), x is (1, 0, 0)). Any scale is reset.
// Nothing changes when the vectors are zero or parallel.
void rm_frame_set_orientation(RmFrame* frame, const RmFrame* reference, float dx, float dy, float dz, float ux,
                              float uy, float uz);
void rm_frame_orientation(const RmFrame* frame, const RmFrame* reference, RmVector* direction, RmVector* up);
// The transform relative to the parent (scale, rotation and position).
void rm_frame_set_transform(RmFrame* frame, const RmMatrix& matrix);
RmMatrix rm_frame_transform_matrix(const RmFrame* frame);
// From the frame's coordinates to the world, and back.
RmVector rm_frame_transform(const RmFrame* frame, RmVector local);
RmVector rm_frame_inverse_transform(const RmFrame* frame, RmVector world);

void rm_frame_set_traversal_options(RmFrame* frame, uint32_t options);
uint32_t rm_frame_traversal_options(const RmFrame* frame);
void rm_frame_set_zbuffer_mode(RmFrame* frame, RmZbufferMode mode);
RmZbufferMode rm_frame_zbuffer_mode(const RmFrame* frame);
void rm_frame_set_sort_mode(RmFrame* frame, RmSortMode mode);
RmSortMode rm_frame_sort_mode(const RmFrame* frame);
void rm_frame_set_color(RmFrame* frame, RmColor color);
void rm_frame_set_color_rgb(RmFrame* frame, float red, float green, float blue);
void rm_frame_set_material_mode(RmFrame* frame, RmMaterialMode mode);

// Scene settings. Linear fog: no fog up to `start` in front of the camera,
// all fog colour from `end` on. A start beyond the end is taken as the end (a
// sharp edge at the end, never an inverted fog).
void rm_frame_set_scene_fog_mode(RmFrame* frame, RmFogMode mode);
void rm_frame_set_scene_fog_params(RmFrame* frame, float start, float end, float density);
void rm_frame_scene_fog_params(const RmFrame* frame, float* start, float* end, float* density);
void rm_frame_set_scene_fog_color(RmFrame* frame, RmColor color);
RmColor rm_frame_scene_fog_color(const RmFrame* frame);
void rm_frame_set_scene_fog_enable(RmFrame* frame, bool enable);
bool rm_frame_scene_fog_enable(const RmFrame* frame);
void rm_frame_set_scene_background(RmFrame* frame, RmColor color);
RmColor rm_frame_scene_background(const RmFrame* frame);

// Visuals: meshes, and textures drawn as decals. A visual may be added to
// several frames. Adding one already there does nothing.
void rm_frame_add_visual(RmFrame* frame, RmMesh* mesh);
void rm_frame_add_visual(RmFrame* frame, RmTexture* decal);
int rm_frame_visual_count(const RmFrame* frame);
void rm_frame_add_light(RmFrame* frame, RmLight* light);
void rm_frame_delete_light(RmFrame* frame, RmLight* light);
int rm_frame_light_count(const RmFrame* frame);
// The box of every mesh in the frame's subtree, in the frame's coordinates;
// false (and an empty box) when there is none.
bool rm_frame_hierarchy_box(const RmFrame* frame, RmBox* box);

// ---------------------------------------------------------------------------
// Mesh builders: vertices, normals and triangular faces with colours,
// textures and materials. Faces never share vertices unless they are added
// by index; a face added from a face object brings its own three vertices.

// Render quality bits: shading (flat 0, gouraud 1), lighting (on 8), fill
// (points 0, wireframe 0x40, solid 0x80).
enum RmQuality : uint32_t {
  kRmShadeFlat = 0x0,
  kRmShadeGouraud = 0x1,
  kRmShadeMask = 0x7,
  kRmLightOff = 0x0,
  kRmLightOn = 0x8,
  kRmLightMask = 0x38,
  kRmFillPoints = 0x0,
  kRmFillWireframe = 0x40,
  kRmFillSolid = 0x80,
  kRmFillMask = 0x1C0,
  kRmRenderWireframe = kRmFillWireframe,                          // 0x40
  kRmRenderUnlitFlat = kRmFillSolid,                              // 0x80
  kRmRenderFlat = kRmFillSolid | kRmLightOn,                      // 0x88
  kRmRenderGouraud = kRmFillSolid | kRmLightOn | kRmShadeGouraud  // 0x89
};
enum RmNormalsFlags : uint32_t {
  kRmNormalsPrecompact = 1,      // vertices at the same place count as one
  kRmNormalsUseCreaseAngle = 2,  // faces meeting at a sharper angle keep their own normals
};
constexpr uint32_t kRmNoIndex = 0xFFFFFFFFu;

RmMesh* rm_mesh_create();
// Room for what will be added; nothing else changes.
void rm_mesh_reserve_space(RmMesh* mesh, int vertices, int normals, int faces);
int rm_mesh_vertex_count(const RmMesh* mesh);
int rm_mesh_face_count(const RmMesh* mesh);
uint32_t rm_mesh_add_vertex(RmMesh* mesh, float x, float y, float z);
// A face over three existing vertices, with normals or kRmNoIndex. White,
// untextured. Returns its index, or kRmNoIndex when an index is out of range.
uint32_t rm_mesh_add_face_indexed(RmMesh* mesh, const uint32_t vertex[3], const uint32_t normal[3]);
// Appends a face object's vertices, normals, texture coordinates, colour,
// texture and material as a new face; the face object then stands for it.
// A face object with other than three vertices is refused (false).
bool rm_mesh_add_face(RmMesh* mesh, RmFace* face);
// A face object standing for face `index` (a new reference for the caller).
RmFace* rm_mesh_face(RmMesh* mesh, int index);
RmVector rm_mesh_vertex(const RmMesh* mesh, int index);
void rm_mesh_set_vertex(RmMesh* mesh, int index, float x, float y, float z);
RmVector rm_mesh_normal(const RmMesh* mesh, int index);
void rm_mesh_set_texture_coordinates(RmMesh* mesh, int index, float u, float v);
void rm_mesh_texture_coordinates(const RmMesh* mesh, int index, float* u, float* v);
// Per-vertex colours replace the face colour at that vertex.
void rm_mesh_set_vertex_color(RmMesh* mesh, int index, RmColor color);
// The three vertex indices of a face.
bool rm_mesh_face_vertices(const RmMesh* mesh, int face, uint32_t vertex[3]);
// Every face gets the colour, texture or material.
void rm_mesh_set_color(RmMesh* mesh, RmColor color);
void rm_mesh_set_color_rgb(RmMesh* mesh, float red, float green, float blue);
void rm_mesh_set_texture(RmMesh* mesh, RmTexture* texture);
void rm_mesh_set_material(RmMesh* mesh, RmMaterial* material);
void rm_mesh_set_quality(RmMesh* mesh, uint32_t quality);
uint32_t rm_mesh_quality(const RmMesh* mesh);
void rm_mesh_set_perspective(RmMesh* mesh, bool perspective);
// Replaces the normals: every face corner gets the average of the normals of
// the faces around its vertex that meet its own face at no more than the
// crease angle (radians) when kRmNormalsUseCreaseAngle is set, of all of
// them otherwise. With kRmNormalsPrecompact, vertices at the same position
// are one vertex for this purpose.
void rm_mesh_generate_normals(RmMesh* mesh, float crease_angle, uint32_t flags);
void rm_mesh_scale(RmMesh* mesh, float sx, float sy, float sz);
// False and an empty box for a mesh without vertices.
bool rm_mesh_box(const RmMesh* mesh, RmBox* box);
// Copies the meshes of the frame's subtree, in the frame's coordinates, into
// this mesh (colours, textures and materials of their faces come along).
void rm_mesh_add_frame(RmMesh* mesh, const RmFrame* frame);

// Face objects: up to three vertices (and normals) with their texture
// coordinates, a colour, a texture and a material. Once added to a mesh, a
// face object reads and changes that mesh face.
RmFace* rm_face_create();
bool rm_face_add_vertex(RmFace* face, float x, float y, float z);
RmVector rm_face_vertex(const RmFace* face, int index);
void rm_face_set_texture_coordinates(RmFace* face, int index, float u, float v);
void rm_face_texture_coordinates(const RmFace* face, int index, float* u, float* v);
void rm_face_set_color(RmFace* face, RmColor color);
void rm_face_set_color_rgb(RmFace* face, float red, float green, float blue);
RmColor rm_face_color(const RmFace* face);
RmTexture* rm_face_texture(const RmFace* face);
// The face's plane normal (corners in clockwise order seen from its front).
RmVector rm_face_normal(const RmFace* face);

// ---------------------------------------------------------------------------
// Wraps: texture coordinates computed from vertex positions. The wrap's axes
// are those of a frame with that direction and up: z = direction, y = up
// made square to it, x = up × direction (direction (0, 0, 1) and up
// (0, 1, 0) give x = (1, 0, 0): x points to the right of a viewer looking
// along the direction with that up). With
// (x, y, z) a vertex in those axes relative to the origin:
//  - flat:     u = su · x − ou,                       v = sv · y − ov
//  - cylinder: u = su · a / 2π − ou (a the angle about z from y towards x),
//              v = sv · z − ov
//  - sphere:   u as the cylinder, v = sv · b / π − ov (b the angle from +z)
//  - chrome:   as the sphere, with the vertex normal in place of the position
//              (a reflection map fixed when the wrap is applied)
enum class RmWrapType : uint8_t { flat, cylinder, sphere, chrome };

// Origin and axes are given in the coordinates of `reference` (the world when
// null) and kept in world coordinates.
RmWrap* rm_wrap_create(RmWrapType type, const RmFrame* reference, float ox, float oy, float oz, float dx, float dy,
                       float dz, float ux, float uy, float uz, float ou, float ov, float su, float sv);
// Sets the texture coordinates of the face's vertices or of every vertex of
// the mesh. Vertex positions are taken as world coordinates.
void rm_wrap_apply_to_face(const RmWrap* wrap, RmFace* face);
void rm_wrap_apply_to_mesh(const RmWrap* wrap, RmMesh* mesh);

// ---------------------------------------------------------------------------
// Lights and materials. Lights shine from their frame's origin along its z
// axis. Attenuation divides by constant + linear · d + quadratic · d²
// (taken as 1 when that is not positive, and never brightening); nothing
// beyond the range is lit. Spot lights light fully inside the umbra cone and
// fade to nothing at the penumbra cone (whole cone angles in radians).
// Parallel point lights shine from their position in one direction per
// visual, towards the visual's frame origin.
enum class RmLightType : uint8_t { ambient, point, spot, directional, parallel_point };

RmLight* rm_light_create_rgb(RmLightType type, float red, float green, float blue);
RmLightType rm_light_type(const RmLight* light);
void rm_light_set_color_rgb(RmLight* light, float red, float green, float blue);
// The colour as 0xFFRRGGBB, each channel rounded to the nearest of 256 levels.
RmColor rm_light_color(const RmLight* light);
void rm_light_set_constant_attenuation(RmLight* light, float value);
void rm_light_set_linear_attenuation(RmLight* light, float value);
void rm_light_set_quadratic_attenuation(RmLight* light, float value);
float rm_light_constant_attenuation(const RmLight* light);
float rm_light_linear_attenuation(const RmLight* light);
float rm_light_quadratic_attenuation(const RmLight* light);
void rm_light_set_umbra(RmLight* light, float angle);
void rm_light_set_penumbra(RmLight* light, float angle);
void rm_light_set_range(RmLight* light, float range);
float rm_light_umbra(const RmLight* light);
float rm_light_penumbra(const RmLight* light);
float rm_light_range(const RmLight* light);

// Specular highlights of power `power` (none at 0) in white, no emission.
RmMaterial* rm_material_create(float power);
void rm_material_set_specular(RmMaterial* material, float red, float green, float blue);
void rm_material_set_emissive(RmMaterial* material, float red, float green, float blue);

// ---------------------------------------------------------------------------
// Devices and viewports. A device draws into the caller's 16-bit buffer
// (red in bits 11-15) of its size and keeps its own depth buffer.

enum class RmTextureQuality : uint8_t { nearest, linear };
enum RmRenderMode : uint32_t {
  kRmRenderModeBlendedTransparency = 1,  // translucent faces and texels are blended
  kRmRenderModeSortedTransparency = 2,   // translucent faces are drawn last, back to front
  kRmRenderModeViewDependentSpecular = 16,  // highlights follow the viewer, not just its direction
};
enum RmClearFlags : uint32_t { kRmClearTarget = 1, kRmClearZbuffer = 2 };

// Null for sides outside 1..4096.
RmDevice* rm_device_create(int width, int height);
// The colour buffer to draw into from now on: width × height pixels, `pitch`
// pixels from one row to the next.
void rm_device_set_target(RmDevice* device, uint16_t* color, int pitch);
int rm_device_width(const RmDevice* device);
int rm_device_height(const RmDevice* device);
void rm_device_set_dither(RmDevice* device, bool dither);
bool rm_device_dither(const RmDevice* device);
void rm_device_set_texture_quality(RmDevice* device, RmTextureQuality quality);
RmTextureQuality rm_device_texture_quality(const RmDevice* device);
void rm_device_set_render_mode(RmDevice* device, uint32_t flags);
uint32_t rm_device_render_mode(const RmDevice* device);
// The best quality meshes are drawn with: shading, lighting and fill of a
// mesh are each limited by the device's.
void rm_device_set_quality(RmDevice* device, uint32_t quality);
uint32_t rm_device_quality(const RmDevice* device);
// Kept with the device: drawing is in full colour whatever they say.
void rm_device_set_shades(RmDevice* device, int shades);
// The frame is complete in the caller's buffer once the renders return;
// this counts finished frames for the caller, who presents the buffer.
void rm_device_update(RmDevice* device);

// A viewport shows what `camera` sees (looking along its z axis, its y axis
// up) in a rectangle of the device. The field is half the width of the view
// at the front plane's distance: at distance d one scene unit is
// width / 2 · front / (field · d) pixels wide. Defaults: field 0.5, front 1,
// back 100. Null when the rectangle is empty.
RmViewport* rm_viewport_create(RmDevice* device, RmFrame* camera, int x, int y, int width, int height);
void rm_viewport_set_camera(RmViewport* viewport, RmFrame* camera);
RmFrame* rm_viewport_camera(const RmViewport* viewport);
void rm_viewport_set_field(RmViewport* viewport, float field);
float rm_viewport_field(const RmViewport* viewport);
void rm_viewport_set_front(RmViewport* viewport, float front);
float rm_viewport_front(const RmViewport* viewport);
void rm_viewport_set_back(RmViewport* viewport, float back);
float rm_viewport_back(const RmViewport* viewport);
void rm_viewport_rect(const RmViewport* viewport, int* x, int* y, int* width, int* height);
// Clears the viewport's rectangle: the colour to the background of the
// camera's scene, the depth to the far plane.
void rm_viewport_clear(RmViewport* viewport, uint32_t flags);
// Draws the subtree of `frame` (usually a scene) as the camera sees it, with
// the fog of the frame's scene and the lights inside the subtree. The device
// keeps the render's working storage from one call to the next: a render
// allocates only when its scene needs more room than every render before it
// on that device, or when a texture's picture changed and grew.
void rm_viewport_render(RmViewport* viewport, RmFrame* frame);
// The same picture as rm_viewport_render(viewport, backdrop) followed by
// rm_viewport_render(viewport, frame), drawn with less work: when the
// viewport's depth was just cleared (rm_viewport_clear with
// kRmClearZbuffer, nothing drawn since), the backdrop's draws without depth
// that lie between the front and back planes wait until the frame's solid
// faces are drawn and then fill only the pixels those left untouched,
// instead of being drawn everywhere and painted over. They are drawn before
// anything of the frame that blends, draws without depth or draws lines.
void rm_viewport_render_with_backdrop(RmViewport* viewport, RmFrame* backdrop, RmFrame* frame);
// A world point as a homogeneous screen point (pixels · w, depth · w, w the
// distance in front of the camera).
RmVector4 rm_viewport_transform(const RmViewport* viewport, RmVector world);
// The world point of a homogeneous screen point; false when w is 0.
bool rm_viewport_inverse_transform(const RmViewport* viewport, RmVector4 screen, RmVector* world);

// Picks: what a ray meets, nearest first. `frames` runs from the scene root
// down to the frame holding the visual; the pointers stay valid as long as
// those frames exist (the pick holds no references).
struct RmPick {
  std::vector<RmFrame*> frames;
  RmMesh* mesh = nullptr;
  int face = -1;
  RmVector position;  // where the ray meets the face, in the reference's coordinates
  float distance = 0;  // along the ray, in the reference's units
};
// Every face of the pickable meshes under `frame` that the ray from
// `origin` along `direction` (in the coordinates of `reference`) crosses.
std::vector<RmPick> rm_frame_ray_pick(RmFrame* frame, const RmFrame* reference, RmVector origin,
                                      RmVector direction);
// What lies under the pixel (x, y) of the device in the camera's scene; the
// positions are world coordinates.
std::vector<RmPick> rm_viewport_pick(const RmViewport* viewport, int x, int y);

// ---------------------------------------------------------------------------
// Animations: keys in time applied to a frame when the time is set.

enum RmAnimationOptions : uint32_t {
  kRmAnimationOpen = 1,               // before the first key and after the last, the end keys hold
  kRmAnimationClosed = 2,             // time wraps from the last key back to the first
  kRmAnimationLinearPosition = 4,
  kRmAnimationSplinePosition = 8,     // positions follow a smooth curve through the keys
  kRmAnimationScaleAndRotation = 16,  // rotate and scale keys set the frame's orientation and scale
  kRmAnimationPosition = 32,          // position keys set the frame's position
};

// Options default to closed, linear, position.
RmAnimation* rm_animation_create();
void rm_animation_set_options(RmAnimation* animation, uint32_t options);
// A key at a time already keyed for that kind replaces it.
void rm_animation_add_position_key(RmAnimation* animation, float time, float x, float y, float z);
void rm_animation_add_rotate_key(RmAnimation* animation, float time, const RmQuaternion& rotation);
void rm_animation_add_scale_key(RmAnimation* animation, float time, float x, float y, float z);
// Removes the keys of every kind at exactly that time.
void rm_animation_delete_key(RmAnimation* animation, float time);
int rm_animation_key_count(const RmAnimation* animation);
// The frame the animation moves (it holds a reference to it).
void rm_animation_set_frame(RmAnimation* animation, RmFrame* frame);
RmFrame* rm_animation_frame(const RmAnimation* animation);
// Moves the frame to what the keys give at `time`: the position (relative to
// the parent) with the position option, orientation and scale with the scale
// and rotation option. Kinds without keys leave the frame alone.
void rm_animation_set_time(RmAnimation* animation, float time);
// What the position keys give at `time`; false without position keys.
bool rm_animation_position_at(const RmAnimation* animation, float time, RmVector* position);

RmAnimationSet* rm_animation_set_create();
void rm_animation_set_add(RmAnimationSet* set, RmAnimation* animation);
int rm_animation_set_count(const RmAnimationSet* set);
RmAnimation* rm_animation_set_animation(const RmAnimationSet* set, int index);
// Sets the time of every animation of the set.
void rm_animation_set_set_time(RmAnimationSet* set, float time);

// ---------------------------------------------------------------------------
// DirectX .x models.
//
// rm_load reads a .x file (found as rm_find_file finds it) and hands every
// top-level object to `load`: frames with their hierarchies, meshes, and
// animation sets bound to the frames they move. Textures named by the file
// are asked of `texture`, which returns a texture (the library takes a
// reference of its own) or null to leave the faces untextured.
enum class RmLoadedKind : uint8_t { frame, mesh, animation_set };
struct RmLoaded {
  RmLoadedKind kind;
  RmFrame* frame;                 // for frames, else null
  RmMesh* mesh;                   // for meshes, else null
  RmAnimationSet* animation_set;  // for animation sets, else null
};
// The callee may keep the object with rm_add_ref; the library drops its own
// reference after the call.
using RmLoadCallback = void (*)(const RmLoaded& object, void* argument);
using RmTextureCallback = RmTexture* (*)(const std::string& name, void* argument);
// False when the file is missing or cannot be read as a .x file.
bool rm_load(const RmContext* rm, const std::string& file, RmLoadCallback load, void* load_argument,
             RmTextureCallback texture, void* texture_argument);
// Reads every mesh of a .x file into one mesh builder, each in the
// coordinates of the file's top level.
bool rm_mesh_load(const RmContext* rm, RmMesh* mesh, const std::string& file, RmTextureCallback texture,
                  void* texture_argument);
