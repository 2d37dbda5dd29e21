// Scene set-up: the device settings, the three root scenes with fog and
// background, the transform animation, the editor markers, the visuals, flat
// shapes, lights and cameras of the resource table, the sounds and splines;
// and the texture cache. Depends on platform/rm, the display, core, the scene
// settings, the visuals' mesh building and sounds; the element routines
// receive the scene through scene_hooks.
#include <cstring>

#include "core/arena.h"
#include "core/config_files.h"
#include "core/element_record.h"
#include "core/files.h"
#include "platform/display/display.h"
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "scene/scene_graph_local.h"

using namespace scene_detail;

// Scene set-up works on these three shared objects. scene_setup drives it: the device comes first,
// then the three root scenes, then whatever hangs under them, and last the handover to the element
// routines through the hooks. A filled entry in slot_frames marks a resource slot as taken, so the
// later passes for flat shapes, lights and cameras skip it. The settings are read while building,
// and the fog and background functions can apply them again to a scene that already stands.
SceneGraph scene_graph;
SceneSettings scene_settings;
SceneHooks scene_hooks{};

namespace scene_detail {

// Gives -1 for an empty table, so a loop running up to and including the result does nothing. A
// count beyond the table is cut to its final index.
int32_t last_element() {
  if (elements.last < 0) return -1;
  return elements.last < kElements ? elements.last : kElements - 1;
}

int32_t display_scale_percent() {
  switch (config_state.display_mode_code) {
    case 4:
    case 8:
      return 125;
    case 16:
    case 32:
      return 160;
    default:
      return 100;
  }
}

// The correction is written back to the settings, so a stored 0 or 150 becomes 100 for later
// readers too. The result stays within 1..100, which keeps a camera's front plane between 0.01 and
// 1.0 and never at zero.
int32_t closeness_checked() {
  if (scene_settings.closeness_factor <= 0 || scene_settings.closeness_factor > 100)
    scene_settings.closeness_factor = 100;
  return scene_settings.closeness_factor;
}

}  // namespace scene_detail

namespace {

constexpr int32_t kFlatShapeSideLimit = 4096;
constexpr const char* kFallbackTexture = "images/default_.bmp";

SceneGraph& g = scene_graph;

// The library object and a device the size of the display; the host's
// settings: Gouraud quality and 32 shades.
void device_open() {
  const int width = display_ready() ? display_width() : 640;
  const int height = display_ready() ? display_height() : 480;
  if (!g.rm) g.rm = rm_create();
  // A device of the right size survives from run to run. One of another size is released here,
  // which also clears the pointer, so the next test creates its replacement.
  if (g.device && (rm_device_width(g.device) != width || rm_device_height(g.device) != height))
    rm_release(g.device);
  if (!g.device) {
    g.device = rm_device_create(width, height);
    rm_device_set_quality(g.device, kRmRenderGouraud);
    rm_device_set_shades(g.device, 32);
  }
}

void texture_cache_empty() {
  for (int32_t i = 0; i < g.texture_cache_count; ++i) {
    rm_release(g.texture_cache[i].texture);
    g.texture_cache[i].name.len = 0;
  }
  g.texture_cache_count = 0;
}

// Applied at each set-up and not just when the device is created, because the device may be kept
// while the quality word has changed.
void device_settings(uint32_t quality) {
  rm_device_set_dither(g.device, (quality & kQualityDithering) != 0);
  rm_device_set_texture_quality(g.device,
                                quality & kQualityTextureFiltering ? RmTextureQuality::linear : RmTextureQuality::nearest);
  uint32_t mode = kRmRenderModeBlendedTransparency | kRmRenderModeSortedTransparency;
  if (quality & kQualitySpecular) mode |= kRmRenderModeViewDependentSpecular;
  rm_device_set_render_mode(g.device, mode);
}

// Frames made without a parent are the roots, so this must run before anything is placed in a
// scene. Fog and background are applied only once all three exist, since those functions use the
// frames without testing them.
void root_scenes(uint32_t quality) {
  g.background_scene = rm_frame_create(nullptr);
  g.main_scene = rm_frame_create(nullptr);
  g.flat_scene = rm_frame_create(nullptr);
  rm_frame_set_sort_mode(g.background_scene, RmSortMode::front_to_back);
  rm_frame_set_sort_mode(g.main_scene, RmSortMode::front_to_back);
  // Flat shapes are drawn farthest first, so that nearer ones cover or blend over those behind
  // them.
  rm_frame_set_sort_mode(g.flat_scene, RmSortMode::back_to_front);
  rm_frame_set_scene_fog_mode(g.main_scene, RmFogMode::linear);
  rm_frame_set_scene_fog_mode(g.flat_scene, RmFogMode::linear);
  scene_fog_apply();
  scene_background_apply();
  const bool fog = (quality & kQualityFog) != 0;
  rm_frame_set_scene_fog_enable(g.background_scene, false);
  rm_frame_set_scene_fog_enable(g.main_scene, fog);
  rm_frame_set_scene_fog_enable(g.flat_scene, fog);
}

// A flat shape's texture is square with the picture's width as its side. The
// loader pads a picture shorter than it is wide with transparent rows, so the
// square never reads beyond the slot's pixels; a taller picture shows its top
// square. An entry whose buffer does not hold the square shows the picture at
// its own height, and one whose pixels are not in the resource heap gets no
// texture.
void build_flat_shape(int32_t slot) {
  const FlatShapeEntry& e = reinterpret_cast<const FlatShapeEntry&>(resource_entry(slot));
  const int32_t w = e.width;
  // The side limit also keeps the byte count below within 32 bits: 4096 x 4096 x 4 is 67,108,864,
  // whereas a side of 32768 would wrap round to 0 and pass the area check.
  if (w < 1 || w > kFlatShapeSideLimit || e.height < 1) return;
  int32_t rows = w;
  if (!area_contains(Area::resource_heap, e.pixels, uint32_t(w) * uint32_t(w) * 4)) {
    // A 64 x 48 picture needs 16384 bytes as a square. If those are not there, 64 x 48 x 4 = 12288
    // bytes are tried and 48 rows used. A picture at least as tall as wide has no smaller size to
    // fall back on.
    if (e.height >= w || !area_contains(Area::resource_heap, e.pixels, uint32_t(w) * uint32_t(e.height) * 4)) return;
    rows = e.height;
  }
  RmImage image;
  image.width = w;
  image.height = rows;
  image.depth = 32;
  image.rgb = true;
  image.bytes_per_line = 4 * w;
  image.pixels = arena_ptr<uint8_t>(e.pixels);
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  image.alpha_mask = 0xFF000000u;
  RmTexture* texture = rm_texture_create(image);
  if (!texture) return;
  if (config_state.quality_word & kQualityHighTextures) rm_texture_set_cache_options(texture, 0, 32);
  rm_texture_set_decal_scale(texture, true);
  rm_texture_set_decal_size(texture, 3.2f, 3.2f);
  rm_texture_set_decal_origin(texture, w / 2, w / 2);
  rm_texture_set_decal_transparency(texture, true);
  rm_texture_set_decal_transparent_color(texture, 0);
  // The slot's entries are filled only from here on, so each earlier return leaves the slot
  // without texture and frame.
  g.slot_textures[slot] = texture;
  g.slot_frames[slot] = rm_frame_create(g.flat_scene);
  rm_frame_add_visual(g.slot_frames[slot], texture);
}

// Light types 0..4 are ambient, point, spot, directional and parallel point;
// any other value gives a point light.
RmLightType light_type(int32_t type) {
  return type >= 0 && type <= 4 ? RmLightType(type) : RmLightType::point;
}

void build_light(const ElementState& s, int32_t slot) {
  const LightEntry& e = reinterpret_cast<const LightEntry&>(resource_entry(slot));
  // An element that is off still gets its light, but a black one, so the light object is there for
  // the element routines. For an element that is on, 0xFF8000 gives red 1.0, green about 0.5 and
  // blue 0.
  const uint32_t colour = s.flags & kFlagOn ? e.colour : 0;
  RmLight* light = rm_light_create_rgb(light_type(e.type), float((colour >> 16) & 0xFF) / 255.0f,
                                       float((colour >> 8) & 0xFF) / 255.0f, float(colour & 0xFF) / 255.0f);
  rm_light_set_constant_attenuation(light, 0);
  // Only the low ten bits of the intensity count, and a higher value fades less with distance: 0
  // gives 1.0, 512 gives 0.5 and 1023 about 0.001. The factor never reaches zero, and 1024 starts
  // again at 1.0.
  rm_light_set_linear_attenuation(light, 1.0f - float(uint32_t(e.intensity) & 0x3FF) / 1024.0f);
  rm_light_set_quadratic_attenuation(light, 0);
  rm_light_set_penumbra(light, 1.5f);
  rm_light_set_umbra(light, 0);
  rm_light_set_range(light, 30);
  g.slot_lights[slot] = light;
  g.slot_frames[slot] = rm_frame_create(g.main_scene);
  rm_frame_add_light(g.slot_frames[slot], light);
  // The same light object also hangs in a second frame under the flat scene, so it lights both
  // scenes. A colour change reaches both at once, but each frame has its own position.
  g.light_twins[slot] = rm_frame_create(g.flat_scene);
  rm_frame_add_light(g.light_twins[slot], light);
}

void build_camera(int32_t slot) {
  const CameraEntry& e = reinterpret_cast<const CameraEntry&>(resource_entry(slot));
  // A block outside the arena leaves the slot with neither frame nor viewport.
  if (!arena_contains(e.block, sizeof(CameraBlock))) return;
  CameraBlock block;
  std::memcpy(&block, arena_ptr<uint8_t>(e.block), sizeof block);
  const int32_t percent = display_scale_percent();
  const int32_t x = percent_of(block.left, percent), y = percent_of(block.top, percent);
  const int32_t w = percent_of(block.width, percent), h = percent_of(block.height, percent);
  g.slot_frames[slot] = rm_frame_create(g.main_scene);
  RmViewport* viewport = rm_viewport_create(g.device, g.slot_frames[slot], x, y, w, h);
  const float front = float(closeness_checked()) / 100.0f;
  // A focal value that is not negative gives no field; the viewport keeps its own.
  if (block.focal < 0) rm_viewport_set_field(viewport, float(240.0 * front / -double(block.focal)));
  rm_viewport_set_front(viewport, front);
  rm_viewport_set_back(viewport, float(scene_settings.clip_distance));
  g.slot_viewports[slot] = viewport;
}

void hand_to_element_routines(const SceneSetupOptions& options) {
  ElementScene s;
  s.main_scene = g.main_scene;
  s.slot_frames = g.slot_frames;
  s.slot_lights = g.slot_lights;
  s.slot_viewports = g.slot_viewports;
  s.hood_meshes[0] = g.hood_meshes[0];
  s.hood_meshes[1] = g.hood_meshes[1];
  s.unscaled_boxes = options.unscaled_boxes;
  // The structure lives only for the duration of this call, so the receiver must not keep its
  // address.
  if (scene_hooks.element_scene_set) scene_hooks.element_scene_set(&s);
}

}  // namespace

void scene_fog_apply() {
  // The stored values are 512 to the metre: the default start of 10240 becomes 20 and the end of
  // 15360 becomes 30. The background scene is left out, as its fog stays off.
  const float start = float(scene_settings.fog_start) / 512.0f, end = float(scene_settings.fog_end) / 512.0f;
  rm_frame_set_scene_fog_params(g.main_scene, start, end, 0);
  rm_frame_set_scene_fog_params(g.flat_scene, start, end, 0);
}

void scene_background_apply() {
  // Fog and background share one colour, so objects fade into the backdrop at the fog's end.
  const RmColor colour = scene_settings.background_colour;
  for (RmFrame* scene : {g.background_scene, g.main_scene, g.flat_scene}) {
    rm_frame_set_scene_fog_color(scene, colour);
    rm_frame_set_scene_background(scene, colour);
  }
}

// Every one of the hood quality bits must be set and both frames must exist; a partly set group
// counts as not shown.
bool scene_hood_shown() {
  return (config_state.quality_word & kHoodQualityBits) == kHoodQualityBits && g.hood_frames[0] && g.hood_frames[1];
}

// The cache keeps the reference and adds none for the caller, so a texture to be held beyond the
// cache's emptying needs a reference of its own.
RmTexture* scene_texture_lookup(const TextValue& name) {
  for (int32_t i = 0; i < g.texture_cache_count; ++i)
    if (text_equal(g.texture_cache[i].name, name)) return g.texture_cache[i].texture;
  // A full cache refuses new names without trying to load them, while names already in it are
  // still found above.
  if (g.texture_cache_count >= kTextureCacheEntries) return nullptr;
  // The entry is taken before loading, so the outcome is remembered under the requested name, be
  // it the fallback picture or null. A name that failed is not tried again until the cache is
  // emptied.
  TextureCacheEntry& entry = g.texture_cache[g.texture_cache_count++];
  text_copy(entry.name, name);
  entry.texture = rm_texture_load(g.rm, text_string(map_resource_name(name)));
  if (!entry.texture) entry.texture = rm_texture_load(g.rm, text_string(file_state.base_folder) + kFallbackTexture);
  return entry.texture;
}

// Makes the slot's frame on first request and returns the same one afterwards. Making it also
// claims the slot against the later passes of scene_setup.
RmFrame* scene_model_frame(int32_t slot) {
  if (!g.main_scene || slot < 0 || slot >= kResourceEntries) return nullptr;
  if (!g.slot_frames[slot]) g.slot_frames[slot] = rm_frame_create(g.main_scene);
  return g.slot_frames[slot];
}

// The list takes a reference of its own, which the teardown releases; the caller's stays with the
// caller. The result is the index in the list, or -1 for a null set or a full list.
int32_t scene_animation_set_add(RmAnimationSet* set) {
  if (!set || g.animation_set_count >= kResourceEntries) return -1;
  g.animation_sets[g.animation_set_count] = rm_add_ref(set);
  return g.animation_set_count++;
}

void scene_setup(const SceneSetupOptions& options) {
  // The old scene goes before device_open, which may replace the device that the old viewports
  // were made with.
  if (g.built) scene_teardown();
  device_open();
  const uint32_t quality = config_state.quality_word;
  const int32_t slots = slot_count();

  texture_cache_empty();
  device_settings(quality);
  root_scenes(quality);
  g.transform_animation = rm_animation_create();

  HoodScene hood;
  hood.rm = g.rm;
  hood.background_scene = g.background_scene;
  hood.quality = quality;
  hood_build(hood, g.hood_frames, g.hood_meshes);
  if (options.editor_scene) editor_markers_load(g.rm, g.main_scene, g.marker_frames);

  VisualMeshScene visuals;
  visuals.main_scene = g.main_scene;
  visuals.flat_scene = g.flat_scene;
  visuals.slot_frames = g.slot_frames;
  visuals.quality = quality;
  visuals.texture_lookup = scene_texture_lookup;
  visual_build_meshes(visuals, slots);

  ModelScene models;
  models.rm = g.rm;
  models.slot_frame = scene_model_frame;
  models.animation_set_add = scene_animation_set_add;
  model_load_all(models, slots);

  for (int32_t slot = 0; slot < slots; ++slot)
    if (slot_has_tag(slot, "d3b.") && !g.slot_frames[slot]) build_flat_shape(slot);
  // Lights are found through the elements, because the on flag belongs to the element. When two
  // elements share a slot, the first one builds the light and decides whether it starts black.
  for (int32_t i = 0; i <= last_element(); ++i) {
    const ElementState& s = element_state(i);
    const int32_t slot = current_slot(s);
    if (slot_has_tag(slot, "d3l.") && !g.slot_lights[slot] && !g.slot_frames[slot]) build_light(s, slot);
  }
  for (int32_t slot = 0; slot < slots; ++slot)
    if (slot_has_tag(slot, "d30.") && !g.slot_frames[slot]) build_camera(slot);

  // The sound system must run before the elements load, since without it loading only sets each
  // sound number to -1.
  sound_system_start(quality);
  sound_load_elements();
  if (scene_hooks.splines_create) scene_hooks.splines_create(g.main_scene);

  g.built = true;
  // Comes last, so that the frames, lights and viewports handed over are already in place.
  hand_to_element_routines(options);
}
