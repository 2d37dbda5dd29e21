// The teardown of a run's scene, in the reverse order of its making, every
// reference released and cleared; and the release of the library object and
// device at the end. Depends on platform/rm, sounds and the slot buffers; the
// element routines and splines let go through scene_hooks.
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "scene/scene_graph_local.h"

namespace {

SceneGraph& g = scene_graph;

template <class T, size_t N>
void release_all(T* (&objects)[N]) {
  for (T*& o : objects) rm_release(o);
}

}  // namespace

void scene_teardown() {
  if (!g.built && !g.main_scene) return;
  // The element-state routines let go of the scene before anything goes.
  if (scene_hooks.element_scene_set) scene_hooks.element_scene_set(nullptr);
  if (scene_hooks.splines_release) scene_hooks.splines_release();
  rm_release(g.transform_animation);
  sound_system_stop();
  resource_slots_reset();
  release_all(g.slot_lights);
  release_all(g.slot_textures);
  for (int32_t i = 0; i < g.texture_cache_count; ++i) {
    rm_release(g.texture_cache[i].texture);
    g.texture_cache[i].name.len = 0;
  }
  g.texture_cache_count = 0;
  model_textures_reset();
  release_all(g.slot_frames);
  release_all(g.light_twins);
  release_all(g.animation_sets);
  g.animation_set_count = 0;
  release_all(g.marker_frames);
  rm_release(g.flat_scene);
  rm_release(g.main_scene);
  release_all(g.hood_frames);
  release_all(g.hood_meshes);
  rm_release(g.background_scene);
  release_all(g.slot_viewports);
  g.built = false;
}

void scene_device_release() {
  scene_teardown();
  rm_release(g.device);
  rm_release(g.rm);
}
