// The 3D background hood: two dome halves read from the data folder's
// "hood" n "a.x" and "hood" n "b.x", scaled to the radius that follows the
// clip distance, textured with the background image by a cylinder wrap, kept
// in the background scene without depth testing and moved to the camera in
// every render pass. Depends on core (files, text values), the project's
// scene settings, the resource names of stand-alone runs and platform/rm.
#include <string>

#include "core/files.h"
#include "platform/rm/rm.h"
#include "scene/ground.h"
#include "scene/scene.h"
#include "scene/scene_settings.h"

const char kHoodFallbackTexture[] = "bckgrnds/bkgr001_.bmp";

namespace {

std::string path_of(const TextValue& t) { return std::string(text_view(t)); }

std::string under_base(const char* name) { return std::string(text_view(file_state.base_folder)) + name; }

RmTexture* hood_texture(const RmContext* rm, const TextValue& image) {
  RmTexture* t = rm_texture_load(rm, path_of(image));
  if (!t) t = rm_texture_load(rm, under_base(kHoodFallbackTexture));
  rm_texture_set_shades(t, 32);
  return t;
}

}  // namespace

TextValue& hood_image_file() {
  TextValue* name = text_take();
  text_copy(*name, scene_settings.background_image);
  if (!file_exists(*name)) text_assign(*name, under_base("bckgrnds/bkgr000_.bmp"));
  map_resource_name(*name);
  text_release(name);
  return *text_values.result;
}

bool hood_image_is_placeholder() { return file_size(hood_image_file()) == kHoodPlaceholderBytes; }

TextValue& hood_mesh_file(int32_t kind, int32_t half) {
  TextValue* t = text_take();
  text_copy(*t, file_state.data_folder);
  TextValue part = make_text("hood");
  text_append(*t, part);
  text_append(*t, int_to_text(kind));
  part = make_text(half == 0 ? "a.x" : "b.x");
  text_append(*t, part);
  text_copy(*text_values.result, *t);
  text_release(t);
  return *text_values.result;
}

float hood_radius(int32_t closeness, int32_t clip_distance) {
  if (closeness <= 0 || closeness > 100) closeness = 100;
  const float d = float(clip_distance);
  return d - float(101 - closeness) * d * 0.001f;
}

HoodWrap hood_wrap(float radius, int32_t top_line, int32_t bottom_line, int32_t repetitions, int32_t half) {
  if (bottom_line <= top_line) bottom_line = 479;
  if (repetitions == 0) repetitions = 1;
  // The stretch rows are rows of the 480-row settings view, whose horizon is
  // row 240: the image spans from height -W to height Tt of the dome.
  const float w = float(bottom_line - 238) * radius / 240.0f;
  const float tt = float(top_line - 242) * radius / 240.0f;
  const float a = w - tt;
  HoodWrap wrap;
  // With one repetition both halves measure their angle from the same side,
  // so the picture goes once around the whole dome.
  wrap.up_z = half == 0 || repetitions == 1 ? -1.0f : 1.0f;
  wrap.ov = w / a;
  wrap.su = -float(repetitions);
  wrap.sv = -1.0f / a;
  return wrap;
}

namespace {

void release_hood(RmFrame* frames[2], RmMesh* meshes[2]) {
  for (int32_t half = 0; half < 2; ++half) {
    if (RmFrame* parent = rm_frame_parent(frames[half])) rm_frame_delete_child(parent, frames[half]);
    rm_release(meshes[half]);
    rm_release(frames[half]);
  }
}

}  // namespace

bool hood_build(const HoodScene& scene, RmFrame* frames[2], RmMesh* meshes[2]) {
  frames[0] = frames[1] = nullptr;
  meshes[0] = meshes[1] = nullptr;
  if ((scene.quality & kHoodQualityBits) != kHoodQualityBits || !scene.background_scene) return false;
  TextValue* image = text_take();
  text_copy(*image, hood_image_file());
  if (file_size(*image) == kHoodPlaceholderBytes) {
    text_release(image);
    return false;
  }
  SceneSettings& g = scene_settings;
  if (g.closeness_factor <= 0 || g.closeness_factor > 100) g.closeness_factor = 100;
  const float radius = hood_radius(g.closeness_factor, g.clip_distance);
  // Without a positive radius there is no dome to put the picture on.
  if (!(radius > 0)) {
    text_release(image);
    return false;
  }
  RmTexture* texture = hood_texture(scene.rm, *image);
  text_release(image);
  bool ok = true;
  for (int32_t half = 0; half < 2 && ok; ++half) {
    RmFrame* frame = rm_frame_create(scene.background_scene);
    rm_frame_set_position(frame, scene.background_scene, 0, 0, 0);
    rm_frame_set_orientation(frame, scene.background_scene, 0, 0, 1, 0, 1, 0);
    rm_frame_set_zbuffer_mode(frame, RmZbufferMode::disable);
    frames[half] = frame;
    RmMesh* mesh = rm_mesh_create();
    meshes[half] = mesh;
    ok = rm_mesh_load(scene.rm, mesh, path_of(hood_mesh_file(g.hood_kind, half)), nullptr, nullptr);
    if (!ok) break;
    rm_mesh_scale(mesh, radius, radius, radius);
    rm_mesh_set_color_rgb(mesh, 1, 1, 1);
    rm_mesh_set_quality(mesh, kRmRenderUnlitFlat);
    const HoodWrap w = hood_wrap(radius, g.hood_top_line, g.hood_bottom_line, g.background_repetitions, half);
    RmWrap* wrap = rm_wrap_create(RmWrapType::cylinder, nullptr, 0, 0, 0, 0, 1, 0, 0, 0, w.up_z, 0, w.ov, w.su, w.sv);
    rm_wrap_apply_to_mesh(wrap, mesh);
    rm_mesh_set_texture(mesh, texture);
    rm_frame_add_visual(frame, mesh);
    rm_release(wrap);
  }
  // The meshes hold their own references to the texture.
  rm_release(texture);
  if (!ok) release_hood(frames, meshes);
  return ok;
}

void hood_follow(RmFrame* const frames[2], const RmFrame* camera, const RmFrame* main_scene) {
  if (!camera) return;
  const RmVector p = rm_frame_position(camera, main_scene);
  for (int32_t half = 0; half < 2; ++half)
    if (frames[half]) rm_frame_set_position(frames[half], rm_frame_parent(frames[half]), p.x, p.y, p.z);
}
