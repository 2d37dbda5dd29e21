// Model elements: frame-file names, the "d3x." entries and the resource
// phase's builder, the bounding-box file, and the loading of each model slot
// through the scene library's .x loader with its load callback.
// Depends on core (files, text values, element records and states, resource
// table), the packed files of stand-alone runs and platform/rm.
#include <cmath>
#include <cstring>

#include "core/arena.h"
#include "core/files.h"
#include "platform/rm/rm.h"
#include "scene/model_x.h"
#include "scene/scene.h"
#include "scene/scene_local.h"

namespace {

// open_read, select_input and file_close in model_box_read must all name this same channel.
constexpr int kModelBoxFile = 5;
constexpr int32_t kDefaultHalfBox = 10;  // thousandths

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kResourceEntries; }
bool valid_element(int32_t element) { return element >= 0 && element < kElements; }

// The digits go through R, so a caller must have finished with any text it holds there. 7 gives
// "007", 1002 wraps to "002", and a negative number gives "000".
TextValue& three_digits(int32_t n) {
  char digits[3];
  const int32_t v = n < 0 ? 0 : n % 1000;
  digits[0] = char('0' + v / 100);
  digits[1] = char('0' + v / 10 % 10);
  digits[2] = char('0' + v % 10);
  text_assign(*text_values.result, std::string_view(digits, 3));
  return *text_values.result;
}

// A bound in scene units as whole thousandths, truncated, inside 32 bits.
int32_t box_bound(float v) {
  // Truncation is toward zero: 1.2345 becomes 1234 and -0.0125 becomes -12. The test is written as
  // a negation so that a NaN also ends here, because converting it to an integer would be
  // undefined.
  const double d = std::trunc(double(v) * 1000.0);
  if (!(d > -2147483648.0)) return INT32_MIN;
  if (d >= 2147483647.0) return INT32_MAX;
  return int32_t(d);
}

// Does not check the slot, so callers must have done so. Animation is set to -1 after the zeroing
// because 0 counts as a valid animation number.
void fresh_entry(int32_t slot, int32_t element, int32_t frame) {
  ModelEntry& e = reinterpret_cast<ModelEntry&>(resource_entry(slot));
  std::memset(&e, 0, sizeof e);
  std::memcpy(e.tag, "d3x.", 4);
  e.element = element;
  e.frame = frame;
  e.animation = -1;
}

// What one load hands to its callback.
struct LoadContext {
  // The context is a local of model_load_slot, so it and its pointers hold only while rm_load
  // runs.
  const ModelScene* scene;
  RmFrame* slot_frame;
  int32_t element;
  int32_t slot;
};

void model_object_loaded(const RmLoaded& object, void* argument) {
  LoadContext& c = *static_cast<LoadContext*>(argument);
  RmBox box;
  switch (object.kind) {
    case RmLoadedKind::frame:
      if (!object.frame) return;
      rm_frame_add_child(c.slot_frame, object.frame);
      // The box measured is that of the whole slot frame, including children added earlier.
      // Measuring those again does no harm, since widening never shrinks a box.
      if (rm_frame_hierarchy_box(c.slot_frame, &box)) element_box_widen(c.element, box);
      return;
    case RmLoadedKind::mesh: {
      if (!object.mesh) return;
      RmFrame* carrier = rm_frame_create(c.slot_frame);
      rm_frame_add_visual(carrier, object.mesh);
      rm_release(carrier);  // the slot frame holds it
      if (rm_mesh_box(object.mesh, &box)) element_box_widen(c.element, box);
      return;
    }
    case RmLoadedKind::animation_set: {
      if (!object.animation_set || !c.scene->animation_set_add) return;
      const int32_t number = c.scene->animation_set_add(object.animation_set);
      if (number < 0) return;
      // The entry is looked up again by slot, which also confirms that the slot still carries the
      // model tag before it is written.
      ModelEntry* entry = model_entry(c.slot);
      if (!entry) return;
      entry->animation = number;
      entry->speed = 1000;
      return;
    }
  }
}

// Runs inside rm_load, so the name is searched on the path that model_load_slot has just set.
RmTexture* model_texture_requested(const std::string& name, void* argument) {
  return model_texture(static_cast<LoadContext*>(argument)->scene->rm, name);
}

}  // namespace

// Words 0 to 2 of the box are the maxima of x, y, z and words 3 to 5 the minima. Each bound only
// moves outwards: a maximum of 0.5 becomes 500 and replaces 10, while a later 0.25 (250) changes
// nothing. The box must therefore hold its starting values before the first call.
void element_box_widen(int32_t element, const RmBox& b) {
  if (!valid_element(element)) return;
  int32_t* box = element_state(element).dimension;
  const int32_t maxima[3] = {box_bound(b.max.x), box_bound(b.max.y), box_bound(b.max.z)};
  const int32_t minima[3] = {box_bound(b.min.x), box_bound(b.min.y), box_bound(b.min.z)};
  for (int a = 0; a < 3; ++a) {
    if (maxima[a] > box[a]) box[a] = maxima[a];
    if (minima[a] < box[3 + a]) box[3 + a] = minima[a];
  }
}

TextValue& model_frame_name(const TextValue& file, int32_t frame) {
  if (frame < 2) {
    text_copy(*text_values.result, file);
    return *text_values.result;
  }
  // The file passed in may be R itself, as in model_load_slot. The name is built in a taken text
  // because three_digits overwrites R halfway through.
  TextValue* name = text_take();
  text_copy(*name, text_drop_right(file, 2));
  const TextValue underscore = make_text("_"), extension = make_text(".x");
  text_append(*name, underscore);
  text_append(*name, three_digits(frame));
  text_append(*name, extension);
  text_copy(*text_values.result, *name);
  text_release(name);
  return *text_values.result;
}

TextValue& model_box_name(const TextValue& file) {
  TextValue* name = text_take();
  text_copy(*name, text_drop_right(file, 1));
  const TextValue txt = make_text("txt");
  text_append(*name, txt);
  text_copy(*text_values.result, *name);
  text_release(name);
  return *text_values.result;
}

TextValue& model_element_file(int32_t element) {
  TextValue* file = text_take();
  // An element out of range leaves the text empty and so falls through to the default model.
  file->len = 0;
  if (valid_element(element)) text_copy(*file, field_get(text_values.element_table[element], 2, '|'));
  // The default's own existence is not tested here, so the name returned may still be that of a
  // missing file.
  if (file->len == 0 || !file_exists(*file)) {
    const TextValue fallback = make_text(kModelDefaultFile);
    text_copy(*file, file_state.base_folder);
    text_append(*file, fallback);
  }
  text_copy(*text_values.result, *file);
  text_release(file);
  return *text_values.result;
}

ModelEntry* model_entry(int32_t slot) {
  // The range test has to come first, since resource_entry is only reached for a slot inside the
  // table.
  if (!valid_slot(slot) || !resource_has_tag(resource_entry(slot), "d3x.")) return nullptr;
  return reinterpret_cast<ModelEntry*>(&resource_entry(slot));
}

bool model_fill_entry(const TextValue& file, int32_t slot, int32_t element, int32_t frame) {
  if (!valid_slot(slot) || !file_exists(model_frame_name(file, frame))) return false;
  fresh_entry(slot, element, frame);
  return true;
}

int32_t load_model_resources(const TextValue& aspect, int32_t first_slot, int32_t element, bool editor_scene) {
  if (!valid_slot(first_slot)) return 0;
  TextValue* file = text_take();
  if (aspect.len > 0 && file_exists(aspect)) {
    text_copy(*file, aspect);
  } else {
    const TextValue fallback = make_text(kModelDefaultFile);
    text_copy(*file, file_state.base_folder);
    text_append(*file, fallback);
  }
  // Not even the kit's model may be there: the entry still stands for frame 1.
  if (!model_fill_entry(*file, first_slot, element, 1)) fresh_entry(first_slot, element, 1);
  // Frame 1 is already in place, so count is both the offset of the next slot and one less than
  // its frame number: with first_slot 40, slot 41 gets frame 2. The first gap ends the run:
  // model.x, model_002.x and model_004.x give 2 entries.
  int32_t count = 1;
  while (!editor_scene && valid_slot(first_slot + count) &&
         model_fill_entry(*file, first_slot + count, element, count + 1))
    ++count;
  text_release(file);
  return count;
}

void model_box_read(int32_t element) {
  if (!valid_element(element)) return;
  int32_t* box = element_state(element).dimension;
  // The defaults are written before the file is tried, so they stand when it cannot be opened.
  for (int a = 0; a < 3; ++a) {
    box[a] = kDefaultHalfBox;
    box[3 + a] = -kDefaultHalfBox;
  }
  TextValue* name = text_take();
  text_copy(*name, model_box_name(model_element_file(element)));
  if (open_read(kModelBoxFile, *name)) {
    select_input(kModelBoxFile);
    // The line still has to be consumed, or every bound would be read one line early.
    line_input();  // line 1 is not used
    // Lines 2 to 7: maximum then minimum of x, of y and of z; a missing line
    // reads as 0.
    for (int k = 0; k < 6; ++k) {
      const int32_t v = text_to_thousandths(line_input());
      // Even k are maxima, odd k minima, and k / 2 is the axis. For k = 3, the minimum of y, the
      // index is 3 + 1 = 4.
      box[k % 2 == 0 ? k / 2 : 3 + k / 2] = v;
    }
    deselect_input();
    file_close(kModelBoxFile);
  }
  text_release(name);
}

bool model_load_slot(const ModelScene& scene, int32_t slot) {
  ModelEntry* entry = model_entry(slot);
  if (!entry || !scene.rm || !scene.slot_frame) return false;
  const int32_t element = entry->element;
  // Must come before rm_load, whose callback widens this box. The box starts over for each slot,
  // including further frames of the same element.
  model_box_read(element);

  TextValue* file = text_take();
  text_copy(*file, model_frame_name(model_element_file(element), entry->frame));
  TextValue* folder = text_take();
  // Taken before the file name is switched to the unscrambled copy, so textures are still searched
  // beside the original model.
  text_copy(*folder, path_folder(*file));
  if (scene_load.resources_packed) {
    // The stored file is scrambled: it is read from its plain copy.
    TextValue* extracted = text_take();
    const TextValue name = make_text(kModelExtractedFile);
    text_copy(*extracted, path_folder(file_state.extraction_file));
    text_append(*extracted, name);
    unscrambled_copy(*file, *extracted);
    text_copy(*file, *extracted);
    text_release(extracted);
  }
  // Textures named by the file are looked for in its folder.
  rm_set_search_path(scene.rm, "");
  // The path was emptied just before, so the folder of the previous model is not searched. A name
  // without a folder leaves it empty.
  if (folder->len > 0) rm_add_search_path(scene.rm, resolve_path(text_view(*folder)));
  RmFrame* slot_frame = scene.slot_frame(slot);
  bool loaded = false;
  if (slot_frame) {
    // The same context serves both callbacks. Without a slot frame the load is skipped, but the
    // taken texts are still released below.
    LoadContext context{&scene, slot_frame, element, slot};
    loaded = rm_load(scene.rm, resolve_path(text_view(*file)), model_object_loaded, &context,
                     model_texture_requested, &context);
  }
  text_release(folder);
  text_release(file);
  return loaded;
}

void model_load_all(const ModelScene& scene, int32_t slot_count) {
  // Emptied once for the whole run rather than per slot, so models loaded in one run share
  // textures of the same name.
  model_textures_reset();
  if (slot_count > kResourceEntries) slot_count = kResourceEntries;
  // A slot that fails to load does not stop the ones after it, as the result is not looked at.
  for (int32_t slot = 0; slot < slot_count; ++slot)
    if (model_entry(slot)) model_load_slot(scene, slot);
  // Later loads by name are not to find files in the last model's folder.
  rm_set_search_path(scene.rm, "");
}
