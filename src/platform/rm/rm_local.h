// The scene library's own object layouts, shared by its sources only.
// Depends on rm.h.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster/raster.h"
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
  int texture_colors = 64, texture_shades = 16;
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

struct RmVisual {
  RmMesh* mesh = nullptr;      // one of the two
  RmTexture* decal = nullptr;
};

struct RmFrame : RmObject {
  RmFrame() : RmObject(RmKind::frame) {}
  ~RmFrame() override;
  RmFrame* parent = nullptr;        // not counted: the parent holds the child
  std::vector<RmFrame*> children;   // counted
  std::vector<RmVisual> visuals;    // counted
  std::vector<RmLight*> lights;     // counted
  RmMatrix local;                   // relative to the parent
  uint32_t traversal = kRmFrameRenderEnable | kRmFramePickEnable;
  RmZbufferMode zbuffer = RmZbufferMode::from_parent;
  RmSortMode sort = RmSortMode::from_parent;
  RmMaterialMode material_mode = RmMaterialMode::from_parent;
  RmColor color = 0xFFFFFFFFu;
  // Scene settings, read from the root of what is rendered.
  RmFogMode fog_mode = RmFogMode::linear;
  float fog_start = 1, fog_end = 100, fog_density = 1;
  RmColor fog_color = 0xFF000000u;
  bool fog_enable = false;
  RmColor background = 0xFF000000u;
};

struct RmFaceRecord {
  uint32_t vertex[3] = {0, 0, 0};
  uint32_t normal[3] = {kRmNoIndex, kRmNoIndex, kRmNoIndex};
  RmColor color = 0xFFFFFFFFu;
  RmTexture* texture = nullptr;    // counted
  RmMaterial* material = nullptr;  // counted
};

// What the face corners of a mesh have in common, so that a render
// transforms each distinct position, turns each distinct normal and lights
// each distinct lit corner once, however many corners name them (a mesh
// built face by face has three vertices and three normals of its own per
// face, most of them equal to their neighbours'). Equal means the same bits,
// so a shared result is exactly the one each corner would get. Built by the
// render pass for the mesh's revision (rm_render.cpp); the vectors only grow.
struct RmMeshSharing {
  uint64_t revision = 0;                  // the mesh revision it describes; 0: none yet
  std::vector<RmVector> points;           // the distinct positions, by first appearance
  std::vector<RmVector> normals;          // the distinct normals, by first appearance
  std::vector<uint32_t> corner_point;     // per face corner (3 × face + k): its distinct position
  std::vector<uint32_t> corner_light;     // per face corner: its distinct lit corner, kRmNoIndex without a normal
  std::vector<uint32_t> light_point;      // per distinct lit corner: its distinct position,
  std::vector<uint32_t> light_normal;     // ... its distinct normal
  std::vector<const RmMaterial*> light_material;  // ... and the material of its face
  RmVector box_min, box_max;              // the box around the positions
  bool box_usable = false;                // positions there, all finite
  // Working storage of the build.
  std::vector<uint32_t> vertex_point, normal_distinct, order, first;
};

struct RmMesh : RmObject {
  RmMesh() : RmObject(RmKind::mesh) {}
  ~RmMesh() override;
  std::vector<RmVector> positions;
  std::vector<float> tu, tv;             // per vertex
  std::vector<RmColor> vertex_colors;    // per vertex when has_vertex_colors
  std::vector<uint8_t> vertex_colored;
  bool has_vertex_colors = false;
  std::vector<RmVector> normals;
  std::vector<RmFaceRecord> faces;
  uint32_t quality = kRmRenderGouraud;
  bool perspective = false;
  // Counts the changes of the mesh: every routine that changes its
  // positions or normals, adds faces or gives faces another material moves
  // it on (rm_mesh_changed), which tells the render that `sharing` no
  // longer describes the mesh. Colours and texture coordinates are read
  // per corner at every render and do not count.
  uint64_t revision = 1;
  RmMeshSharing sharing;
};

inline void rm_mesh_changed(RmMesh* mesh) { ++mesh->revision; }

struct RmFace : RmObject {
  RmFace() : RmObject(RmKind::face) {}
  ~RmFace() override;
  RmMesh* mesh = nullptr;  // counted; with it the face stands for mesh face `index`
  int index = -1;
  // The face's own data until it is added to a mesh.
  int count = 0;
  RmVector position[3];
  RmVector normal[3];
  bool has_normal[3] = {false, false, false};
  float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  RmColor color = 0xFFFFFFFFu;
  RmTexture* texture = nullptr;    // counted
  RmMaterial* material = nullptr;  // counted
};

struct RmWrap : RmObject {
  RmWrap() : RmObject(RmKind::wrap) {}
  RmWrapType type = RmWrapType::flat;
  RmVector origin, axis_x, axis_y, axis_z;  // world coordinates
  float ou = 0, ov = 0, su = 1, sv = 1;
};

struct RmLight : RmObject {
  RmLight() : RmObject(RmKind::light) {}
  RmLightType type = RmLightType::ambient;
  float red = 1, green = 1, blue = 1;
  float constant = 1, linear = 0, quadratic = 0;
  float umbra = 0.4f, penumbra = 0.8f, range = 256;
};

struct RmMaterial : RmObject {
  RmMaterial() : RmObject(RmKind::material) {}
  float power = 0;
  float specular[3] = {1, 1, 1};
  float emissive[3] = {0, 0, 0};
};

// The storage a render works in (rm_render.cpp).
struct RmRenderWork;

struct RmDevice : RmObject {
  RmDevice();
  ~RmDevice() override;
  int width = 0, height = 0;
  uint16_t* color = nullptr;
  int pitch = 0;
  std::vector<uint16_t> depth;
  bool dither = false;
  RmTextureQuality texture_quality = RmTextureQuality::nearest;
  uint32_t render_mode = kRmRenderModeBlendedTransparency | kRmRenderModeSortedTransparency;
  uint32_t quality = kRmRenderGouraud;
  int shades = 32;
  int frames = 0;
  // Set by a depth clear to the rectangle it cleared, and emptied by the
  // next render: the depth buffer holds the far value all over it.
  RasterRect depth_far_rect;
  // Every render into the device works in this storage. It grows when a
  // scene needs more than any scene before it and is reused by the renders
  // after, so the pictures of a running scene allocate nothing.
  std::unique_ptr<RmRenderWork> work;
};

struct RmViewport : RmObject {
  RmViewport() : RmObject(RmKind::viewport) {}
  ~RmViewport() override;
  RmDevice* device = nullptr;  // counted
  RmFrame* camera = nullptr;   // counted
  int x = 0, y = 0, width = 0, height = 0;
  float field = 0.5f, front = 1, back = 100;
};

struct RmPositionKey {
  float time;
  RmVector value;
};
struct RmRotateKey {
  float time;
  RmQuaternion value;
};

struct RmAnimation : RmObject {
  RmAnimation() : RmObject(RmKind::animation) {}
  ~RmAnimation() override;
  uint32_t options = kRmAnimationClosed | kRmAnimationLinearPosition | kRmAnimationPosition;
  RmFrame* frame = nullptr;  // counted
  float time = 0;
  std::vector<RmPositionKey> position_keys;  // sorted by time, one per time
  std::vector<RmRotateKey> rotate_keys;
  std::vector<RmPositionKey> scale_keys;
};

struct RmAnimationSet : RmObject {
  RmAnimationSet() : RmObject(RmKind::animation_set) {}
  ~RmAnimationSet() override;
  std::vector<RmAnimation*> animations;  // counted
};

// From the frame's coordinates to the world (the identity for null).
RmMatrix rm_frame_world(const RmFrame* frame);

// Rebuilds the texture's rasteriser form when it is stale. False when the
// picture cannot be drawn (no pixels, unknown depth).
bool rm_texture_prepare(RmTexture* texture);
