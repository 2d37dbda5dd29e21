// The wiring of the hooks through which the lower layers call up: the scene's
// set-up and teardown reach the element routines and the splines, the brain
// pass asks the picking routines for the element under the pointer, and
// exemode reads the kelpo.ini setting the project owns. A static initialiser
// fills them before main, so that the engine, every test program, the
// benchmarks and the fuzz targets run with the same wiring; the tables are
// constant-initialised, so they are ready before any initialiser runs.
// Depends on every layer it connects.
#include "brain/brain.h"
#include "project/project.h"
#include "scene/scene.h"
#include "simulation/simulation.h"

namespace {

struct LayerHooks {
  LayerHooks() {
    scene_hooks.element_scene_set = element_scene_set;
    scene_hooks.splines_create = splines_create;
    scene_hooks.splines_release = splines_release;
    brain_runtime_hooks.visual_picked_get = visual_picked_element;
    exemode_setting = &settings_files.kelpo_ini.exemode_value;
  }
};
const LayerHooks layer_hooks;

}  // namespace
