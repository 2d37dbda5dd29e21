// The virtual editor's marker meshes: the bounding box, the radius and the
// cross, each a frame of its own under the main scene.
// Depends on core (the data folder) and platform/rm.
#include "core/files.h"
#include "platform/rm/rm.h"
#include "scene/model_x.h"

namespace {

constexpr const char* kMarkerFiles[3] = {"bndbox.x", "radius.x", "cross.x"};

}  // namespace

void editor_markers_load(RmContext* rm, RmFrame* main_scene, RmFrame* frames[3]) {
  for (int k = 0; k < 3; ++k) {
    frames[k] = rm_frame_create(main_scene);
    RmMesh* mesh = rm_mesh_create();
    rm_mesh_load(rm, mesh, resolve_path(text_string(file_state.data_folder) + kMarkerFiles[k]), nullptr, nullptr);
    rm_mesh_set_color_rgb(mesh, 1, 1, 1);
    rm_mesh_set_quality(mesh, kRmRenderUnlitFlat);
    rm_frame_add_visual(frames[k], mesh);
    rm_release(mesh);
  }
}
