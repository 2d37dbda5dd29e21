// Mesh building for visuals at scene set-up: one scene-library mesh per part
// of every owner "d3v." slot, coloured or textured by the part's mode (colour
// only, six projected views, one flat projection, a cylindrical wrap), morphed
// towards its target, with normals, quality and material, and added to the
// slot frames of the owner and of every slot sharing its data.
// Depends on platform/rm, core (element states, math tables) and the visual
// readers of this folder.
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/element_state.h"
#include "core/math_tables.h"
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "scene/visual.h"
#include "scene/scene_local.h"
#include "scene/visual_local.h"

namespace {

constexpr uint32_t kQualityNormalDisplay = 0x4;
constexpr uint32_t kQualityHighTextures = 0x80;
constexpr RmColor kTranslucentWhite = 0x80FFFFFFu;

int32_t record_int(const TextValue& record, int32_t field) { return text_to_int(field_get(record, field, '|')); }

// Direction and up of the six flat views (BACK, RIGHT, FRONT, LEFT, TOP, BOTTOM).
constexpr float kViewAxes[6][6] = {
    {0, 0, -1, 0, -1, 0}, {1, 0, 0, 0, -1, 0}, {0, 0, 1, 0, -1, 0},
    {-1, 0, 0, 0, -1, 0}, {0, 1, 0, 0, 0, -1}, {0, -1, 0, 0, 0, -1},
};
// Axis and up of the cylinder for each wrap direction.
constexpr float kCylinderAxes[6][6] = {
    {0, 1, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1},
    {0, 1, 0, 1, 0, 0}, {0, 0, 1, 0, -1, 0}, {0, 0, 1, 0, 1, 0},
};

// A wrap direction outside 1..6 (only a hand-edited file has one) is BACK.
int32_t wrap_direction(const TextValue& record) {
  const int32_t s = record_int(record, kVisualWrapDirection);
  return s >= 1 && s <= 6 ? s : kViewBack;
}

struct PartLook {
  bool translucent = false;
  int32_t mode = kModeColorOnly;
  int32_t quality = kQualityGouraud;
  float red = 1, green = 1, blue = 1;
  float power = 0;
};

PartLook part_look(const VisualPart& part, uint32_t display_quality) {
  PartLook look;
  look.translucent = record_int(part.record, kVisualTranslucency) == 1;
  look.mode = record_int(part.record, kVisualTextureMode);
  look.quality = record_int(part.record, kVisualQuality);
  look.red = float(record_int(part.record, kVisualRed)) / 256.0f;
  look.green = float(record_int(part.record, kVisualGreen)) / 256.0f;
  look.blue = float(record_int(part.record, kVisualBlue)) / 256.0f;
  look.power = record_int(part.record, kVisualMaterial) == 1 ? 5.0f : 0.0f;
  if (!(display_quality & kQualityNormalDisplay)) {
    // Test mode display: random-coloured wireframes.
    look.mode = kModeColorOnly;
    look.quality = kQualityWireframe;
    look.red = float(0.5 + random_fraction());
    look.green = float(0.5 + random_fraction());
    look.blue = float(0.5 + random_fraction());
  }
  return look;
}

// 255 x channel, truncated, inside a byte.
uint32_t channel_byte(float c) {
  const float v = std::trunc(255.0f * c);
  return v <= 0 ? 0u : v >= 255 ? 255u : uint32_t(v);
}

RmFace* triangle_face(const FloatTriangle& t) {
  RmFace* face = rm_face_create();
  for (int k = 0; k < 3; ++k) rm_face_add_vertex(face, t.vertex[k][0], t.vertex[k][1], t.vertex[k][2]);
  return face;
}

void colour_faces(RmMesh* mesh, const VisualPart& part, const PartLook& look) {
  for (int32_t i = 0; i < part.source_count; ++i) {
    RmFace* face = triangle_face(part.source[i]);
    if (look.translucent) {
      rm_face_set_color(face, 0x80000000u | channel_byte(look.red) << 16 | channel_byte(look.green) << 8 |
                                  channel_byte(look.blue));
    } else {
      rm_face_set_color_rgb(face, look.red, look.green, look.blue);
    }
    rm_mesh_add_face(mesh, face);
    rm_release(face);
  }
}

void white_face(RmFace* face, bool translucent) {
  if (translucent) {
    rm_face_set_color(face, kTranslucentWhite);
  } else {
    rm_face_set_color_rgb(face, 1, 1, 1);
  }
}

RmTexture* part_texture(const VisualMeshScene& scene, const VisualPart& part) {
  RmTexture* texture = scene.texture_lookup ? scene.texture_lookup(part.texture) : nullptr;
  if (!texture) return nullptr;
  if (scene.quality & kQualityHighTextures) rm_texture_set_cache_options(texture, 0, 32);
  rm_texture_set_decal_transparency(texture, record_int(part.record, kVisualTransparency) != 0);
  rm_texture_set_shades(texture, 32);
  return texture;
}

// "SIX VIEWS" and "FLAT PROJECTION": one flat wrap per view, applied to the
// faces of that view.
void projected_faces(RmMesh* mesh, RmFrame* slot_frame, const VisualMeshScene& scene, const VisualPart& part,
                     const PartLook& look) {
  const double scale = double(record_int(part.record, kVisualTextureScale)) * 1000.0 / 268435456.0;
  RmTexture* texture = part_texture(scene, part);
  const int32_t flat_view = wrap_direction(part.record);
  std::vector<int32_t> views(size_t(part.source_count));
  for (int32_t i = 0; i < part.source_count; ++i)
    views[size_t(i)] = look.mode == kModeSixViews ? triangle_view_class(part.source[i]) : flat_view;
  for (int32_t k = 1; k <= 6; ++k) {
    const float* a = kViewAxes[k - 1];
    const float ou = -float((record_int(part.record, 11 + 2 * k) + 127.5) / 256.0);
    const float ov = -float((record_int(part.record, 12 + 2 * k) + 127.5) / 256.0);
    RmWrap* wrap = rm_wrap_create(RmWrapType::flat, slot_frame, 0, 0, 0, a[0], a[1], a[2], a[3], a[4], a[5], ou, ov,
                                  float(scale), float(scale));
    for (int32_t i = 0; i < part.source_count; ++i) {
      if (views[size_t(i)] != k) continue;
      RmFace* face = triangle_face(part.source[i]);
      white_face(face, look.translucent);
      rm_wrap_apply_to_face(wrap, face);
      rm_mesh_add_face(mesh, face);
      rm_release(face);
    }
    rm_release(wrap);
  }
  if (texture) rm_mesh_set_texture(mesh, texture);
}

// "CYLINDRICAL WRAP" (and the sphere and chrome wraps of modes 4 and 5): every
// face first, then one wrap over the whole mesh.
void wrapped_faces(RmMesh* mesh, RmFrame* slot_frame, const VisualMeshScene& scene, const VisualPart& part,
                   const PartLook& look) {
  RmTexture* texture = part_texture(scene, part);
  for (int32_t i = 0; i < part.source_count; ++i) {
    RmFace* face = triangle_face(part.source[i]);
    white_face(face, look.translucent);
    rm_mesh_add_face(mesh, face);
    rm_release(face);
  }
  const int32_t s = wrap_direction(part.record);
  const float* a = kCylinderAxes[s - 1];
  const float ov = -float((record_int(part.record, 12 + 2 * s) + 127.5) / 256.0);
  const float sv = -float(double(record_int(part.record, kVisualTextureScale)) * 3.725e-6);
  const RmWrapType type =
      look.mode == 4 ? RmWrapType::sphere : look.mode == 5 ? RmWrapType::chrome : RmWrapType::cylinder;
  RmWrap* wrap = rm_wrap_create(type, slot_frame, 0, 0, 0, a[0], a[1], a[2], a[3], a[4], a[5], 0, ov, 1.0f, sv);
  rm_wrap_apply_to_mesh(wrap, mesh);
  rm_release(wrap);
  if (texture) rm_mesh_set_texture(mesh, texture);
}

// Nine coordinates of a face, with -0 read as 0 so that equal values match.
struct FaceKey {
  float c[9];
  bool operator==(const FaceKey& o) const { return std::memcmp(c, o.c, sizeof c) == 0; }
};
struct FaceKeyHash {
  size_t operator()(const FaceKey& k) const {
    uint32_t h = 2166136261u;
    for (float f : k.c) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      h = (h ^ u) * 16777619u;
    }
    return h;
  }
};
FaceKey face_key(const float (&v)[3][3]) {
  FaceKey key;
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) key.c[3 * k + c] = v[k][c] == 0.0f ? 0.0f : v[k][c];
  return key;
}

// Moves every face that matches a source triangle towards the target
// triangle of the same index (the last one when the target is shorter). The
// faces are matched against the positions before any move; the first face
// in mesh order wins.
void morph(RmMesh* mesh, const VisualPart& part, int32_t percent) {
  if (part.target_count <= 0) return;
  const float t = float(percent) / 100.0f;
  const int faces = rm_mesh_face_count(mesh);
  std::vector<RmVector> before(size_t(rm_mesh_vertex_count(mesh)));
  for (size_t v = 0; v < before.size(); ++v) before[v] = rm_mesh_vertex(mesh, int(v));
  std::unordered_map<FaceKey, int, FaceKeyHash> first_face;
  first_face.reserve(size_t(faces));
  for (int f = 0; f < faces; ++f) {
    if (size_t(3 * f + 2) >= before.size()) break;
    float v[3][3];
    for (int k = 0; k < 3; ++k) {
      const RmVector& p = before[size_t(3 * f + k)];
      v[k][0] = p.x;
      v[k][1] = p.y;
      v[k][2] = p.z;
    }
    first_face.emplace(face_key(v), f);
  }
  for (int32_t i = 0; i < part.source_count; ++i) {
    const auto found = first_face.find(face_key(part.source[i].vertex));
    if (found == first_face.end()) continue;
    const FloatTriangle& target = part.target[i < part.target_count ? i : part.target_count - 1];
    const int f = found->second;
    for (int k = 0; k < 3; ++k) {
      const RmVector& p = before[size_t(3 * f + k)];
      rm_mesh_set_vertex(mesh, 3 * f + k, p.x + (target.vertex[k][0] - p.x) * t, p.y + (target.vertex[k][1] - p.y) * t,
                         p.z + (target.vertex[k][2] - p.z) * t);
    }
  }
}

uint32_t render_quality(int32_t quality) {
  if (quality == kQualityWireframe) return kRmRenderWireframe;
  if (quality == kQualityUnlitFlat) return kRmRenderUnlitFlat;
  return kRmRenderGouraud;
}

bool shares_owner(int32_t slot, int32_t owner) {
  return slot != owner && resource_slot_owner(slot) == owner && visual_frame_entry(slot) != nullptr;
}

bool valid_element(int32_t e) { return e >= 0 && e < kElements; }

}  // namespace

int32_t visual_build_slot_meshes(const VisualMeshScene& scene, int32_t slot, int32_t slot_count) {
  const VisualFrameEntry* entry = visual_frame_entry(slot);
  if (!entry || !scene.slot_frames) return 0;
  if (slot_count > kResourceEntries) slot_count = kResourceEntries;
  const int32_t element = entry->element;
  const bool first_frame = entry->frame == 1;
  bool box_widened = false;
  int32_t built = 0;
  for (int32_t part_number = 1; part_number <= kVisualMaxLines; ++part_number) {
    VisualPart part;
    if (visual_read_part(element, entry->frame, part_number, part) != 0) break;
    const PartLook look = part_look(part, scene.quality);

    if (part_number == 1) {
      RmFrame* parent = look.translucent ? scene.flat_scene : scene.main_scene;
      for (int32_t s = slot; s < slot_count; ++s) {
        if (s != slot && !shares_owner(s, slot)) continue;
        if (!scene.slot_frames[s]) scene.slot_frames[s] = rm_frame_create(parent);
      }
      if (first_frame && valid_element(element)) {
        int32_t* box = element_state(element).dimension;
        box[0] = box[1] = box[2] = INT32_MIN;
        box[3] = box[4] = box[5] = INT32_MAX;
      }
    }
    RmFrame* slot_frame = scene.slot_frames[slot];

    RmMesh* mesh = rm_mesh_create();
    rm_mesh_reserve_space(mesh, 3 * part.source_count, 3 * part.source_count, part.source_count);
    if (look.mode == kModeColorOnly) {
      colour_faces(mesh, part, look);
    } else if (look.mode == kModeSixViews || look.mode == kModeFlatProjection) {
      projected_faces(mesh, slot_frame, scene, part, look);
    } else {
      wrapped_faces(mesh, slot_frame, scene, part, look);
    }
    const int32_t percent = record_int(part.record, kVisualMorphing);
    if (percent > 0) morph(mesh, part, percent);
    rm_mesh_generate_normals(mesh, look.quality == kQualityFlat ? 0.0f : 1.5708f,
                             kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
    rm_mesh_set_quality(mesh, render_quality(look.quality));
    rm_mesh_set_perspective(mesh, true);
    if (look.power > 0) {
      RmMaterial* material = rm_material_create(look.power);
      rm_mesh_set_material(mesh, material);
      rm_release(material);
    }
    if (first_frame && valid_element(element)) {
      RmBox b;
      if (rm_mesh_box(mesh, &b)) {
        element_box_widen(element, b);
        box_widened = true;
      }
    }
    for (int32_t s = slot; s < slot_count; ++s) {
      if (s != slot && !shares_owner(s, slot)) continue;
      rm_frame_add_visual(scene.slot_frames[s], mesh);
      if (s != slot && first_frame && valid_element(element)) {
        const int32_t other = visual_frame_entry(s)->element;
        if (valid_element(other) && other != element)
          std::memcpy(element_state(other).dimension, element_state(element).dimension,
                      sizeof element_state(element).dimension);
      }
    }
    rm_release(mesh);
    visual_part_release(part);
    ++built;
  }
  // Parts without a vertex leave the reset box inverted (maxima below minima),
  // which would overflow every size taken from it: such a frame has an empty
  // box at the origin.
  if (first_frame && built > 0 && !box_widened && valid_element(element)) {
    std::memset(element_state(element).dimension, 0, sizeof element_state(element).dimension);
    for (int32_t s = slot + 1; s < slot_count; ++s) {
      if (!shares_owner(s, slot)) continue;
      const int32_t other = visual_frame_entry(s)->element;
      if (valid_element(other)) std::memset(element_state(other).dimension, 0, sizeof element_state(other).dimension);
    }
  }
  return built;
}

void visual_build_meshes(const VisualMeshScene& scene, int32_t slot_count) {
  if (slot_count > kResourceEntries) slot_count = kResourceEntries;
  for (int32_t slot = 0; slot < slot_count; ++slot) {
    if (!visual_frame_entry(slot) || resource_slot_owner(slot) != slot) continue;
    visual_build_slot_meshes(scene, slot, slot_count);
  }
}
