// The appearance instructions: the canvas flash, frame-picture redraws, the
// screen values read from resources (background colour, camera field of
// view, sprite sizes), sprite clip rectangles and translucency, scales with
// their bounding boxes, and the colours and intensities of lights, visuals,
// models and the background hood in the run's scene.
// Depends on core (records, resource table), the 2D layer, scene entries and platform/rm.
#include <cstdint>
#include <cstring>

#include "core/arena.h"
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "simulation/element_routines.h"
#include "simulation/element_routines_local.h"
#include "ui/ui.h"

using namespace element_detail;

namespace {

ElementScene g_scene;
// The mesh builder visual_rgba_set made for a slot; the slot's frame holds
// the reference.
RmMesh* g_colour_mesh[kResourceEntries];

constexpr uint32_t kFlagTranslucent = 0x20;  // counters and sprites are drawn half through

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }

// The current slot of a model or a visual, or -1.
int32_t model_slot(const ElementState& e) {
  return shows(e, "d3x.") || shows(e, "d3v.") ? slot_of(e) : -1;
}

RmLight* light_of(int32_t e) {
  const ElementState* s = record_of(e);
  if (!s || !shows(*s, "d3l.") || !scene().slot_lights) return nullptr;
  return scene().slot_lights[slot_of(*s)];
}

const SpriteEntry* sprite_entry_of(const ElementState& e) {
  return shows(e, "d3e.") ? reinterpret_cast<const SpriteEntry*>(entry_of(e)) : nullptr;
}

ElementState* sprite_record(int32_t e) {
  ElementState* s = record_of(e);
  return s && shows(*s, "d3e.") ? s : nullptr;
}

// The box from the unscaled one of scene initialisation, each coordinate
// times its axis scale / 1000.
void rescale_box(ElementState& e) {
  if (!g_scene.unscaled_boxes) return;
  const int32_t* box = g_scene.unscaled_boxes[&e - element_states()];
  const int32_t scale[3] = {e.scale_x, e.scale_y, e.scale_z};
  for (int k = 0; k < 6; ++k) e.dimension[k] = int32_t(int64_t(box[k]) * scale[k % 3] / 1000);
}

float channel(int32_t v) { return float(v) / 255.0f; }

}  // namespace

namespace element_detail {

const ElementScene& scene() { return g_scene; }

RmFrame* slot_frame(int32_t slot) {
  return valid_slot(slot) && g_scene.slot_frames ? g_scene.slot_frames[slot] : nullptr;
}

}  // namespace element_detail

void element_scene_set(const ElementScene* s) {
  g_scene = s ? *s : ElementScene{};
  for (RmMesh*& m : g_colour_mesh) m = nullptr;
}

namespace routines {

// ---- Pictures and screen values ------------------------------------------------

int32_t flash(int32_t c, int32_t, int32_t, int32_t, int32_t) {
  std::memset(canvas_pixels(), c & 0xFF, kCanvasBytes);
  canvas_present();
  return 0;
}

// A frame picture is drawn while its redraw count (word 15) is above 0.
int32_t frame_refresh(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (s && shows(*s, "d3f.")) s->dimension[0] = 4;
  return 0;
}

int32_t frame_refresh_all(int32_t, int32_t, int32_t, int32_t, int32_t) {
  const int32_t last = last_index();
  for (int32_t i = 0; i <= last; ++i) {
    ElementState& s = element_state(i);
    if (active(s) && shows(s, "d3f.")) s.dimension[0] = 4;
  }
  return 0;
}

// The colour index at offset 12 of the background entry.
int32_t background_color(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s || !shows(*s, "d3g.")) return 0;
  int32_t v;
  std::memcpy(&v, entry_of(*s)->data + 8, sizeof v);
  return v;
}

int32_t camera_fov(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  if (!s || !shows(*s, "d30.")) return 0;
  const CameraEntry& c = reinterpret_cast<const CameraEntry&>(*entry_of(*s));
  if (!arena_contains(c.block, sizeof(CameraBlock))) return 0;
  return arena_ptr<CameraBlock>(c.block)->fov;
}

int32_t sprite_dim_x(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  const SpriteEntry* sp = s ? sprite_entry_of(*s) : nullptr;
  return sp ? sp->width : 0;
}

int32_t sprite_dim_y(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  const SpriteEntry* sp = s ? sprite_entry_of(*s) : nullptr;
  return sp ? sp->height : 0;
}

// The clip rectangle: x1 at 60, y1 at 64, x2 at 68, y2 at 72.
int32_t sprite_clip_set(int32_t e, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  ElementState* s = sprite_record(e);
  if (!s) return 0;
  s->dimension[0] = x1;
  s->dimension[1] = y1;
  s->dimension[2] = x2;
  s->dimension[3] = y2;
  return 0;
}

int32_t sprite_clip_x1(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = sprite_record(e);
  return s ? s->dimension[0] : 0;
}
int32_t sprite_clip_y1(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = sprite_record(e);
  return s ? s->dimension[1] : 0;
}
int32_t sprite_clip_x2(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = sprite_record(e);
  return s ? s->dimension[2] : 0;
}
int32_t sprite_clip_y2(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = sprite_record(e);
  return s ? s->dimension[3] : 0;
}

int32_t translucent(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s) return 0;
  s->flags = (s->flags & ~kFlagTranslucent) | (v & 1 ? kFlagTranslucent : 0u);
  return 0;
}

// ---- Scale -----------------------------------------------------------------------

int32_t scale_set(int32_t e, int32_t x, int32_t y, int32_t z, int32_t) {
  ElementState* s = record_of(e);
  if (!s || model_slot(*s) < 0) return 0;
  s->scale_x = x;
  s->scale_y = y;
  s->scale_z = z;
  rescale_box(*s);
  return 0;
}

int32_t flat_scale_set(int32_t e, int32_t x, int32_t y, int32_t, int32_t) {
  ElementState* s = record_of(e);
  if (!s || !shows(*s, "d3b.")) return 0;
  s->scale_x = x;
  s->scale_y = y;
  rescale_box(*s);
  return 0;
}

int32_t scale_x(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? s->scale_x : 0;
}
int32_t scale_y(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? s->scale_y : 0;
}
int32_t scale_z(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  const ElementState* s = record_of(e);
  return s ? s->scale_z : 0;
}

// ---- Lights ------------------------------------------------------------------------

int32_t light_color_set(int32_t e, int32_t r, int32_t g, int32_t b, int32_t) {
  rm_light_set_color_rgb(light_of(e), channel(r), channel(g), channel(b));
  return 0;
}

int32_t light_color_red(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  RmLight* l = light_of(e);
  return l ? int32_t((rm_light_color(l) >> 16) & 0xFF) : 0;
}
int32_t light_color_green(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  RmLight* l = light_of(e);
  return l ? int32_t((rm_light_color(l) >> 8) & 0xFF) : 0;
}
int32_t light_color_blue(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  RmLight* l = light_of(e);
  return l ? int32_t(rm_light_color(l) & 0xFF) : 0;
}

// Intensity v (its low 10 bits) is the linear attenuation 1 - v / 1024.
int32_t light_intensity_set(int32_t e, int32_t v, int32_t, int32_t, int32_t) {
  rm_light_set_linear_attenuation(light_of(e), 1.0f - float(v & 1023) / 1024.0f);
  return 0;
}

int32_t light_intensity(int32_t e, int32_t, int32_t, int32_t, int32_t) {
  RmLight* l = light_of(e);
  return l ? truncate_to_int((1.0 - double(rm_light_linear_attenuation(l))) * 1024.0) : 0;
}

// ---- Colours of models, visuals and the hood -------------------------------------

int32_t visual_color_set(int32_t e, int32_t r, int32_t g, int32_t b, int32_t) {
  const ElementState* s = record_of(e);
  RmFrame* frame = s ? slot_frame(model_slot(*s)) : nullptr;
  if (!frame) return 0;
  if (r == -1) {
    rm_frame_set_material_mode(frame, RmMaterialMode::from_mesh);
  } else {
    rm_frame_set_color_rgb(frame, channel(r), channel(g), channel(b));
    rm_frame_set_material_mode(frame, RmMaterialMode::from_frame);
  }
  return 0;
}

// One colour with alpha for the whole model. The first use for a slot copies
// the slot frame's meshes into one mesh builder, hides and lets go of the old
// frame and carries the copy on a new slot frame under the main scene (the
// per-frame update places it like any slot frame).
int32_t visual_rgba_set(int32_t e, int32_t r, int32_t g, int32_t b, int32_t a) {
  const ElementState* s = record_of(e);
  const int32_t slot = s ? model_slot(*s) : -1;
  RmFrame* old_frame = slot_frame(slot);
  if (!old_frame || !g_scene.main_scene) return 0;
  if (!g_colour_mesh[slot]) {
    RmMesh* mesh = rm_mesh_create();
    rm_mesh_add_frame(mesh, old_frame);
    rm_frame_set_traversal_options(old_frame, 0);
    rm_release(g_scene.slot_frames[slot]);
    RmFrame* frame = rm_frame_create(g_scene.main_scene);
    rm_frame_add_visual(frame, mesh);
    g_scene.slot_frames[slot] = frame;
    g_colour_mesh[slot] = mesh;
    rm_release(mesh);  // the frame holds it now
  }
  const uint32_t colour = (uint32_t(a) << 24) + (uint32_t(r) << 16) + (uint32_t(g) << 8) + uint32_t(b);
  rm_mesh_set_color(g_colour_mesh[slot], colour);
  return 0;
}

int32_t hood_color_set(int32_t r, int32_t g, int32_t b, int32_t, int32_t) {
  for (RmMesh* m : g_scene.hood_meshes) rm_mesh_set_color_rgb(m, channel(r), channel(g), channel(b));
  return 0;
}

}  // namespace routines
