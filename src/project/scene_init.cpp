// Scene initialisation: the resource phase (each element's loader fills
// consecutive resource slots, frame counts written back into field 38) and
// the object phase (runtime records filled from the element records, the
// scene set up, collisions, races, the box table and the scaled boxes).
// Depends on core, the element records, the scene's loaders, the brain
// compiler's constants and runtime state, and the simulation's races.
#include <cstring>

#include "brain/brain.h"
#include "core/arena.h"
#include "core/config_files.h"
#include "core/dispatcher.h"
#include "core/element_record.h"
#include "core/element_state.h"
#include "core/files.h"
#include "core/host_input.h"
#include "core/resource_table.h"
#include "core/text_value.h"
#include "project/project_file.h"
#include "project/project_local.h"
#include "project/run_loop.h"
#include "scene/ground.h"
#include "scene/scene.h"
#include "simulation/collisions.h"
#include "simulation/races.h"

RunState run_state{};

using project_detail::field_integer;

namespace {

// The element indices a phase works on: 0 .. the last, kept inside the records.
int32_t last_index() { return elements.last < kElements ? elements.last : kElements - 1; }

// Scratch texts taken for a routine and released in reverse order on return.
class Scratch {
 public:
  explicit Scratch(int n) : n_(n) {
    for (int i = 0; i < n_; ++i) t_[i] = text_take();
  }
  ~Scratch() {
    for (int i = n_ - 1; i >= 0; --i) text_release(t_[i]);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  TextValue& operator[](int i) { return *t_[i]; }

 private:
  TextValue* t_[6] = {};
  int n_;
};

// ---- Resource phase ------------------------------------------------------------

// Loads element i's resources from first_slot on. Returns the number of
// entries made and sets frame_count to what field 38 records (-1: the field
// is left as it is, for cameras).
int32_t load_element(int32_t i, int32_t first_slot, int32_t& frame_count) {
  Scratch t(2);
  TextValue& aspect = t[0];
  TextValue& file = t[1];
  text_copy(aspect, field_get(text_values.element_table[i], kFieldAspect, '|'));
  const int32_t type = record_type(i);
  // Packed resources are read through the extraction file, except visuals
  // and mesh sequences, whose loaders map each file they open, and the frame
  // series, which map every frame after claiming its stored name.
  const bool maps_itself =
      type == kTypeVisual || type == kTypeMeshSequence || type == kTypeFlatShape || type == kTypeSprite;
  if (scene_load.resources_packed && !maps_itself) text_copy(file, map_resource_name(aspect));
  else text_copy(file, aspect);

  frame_count = 1;
  switch (type) {
    case kTypeCamera:
      load_camera(file, first_slot);
      frame_count = -1;
      return 1;
    case kTypeFlatShape: {
      const int32_t mode = (field_integer(text_values.element_table[i], kFieldFlags, '|') >> 2) & 1;
      const int32_t n = load_flat_shape_frames(aspect, first_slot, mode, run_state.editor_scene);
      frame_count = run_state.editor_scene ? 0 : n;
      return n;
    }
    case kTypeSprite: {
      const int32_t n = load_sprite_frames(aspect, first_slot, run_state.editor_scene);
      frame_count = run_state.editor_scene ? 0 : n;
      return n;
    }
    case kTypeFrame:
      load_frame(file, first_slot);
      return 1;
    case kTypeBackground:
      load_background(file, first_slot);
      return 1;
    case kTypeCounter:
      load_counter(file, first_slot);
      return 1;
    case kTypeTrack:
      load_track(file, first_slot);
      return 1;
    case kTypeLight:
      // The loader reads its sub-fields through the shared result value, so
      // the area is handed over in a text of its own.
      text_copy(file, field_get(text_values.element_table[i], kFieldArea, '|'));
      load_light(file, first_slot);
      return 1;
    case kTypeVisual: {
      int32_t frames = 0;
      const int32_t n = load_visual_resources(aspect, first_slot, i, run_state.editor_scene, &frames);
      frame_count = frames;
      return n;
    }
    case kTypeBoundary:
      load_ground_map(file, first_slot);
      return 1;
    case kTypeMeshSequence: {
      const int32_t n = load_model_resources(aspect, first_slot, i, run_state.editor_scene);
      frame_count = n;
      return n;
    }
    default:
      // 3D shapes and shadows get their scene objects from the scene set-up;
      // other codes have no resource.
      frame_count = 0;
      return 0;
  }
}

// Sub-field 2 of field 38 of element i := count.
void frame_count_store(int32_t i, int32_t count) {
  Scratch t(1);
  text_copy(t[0], field_get(text_values.element_table[i], kFieldAnimation, '|'));
  text_copy(t[0], field_set(t[0], 2, int_to_text(count), '/'));
  record_field_put(i, kFieldAnimation, t[0]);
}

// ---- Object phase ----------------------------------------------------------------

// Field 35's parameters converted by kind into the words they name.
void store_parameters(int32_t i, ElementState& s) {
  const int32_t count = parameter_count(i);
  Scratch t(1);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t offset = parameter_offset(i, k);
    if (offset < 0) continue;
    int32_t word = 0;
    if (!parameter_word(i, k, word)) {
      if (parameter_kind(i, k) != 7) continue;  // an unknown kind stores nothing
      text_copy(t[0], parameter_value(i, k));
      bool ok = false;
      word = brain_constant_value(t[0], &ok);
      if (!ok) word = 0;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(&s) + offset, &word, sizeof word);
  }
}

const ResourceEntry* current_entry(const ElementState& s) {
  const int slot = resource_index_of(s.current_picture);
  return slot < 0 ? nullptr : &resource_entry(slot);
}

bool current_is(const ElementState& s, const char* tag) {
  const ResourceEntry* e = current_entry(s);
  return e && resource_has_tag(*e, tag);
}

// The three camera-view values of a camera's field 37 (sub-field 5, the two
// "&" numbers of sub-field 6 times 16, sub-field 7) are kept in the free
// words of the camera block; the block's rectangle becomes the element's
// display area, inclusive corners in 640 x 480 coordinates.
void camera_view_set(const ElementState& s, const int32_t area[4], int32_t a, int32_t b, int32_t c, int32_t d) {
  const ResourceEntry* e = current_entry(s);
  if (!e || !resource_has_tag(*e, "d30.")) return;
  const CameraEntry& camera = reinterpret_cast<const CameraEntry&>(*e);
  if (!arena_contains(camera.block, sizeof(CameraBlock))) return;
  CameraBlock* block = arena_ptr<CameraBlock>(camera.block);
  block->left = area[0];
  block->top = area[1];
  block->right = area[2];
  block->bottom = area[3];
  block->width = area[2] - area[0] + 1;
  block->height = area[3] - area[1] + 1;
  block->unused12[0] = a;
  block->unused12[1] = d;
  block->unused24[0] = b;
  block->unused24[1] = c;
}

// Field 37 of cameras, sprites, backgrounds and counters.
void read_area(int32_t i, int32_t type, ElementState& s) {
  Scratch t(3);
  TextValue& area = t[0];
  TextValue& sub = t[1];
  text_copy(area, field_get(text_values.element_table[i], kFieldArea, '|'));
  int32_t corner[4];
  for (int k = 0; k < 4; ++k) corner[k] = field_integer(area, k + 1, '/');
  if (type == kTypeCamera) {
    if (field_count(area, '/') == 7) {
      text_copy(sub, field_get(area, 6, '/'));
      camera_view_set(s, corner, field_integer(area, 5, '/'), field_integer(sub, 1, '&') * 16,
                      field_integer(sub, 2, '&') * 16, field_integer(area, 7, '/'));
    } else {
      text_assign(t[2], "0");
      record_field_put(i, kFieldAnimation, t[2]);
    }
    return;
  }
  if (type == kTypeSprite || type == kTypeBackground)
    for (int32_t& v : corner) v = display_scaled(v, config_state.display_mode_code);
  text_copy(sub, field_get(area, 5, '/'));
  for (int k = 0; k < 4; ++k) s.dimension[k] = corner[k];
  s.dimension[4] = field_integer(sub, 1, 'x');
  s.dimension[5] = field_integer(sub, 2, 'x');
}

void fill_state(int32_t i) {
  ElementState& s = element_state(i);
  const int32_t type = record_type(i);
  // The reading order matters: each field with a variation draws the next
  // random number.
  static constexpr int32_t kTriples[4] = {kFieldPositionX, kFieldRotationX, kFieldVelocityX, kFieldSpinX};
  int32_t* const targets[4] = {s.position, s.rotation, s.velocity, s.spin};
  for (int g = 0; g < 4; ++g)
    for (int a = 0; a < 3; ++a) targets[g][a] = record_field_value(i, kTriples[g] + a);
  s.credits = record_field_value(i, kFieldCredits);
  s.element_id = uint32_t(record_field_value(i, kFieldElementId));
  s.scale_x = record_field_value(i, kFieldScaleX);
  s.scale_y = record_field_value(i, kFieldScaleX + 1);
  s.scale_z = record_field_value(i, kFieldScaleX + 2);
  s.radius = record_field_value(i, kFieldRadius);
  s.flags |= uint32_t(record_field_value(i, kFieldFlags)) & kFlagOn;
  s.flags &= ~kFlagBoxCollisions;

  store_parameters(i, s);

  if (type == kTypeCamera || type == kTypeSprite || type == kTypeBackground || type == kTypeCounter)
    read_area(i, type, s);

  Scratch t(1);
  text_copy(t[0], field_get(text_values.element_table[i], kFieldAnimation, '|'));
  if (type != kTypeCamera) {
    s.current_picture = s.first_picture;
    s.last_frame = field_integer(t[0], 2, '/');
  } else if (field_integer(t[0], 1, '/') & 1) {
    s.flags |= kFlagCameraBit5;
  }

  if (type == kTypeCounter) {
    // The counter's divisors and sign flag, never scaled.
    text_copy(t[0], field_get(text_values.element_table[i], kFieldArea, '|'));
    for (int k = 0; k < 3; ++k) s.dimension[k] = field_integer(t[0], k + 1, '/');
  }
  if (type == kTypeTrack && current_is(s, "d3i."))
    s.track_position = reinterpret_cast<const TrackEntry*>(current_entry(s))->start;

  s.network_flags = uint32_t(record_field_value(i, kFieldNetworkFlags));
  s.machine = record_field_value(i, kFieldMachine);

  if (current_is(s, "d3b.")) {
    const int32_t box[6] = {1000, 1000, 1, -1000, -1000, -1};
    std::memcpy(s.dimension, box, sizeof box);
  } else if (current_is(s, "d30.")) {
    const int32_t box[6] = {250, 250, 250, -250, -250, -250};
    std::memcpy(s.dimension, box, sizeof box);
  }
  // Visuals and models take their boxes from their meshes in the scene set-up.

  s.flags |= kFlagVisible | kFlagCollisions;
  for (int32_t* scale : {&s.scale_x, &s.scale_y, &s.scale_z})
    if (*scale == 0) *scale = 1000;
}

int32_t scaled(int32_t v, int32_t scale) { return int32_t(int64_t(v) * scale / 1000); }

}  // namespace

int32_t display_scaled(int32_t value, int32_t mode_code) {
  switch (mode_code) {
    case 4:
    case 8:
      return int32_t(int64_t(value) * 125 / 100);
    case 16:
    case 32:
      return int32_t(int64_t(value) * 160 / 100);
    default:
      return value;
  }
}

void scene_load_resources() {
  flush_input();
  // A scene still standing gives back its per-slot objects (frames,
  // viewports, textures, lights) and the loaders' slot buffers.
  scene_teardown();
  // Boundaries whose ground map is missing or older than their model get a
  // new one (never in stand-alone runs); building uses the resource heap.
  if (!dispatcher_state.standalone_player) ground_maps_prepare();
  resource_slots_reset();
  arena_state.data_area_fill = 0;
  resource_table.count = 0;
  area_clear(Area::element_states);
  area_clear(Area::resource_table);

  const int32_t last = last_index();
  for (int32_t i = 0; i <= last; ++i) {
    ElementState& s = element_state(i);
    const bool room = resource_table.count < kResourceEntries;
    s.current_picture = s.first_picture = room ? resource_addr(resource_table.count) : 0;
    s.animation_step = 0;
    int32_t frame_count = 0;
    int32_t made = room ? load_element(i, resource_table.count, frame_count) : 0;
    if (made > kResourceEntries - resource_table.count) made = kResourceEntries - resource_table.count;
    if (made <= 0) {
      // No entry of its own: the element names no resource rather than the
      // next element's first one.
      s.current_picture = s.first_picture = 0;
      made = 0;
    }
    resource_table.count += made;
    if (frame_count >= 0) frame_count_store(i, frame_count);
  }
}

void scene_init_objects() {
  const int32_t last = last_index();
  brain_runtime().debug_shown = 0;
  for (int32_t i = 0; i <= last; ++i) fill_state(i);

  // The scene: frames, fog, background, hood, meshes, flat shapes, lights,
  // cameras and sounds, every element's visual attached. Visuals and models
  // take their boxes from their meshes here; the scale instructions get the
  // box table, which is filled below.
  SceneSetupOptions options;
  options.editor_scene = run_state.editor_scene;
  options.unscaled_boxes = run_state.box_table;
  scene_setup(options);
  ground_init();

  track_recording_reset();
  collision_init();

  for (int32_t i = 0; i <= last; ++i) {
    ElementState& s = element_state(i);
    std::memcpy(run_state.box_table[i], s.dimension, sizeof s.dimension);
    run_state.box_table[i][kBoxRadius] = s.radius;
    run_state.box_table[i][kBoxRadiusMax] = s.radius_max;
    if (current_is(s, "d3h.")) continue;
    const int32_t scale[3] = {s.scale_x, s.scale_y, s.scale_z};
    for (int k = 0; k < 6; ++k) s.dimension[k] = scaled(s.dimension[k], scale[k % 3]);
  }

  // The records above the last element are copies of it, made once its
  // record is complete (radii, scaled box), so that a brain reaching past
  // the last element finds the same values there.
  if (last >= 0) {
    for (int32_t i = last + 1; i < kElements; ++i) {
      element_state(i) = element_state(last);
      std::memcpy(run_state.box_table[i], run_state.box_table[last], sizeof run_state.box_table[i]);
    }
  }

  video_window_defaults();
  race_init();
  network_list_parse(scene_settings.network_sync_list);
  network_consistency_compute();
}
