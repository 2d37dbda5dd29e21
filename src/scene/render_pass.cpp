// The render pass: the per-frame update, then the hood, the main scene and
// the flat scene through the viewport of every active camera into the
// display's back buffer, the 2D overlay, a background video, the debug line, the flip and the
// sound commit. Depends on platform/rm, the display and host layers, the 2D
// overlay pass and sounds.
#include "core/video_window.h"
#include "platform/display/display.h"
#include "platform/host/host.h"
#include "platform/rm/rm.h"
#include "scene/scene.h"
#include "scene/scene_graph_local.h"
#include "ui/ui.h"

using namespace scene_detail;

namespace {

SceneGraph& g = scene_graph;

// A lost display comes back without its pictures: every active frame
// picture is drawn again on both buffers.
void restore_display() {
  if (!display_lost() || !display_restore()) return;
  for (int32_t i = 0; i <= last_element(); ++i) {
    ElementState& e = element_state(i);
    if (active(e) && slot_has_tag(current_slot(e), "d3f.")) e.dimension[0] = 2;
  }
}

void render_cameras() {
  int32_t pitch = 0;
  uint16_t* pixels = display_lock(DisplayBuffer::back, pitch);
  if (!pixels) return;
  // The device draws only into a buffer of its own size.
  if (display_width() == rm_device_width(g.device) && display_height() == rm_device_height(g.device)) {
    rm_device_set_target(g.device, pixels, pitch);
    const bool hood = scene_hood_shown();
    for (int32_t i = 0; i <= last_element(); ++i) {
      const ElementState& e = element_state(i);
      if (!active(e)) continue;
      const int32_t slot = current_slot(e);
      if (!slot_has_tag(slot, "d30.") || !g.slot_viewports[slot]) continue;
      RmViewport* viewport = g.slot_viewports[slot];
      rm_viewport_clear(viewport, kRmClearZbuffer);
      if (hood) {
        hood_follow(g.hood_frames, g.slot_frames[slot], g.main_scene);
        // The sky behind the scene fills only what the scene leaves.
        rm_viewport_render_with_backdrop(viewport, g.background_scene, g.main_scene);
      } else {
        rm_viewport_render(viewport, g.main_scene);
      }
      rm_viewport_render(viewport, g.flat_scene);
    }
    rm_device_set_target(g.device, nullptr, 0);
  }
  display_unlock(DisplayBuffer::back);
}

}  // namespace

void render_pass(bool flip) {
  if (!g.built || host_minimised()) return;
  restore_display();
  scene_frame_update();
  render_cameras();
  rm_device_update(g.device);
  overlay_pass(last_element());
  video_window_overlay();
  if (scene_hooks.render_debug_line) scene_hooks.render_debug_line();
  if (flip) display_flip();
  sound_commit();
}
