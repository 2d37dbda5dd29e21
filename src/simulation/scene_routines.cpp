// The scene instructions: fog start and end, clip distance, the fog and
// background colour through the display pixel format, the display mode, and
// the animation words of a .x model's entry.
// Depends on core (records, resource table, configuration), the
// scene settings, the 2D layer's pixel conversions and the scene.
#include "simulation/scene_routines.h"

#include "core/config_files.h"
#include "core/element_state.h"
#include "core/resource_table.h"
#include "scene/scene.h"
#include "simulation/simulation_local.h"
#include "ui/ui.h"

namespace {

// Products that brains may push past 32 bits wrap as the machine word does.
int32_t times(int32_t v, int32_t factor) { return int32_t(uint32_t(v) * uint32_t(factor)); }

// The model entry of the element's current resource, or nullptr. A model's
// words are only written into a model's entry: the same offsets of other
// kinds hold their sizes and addresses.
ModelEntry* model_of(int32_t e) {
  const ElementState* s = simulation_detail::record_of(e);
  if (!s) return nullptr;
  const int slot = resource_index_of(s->current_picture);
  if (slot < 0 || !resource_has_tag(resource_entry(slot), "d3x.")) return nullptr;
  return reinterpret_cast<ModelEntry*>(&resource_entry(slot));
}

}  // namespace

namespace routines {

int32_t fog_set(int32_t start, int32_t end, int32_t, int32_t, int32_t) {
  scene_settings.fog_start = (start < end ? start : end) / 1000;
  scene_settings.fog_end = end / 1000;
  scene_fog_apply();
  return 0;
}

int32_t fog_start(int32_t, int32_t, int32_t, int32_t, int32_t) { return times(scene_settings.fog_start, 1000); }
int32_t fog_end(int32_t, int32_t, int32_t, int32_t, int32_t) { return times(scene_settings.fog_end, 1000); }
int32_t clip_distance(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return times(scene_settings.clip_distance, 512000);
}

int32_t fog_color_set(int32_t r, int32_t g, int32_t b, int32_t, int32_t) {
  const uint16_t pixel = rgb_to_pixel(r, g, b);
  scene_settings.background_pixel = pixel;
  scene_settings.background_colour = pixel_to_rgb(pixel);
  scene_background_apply();
  return 0;
}

int32_t display_mode(int32_t, int32_t, int32_t, int32_t, int32_t) { return config_state.display_mode_code; }

int32_t h_animation_speed(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ModelEntry* m = model_of(e);
  return m ? m->speed : 0;
}
int32_t h_animation_speed_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  if (ModelEntry* m = model_of(e)) m->speed = v;
  return 0;
}
int32_t h_animation_tick(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ModelEntry* m = model_of(e);
  return m ? m->time : 0;
}
int32_t h_animation_tick_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  if (ModelEntry* m = model_of(e)) m->time = v;
  return 0;
}
int32_t h_animation_range_set(int32_t e, int32_t start, int32_t end, int32_t, int32_t) {
  if (ModelEntry* m = model_of(e)) {
    m->range_start = start;
    m->range_end = end;
  }
  return 0;
}
int32_t h_animation_range_start(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ModelEntry* m = model_of(e);
  return m ? m->range_start : 0;
}
int32_t h_animation_range_end(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ModelEntry* m = model_of(e);
  return m ? m->range_end : 0;
}

}  // namespace routines
