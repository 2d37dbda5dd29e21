// A small run scene on the scene library, built the way the scene set-up
// builds one: a main scene, slot frames, lights and camera viewports kept per
// resource slot and handed to the element routines, a 640 x 480 device, and
// the per-frame placement of the active elements' frames.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "element_fixture.h"
#include "platform/rm/rm.h"

namespace element_test {

class RunScene {
 public:
  static constexpr int kWidth = 640, kHeight = 480;

  RunScene() : pixels_(size_t(kWidth) * kHeight, 0) {
    device_ = rm_device_create(kWidth, kHeight);
    rm_device_set_target(device_, pixels_.data(), kWidth);
    rm_device_set_dither(device_, false);
    main_ = rm_frame_create(nullptr);
    rm_frame_set_scene_background(main_, 0xFF000000u);
    // Full white ambient light: lit meshes show their own colours.
    RmLight* ambient = rm_light_create_rgb(RmLightType::ambient, 1, 1, 1);
    rm_frame_add_light(main_, ambient);
    rm_release(ambient);
    scene_.main_scene = main_;
    scene_.slot_frames = tables_->frames;
    scene_.slot_lights = tables_->lights;
    scene_.slot_viewports = tables_->viewports;
    element_scene_set(&scene_);
  }
  ~RunScene() {
    element_scene_set(nullptr);
    for (int s = kResourceEntries - 1; s >= 0; --s) {
      rm_release(tables_->viewports[s]);
      rm_release(tables_->lights[s]);
    }
    for (int s = kResourceEntries - 1; s >= 0; --s) rm_release(tables_->frames[s]);
    rm_release(main_);
    rm_release(device_);
  }
  RunScene(const RunScene&) = delete;
  RunScene& operator=(const RunScene&) = delete;

  // Hands the description over again (after changing it).
  void hand_over() { element_scene_set(&scene_); }
  ElementScene& description() { return scene_; }

  // A camera element at the origin looking along +z: the field 0.5 at the
  // front plane 1 gives 128 pixels per metre at a distance of 5 metres.
  void camera(int element, int slot, int x = 0, int y = 0, int w = kWidth, int h = kHeight) {
    tag_slot(slot, "d30.");
    element_showing(element, slot);
    RmFrame* f = slot_frame(slot);
    tables_->viewports[slot] = rm_viewport_create(device_, f, x, y, w, h);
    rm_viewport_set_field(tables_->viewports[slot], 0.5f);
    rm_viewport_set_front(tables_->viewports[slot], 1.0f);
    rm_viewport_set_back(tables_->viewports[slot], 100.0f);
  }

  // A visual element: a cube of side 2 h metres in one colour, unlit, centred
  // on the element's position (metres).
  ElementState& cube(int element, int slot, float x, float y, float z, float h, RmColor colour,
                     const char* tag = "d3v.") {
    tag_slot(slot, tag);
    ElementState& e = element_showing(element, slot);
    e.position[0] = int32_t(x * 512000);
    e.position[1] = int32_t(y * 512000);
    e.position[2] = int32_t(z * 512000);
    RmMesh* m = rm_mesh_create();
    uint32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = rm_mesh_add_vertex(m, i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
    // Each side seen from outside: top-left, top-right, bottom-right, bottom-left.
    const int sides[6][4] = {{2, 3, 1, 0}, {7, 6, 4, 5}, {3, 7, 5, 1}, {6, 2, 0, 4}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    for (const auto& q : sides) {
      const uint32_t a[3] = {v[q[0]], v[q[1]], v[q[2]]}, b[3] = {v[q[0]], v[q[2]], v[q[3]]};
      const uint32_t none[3] = {kRmNoIndex, kRmNoIndex, kRmNoIndex};
      rm_mesh_add_face_indexed(m, a, none);
      rm_mesh_add_face_indexed(m, b, none);
    }
    rm_mesh_set_color(m, colour);
    rm_mesh_set_quality(m, kRmRenderUnlitFlat);
    rm_frame_add_visual(slot_frame(slot), m);
    rm_release(m);
    return e;
  }

  RmLight*& light(int slot) { return tables_->lights[slot]; }
  RmFrame* frame(int slot) { return tables_->frames[slot]; }

  // The per-frame update's placement: every slot frame hidden, then the
  // frames of active elements at their positions, drawn and pickable.
  void place() {
    for (int s = 0; s < kResourceEntries; ++s) rm_frame_set_traversal_options(tables_->frames[s], 0);
    for (int i = 0; i <= elements.last; ++i) {
      const ElementState& e = element_state(i);
      const int s = resource_index_of(e.current_picture);
      if (s < 0 || (e.flags & (kFlagOn | kFlagVisible)) != (kFlagOn | kFlagVisible) || !tables_->frames[s]) continue;
      rm_frame_set_position(tables_->frames[s], main_, float(e.position[0] / 512000.0),
                            float(e.position[1] / 512000.0), float(e.position[2] / 512000.0));
      rm_frame_set_traversal_options(tables_->frames[s], kRmFrameRenderEnable | kRmFramePickEnable);
    }
  }

  // Places the frames and renders the main scene through every camera.
  void render() {
    place();
    for (int s = 0; s < kResourceEntries; ++s) {
      if (!tables_->viewports[s]) continue;
      rm_viewport_clear(tables_->viewports[s], kRmClearTarget | kRmClearZbuffer);
      rm_viewport_render(tables_->viewports[s], main_);
    }
  }
  uint16_t pixel(int x, int y) const { return pixels_[size_t(y) * kWidth + x]; }

 private:
  RmFrame* slot_frame(int slot) {
    if (!tables_->frames[slot]) tables_->frames[slot] = rm_frame_create(main_);
    return tables_->frames[slot];
  }

  struct Tables {
    RmFrame* frames[kResourceEntries] = {};
    RmLight* lights[kResourceEntries] = {};
    RmViewport* viewports[kResourceEntries] = {};
  };
  std::unique_ptr<Tables> tables_ = std::make_unique<Tables>();
  std::vector<uint16_t> pixels_;
  RmDevice* device_ = nullptr;
  RmFrame* main_ = nullptr;
  ElementScene scene_;
};

}  // namespace element_test
