// A scene that takes every path of the render pass in one picture: all light
// types, Gouraud and flat lighting with highlights, vertex colours, a keyed
// texture in perspective, sorted translucent faces and decals, a wireframe,
// frames sorted inside sorted frames, a floor cut by the front plane and fog.
// Its size scales the counts of meshes, faces, lights and sorted children.
// Depends on rm_test_scene.h.
#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "rm_test_scene.h"

namespace rm_test {

class BusyScene {
 public:
  BusyScene(TestScene& s, int size) : size_(size), scene_(s.scene) {
    rm_frame_set_scene_background(scene_, 0xFF203040u);
    rm_frame_set_scene_fog_mode(scene_, RmFogMode::linear);
    rm_frame_set_scene_fog_params(scene_, 10, 40, 0);
    rm_frame_set_scene_fog_color(scene_, 0xFF203040u);
    rm_frame_set_scene_fog_enable(scene_, true);
    add_lights();
    add_boxes_and_tube();
    add_textured_and_translucent();
    add_decals_wireframe_and_floor();
    add_sorted_group();
  }
  BusyScene(const BusyScene&) = delete;
  BusyScene& operator=(const BusyScene&) = delete;

  // Turns the moving frames to where they are at time t, as a running game
  // does between pictures.
  void step(float t) {
    for (size_t i = 0; i < movers_.size(); ++i) {
      const float a = t + 0.7f * float(i);
      rm_frame_set_orientation(movers_[i], scene_, std::sin(a), 0.3f * std::cos(a), std::cos(a), 0, 1, 0);
    }
  }

 private:
  // A frame under `parent` at (x, y, z) of the scene, showing `mesh`. The
  // parent holds the frame and the frame the mesh.
  RmFrame* place(RmFrame* parent, RmMesh* mesh, float x, float y, float z) {
    RmFrame* f = rm_frame_create(parent);
    rm_frame_set_position(f, scene_, x, y, z);
    if (mesh) rm_frame_add_visual(f, mesh);
    RmFrame* ours = f;
    rm_release(ours);
    return f;
  }
  static void drop(RmMesh* mesh) { rm_release(mesh); }

  void add_light(RmLightType type, float x, float y, float z, float dx, float dy, float dz, float level) {
    RmFrame* f = place(scene_, nullptr, x, y, z);
    rm_frame_set_orientation(f, scene_, dx, dy, dz, 0, 1, 0);
    RmLight* light = rm_light_create_rgb(type, level, level, level * 0.9f);
    rm_light_set_linear_attenuation(light, 0.05f);
    rm_light_set_umbra(light, 0.4f);
    rm_light_set_penumbra(light, 0.9f);
    rm_light_set_range(light, 40);
    rm_frame_add_light(f, light);
    rm_release(light);
  }

  void add_lights() {
    add_light(RmLightType::ambient, 0, 0, 0, 0, 0, 1, 0.2f);
    add_light(RmLightType::directional, 0, 0, 0, 0.4f, -0.6f, 1, 0.5f);
    add_light(RmLightType::spot, -1, 2, 2, 0.1f, -0.3f, 1, 0.6f);
    add_light(RmLightType::parallel_point, 3, 3, 4, 0, 0, 1, 0.4f);
    for (int i = 0; i < size_; ++i) add_light(RmLightType::point, -3.0f + 2.0f * float(i), 2.5f, 5, 0, 0, 1, 0.3f);
  }

  void add_boxes_and_tube() {
    RmMaterial* shiny = rm_material_create(30);
    rm_material_set_specular(shiny, 0.6f, 0.6f, 0.6f);
    for (int i = 0; i < size_; ++i) {
      RmMesh* box = make_box(0.5f, 0.5f, 0.5f);
      rm_mesh_set_color_rgb(box, 0.9f, 0.5f + 0.1f * float(i % 4), 0.3f);
      rm_mesh_generate_normals(box, 0.5f, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
      rm_mesh_set_material(box, shiny);
      movers_.push_back(place(scene_, box, -3.0f + 1.2f * float(i), 1.5f, 9.0f + float(i)));
      drop(box);
    }
    rm_release(shiny);
    // A tube lit flat, with colours of their own at its first vertices.
    RmMesh* tube = rm_mesh_create();
    const int sides = 8 * size_;
    for (int i = 0; i < sides; ++i) {
      const float a0 = 6.2831853f * float(i) / float(sides), a1 = 6.2831853f * float(i + 1) / float(sides);
      const RmVector p0{std::sin(a0), -1, std::cos(a0)}, p1{std::sin(a1), -1, std::cos(a1)};
      add_triangle(tube, p0, {p1.x, 1, p1.z}, {p0.x, 1, p0.z}, 0xFF80C0FFu);
      add_triangle(tube, p0, p1, {p1.x, 1, p1.z}, 0xFF80C0FFu);
    }
    for (int v = 0; v < 6; ++v) rm_mesh_set_vertex_color(tube, v, 0xFFFF2020u);
    rm_mesh_set_quality(tube, kRmRenderFlat);
    movers_.push_back(place(scene_, tube, 2.5f, 1.2f, 10));
    drop(tube);
  }

  void add_textured_and_translucent() {
    // A checker tiled twice over a turned square, its white squares keyed out.
    texture_picture_ = std::make_unique<Picture>(checker(16));
    RmTexture* tex = rm_texture_create(texture_picture_->image);
    rm_texture_set_decal_transparency(tex, true);
    rm_texture_set_decal_transparent_color(tex, 0xFFFFFFFFu);
    RmMesh* square = rm_mesh_create();
    add_quad(square, {0, 0, 0}, {1.2f, 0, 0}, {0, 1.2f, 0}, 0xFFFFFFFFu);
    const float us[6] = {0, 0, 2, 0, 2, 2}, vs[6] = {2, 0, 0, 2, 0, 2};
    for (int v = 0; v < 6; ++v) rm_mesh_set_texture_coordinates(square, v, us[v], vs[v]);
    rm_mesh_set_texture(square, tex);
    rm_mesh_set_quality(square, kRmRenderUnlitFlat);
    rm_mesh_set_perspective(square, true);
    RmFrame* f = place(scene_, square, -2, -1.2f, 8);
    rm_frame_set_orientation(f, scene_, 0.5f, 0, 1, 0, 1, 0);
    drop(square);
    decal_texture_ = tex;  // also shown as an opaque decal below

    // Half-transparent squares one behind another, added nearest first.
    RmMesh* glass = rm_mesh_create();
    for (int k = 0; k < 2 * size_; ++k) {
      const RmColor c = 0x80000000u | (k % 3 == 0 ? 0xFF4040u : k % 3 == 1 ? 0x40FF40u : 0x4040FFu);
      add_quad(glass, {-1.0f + 0.5f * float(k), -0.5f, 6.0f + 0.7f * float(k)}, {0.6f, 0, 0}, {0, 0.6f, 0}, c);
    }
    rm_mesh_set_quality(glass, kRmRenderGouraud);
    place(scene_, glass, 0, 0, 0);
    drop(glass);
  }

  void add_decals_wireframe_and_floor() {
    glass_picture_ = std::make_unique<Picture>(8, 8);
    glass_picture_->image.alpha_mask = 0xFF000000u;
    for (uint32_t& p : glass_picture_->pixels) p = 0x80F0E060u;
    RmTexture* glass = rm_texture_create(glass_picture_->image);
    rm_texture_set_decal_size(glass, 1.5f, 1.5f);
    rm_texture_set_decal_origin(glass, 4, 4);
    RmFrame* g = place(scene_, nullptr, 1.5f, -1, 5);
    rm_frame_add_visual(g, glass);
    rm_release(glass);
    RmFrame* d = place(scene_, nullptr, 2.6f, -1.6f, 7);
    rm_frame_add_visual(d, decal_texture_);
    rm_release(decal_texture_);  // the square and the decal's frame hold it

    // A wireframe of one cube per size step, stacked along the frame's x axis.
    const RmColor sides[6] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u, 0xFF40FFFFu, 0xFFFF40FFu};
    RmMesh* wire = rm_mesh_create();
    const float h = 0.6f;
    for (int i = 0; i < size_; ++i) {
      const float cx = 1.3f * float(i);
      const RmVector centres[6] = {{cx, 0, -h}, {cx, 0, h}, {cx - h, 0, 0}, {cx + h, 0, 0}, {cx, h, 0}, {cx, -h, 0}};
      const RmVector as[6] = {{h, 0, 0}, {-h, 0, 0}, {0, 0, -h}, {0, 0, h}, {h, 0, 0}, {h, 0, 0}};
      const RmVector bs[6] = {{0, h, 0}, {0, h, 0}, {0, h, 0}, {0, h, 0}, {0, 0, h}, {0, 0, -h}};
      for (int k = 0; k < 6; ++k) add_quad(wire, centres[k], as[k], bs[k], sides[k]);
    }
    rm_mesh_set_quality(wire, kRmRenderWireframe);
    movers_.push_back(place(scene_, wire, -3.2f, -1.8f, 11));
    drop(wire);

    // A floor from behind the camera to far away: the front plane cuts it.
    RmMesh* floor = rm_mesh_create();
    add_quad(floor, {0, -2.5f, 14}, {6, 0, 0}, {0, 0, 15}, 0xFF909090u);
    rm_mesh_generate_normals(floor, 0, 0);
    rm_mesh_set_quality(floor, kRmRenderGouraud);
    place(scene_, floor, 0, 0, 0);
    drop(floor);
  }

  void add_sorted_group() {
    RmMesh* pane = rm_mesh_create();
    add_quad(pane, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, 0xA0FFC080u);
    rm_mesh_set_quality(pane, kRmRenderUnlitFlat);
    RmMesh* cube = make_box(0.3f, 0.3f, 0.3f);
    rm_mesh_set_quality(cube, kRmRenderUnlitFlat);
    RmFrame* group = place(scene_, nullptr, 0, 0.3f, 12);
    rm_frame_set_sort_mode(group, RmSortMode::back_to_front);
    for (int k = 0; k <= size_; ++k) {
      const float z = 12.0f + (k % 2 ? 1.3f : -1.3f) * float(k);
      RmFrame* child = place(group, pane, -1.5f + 0.6f * float(k), 0.3f, z);
      if (k == 0) {
        rm_frame_set_sort_mode(child, RmSortMode::front_to_back);
        place(child, cube, -1.8f, -0.2f, 13);
        place(child, cube, -1.2f, 0.2f, 11);
      }
    }
    movers_.push_back(group);
    drop(pane);
    drop(cube);
  }

  int size_;
  RmFrame* scene_;
  std::vector<RmFrame*> movers_;  // held by the scene
  // Pixels of the pictures live as long as their textures may be drawn.
  std::unique_ptr<Picture> texture_picture_, glass_picture_;
  RmTexture* decal_texture_ = nullptr;  // ours until the decal's frame holds it
};

}  // namespace rm_test
