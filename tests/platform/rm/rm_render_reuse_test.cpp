// A device keeps its render's working storage from one picture to the next:
// whatever it drew before, a scene comes out exactly as a new device draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/raster/raster.h"
#include "rm_busy_scene.h"
#include "rm_test_scene.h"

namespace rm_test {
namespace {

// The picture of `source`'s scene through its camera, drawn by the device of
// `target` over its whole buffer.
std::vector<uint16_t> draw_on(TestScene& target, TestScene& source) {
  RmViewport* vp = rm_viewport_create(target.device, source.camera, 0, 0, target.width, target.height);
  rm_viewport_set_field(vp, rm_viewport_field(source.viewport));
  rm_viewport_set_front(vp, rm_viewport_front(source.viewport));
  rm_viewport_set_back(vp, rm_viewport_back(source.viewport));
  rm_viewport_clear(vp, kRmClearTarget | kRmClearZbuffer);
  rm_viewport_render(vp, source.scene);
  rm_release(vp);
  return target.pixels;
}

int differing_pixels(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// A scene of its own: one lit box, nothing translucent, one light.
struct PlainScene {
  TestScene s;
  PlainScene() {
    RmMesh* box = make_box(1, 1, 1);
    rm_mesh_set_color_rgb(box, 0.4f, 0.8f, 0.6f);
    rm_mesh_generate_normals(box, 0.5f, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
    RmFrame* f = rm_frame_create(s.scene);
    rm_frame_set_position(f, s.scene, 0.5f, 0, 6);
    rm_frame_set_orientation(f, s.scene, 0.4f, -0.5f, 0.8f, 0, 1, 0);
    rm_frame_add_visual(f, box);
    RmLight* light = rm_light_create_rgb(RmLightType::directional, 0.8f, 0.8f, 0.8f);
    rm_frame_add_light(s.scene, light);
    rm_release(light);
    rm_release(f);
    rm_release(box);
  }
};

TEST(RmRenderReuse, ADeviceDrawsEachSceneAsANewDeviceDoes) {
  TestScene big_s, small_s;
  BusyScene big(big_s, 3), small(small_s, 1);
  PlainScene plain;
  big.step(0.4f);
  small.step(1.1f);
  struct Case {
    const char* name;
    std::vector<TestScene*> before;  // drawn by the device first, in order
    TestScene* scene;
  };
  const Case cases[] = {
      {"plain after the large one", {&big_s}, &plain.s},
      {"small after large", {&big_s}, &small_s},
      {"large after small", {&small_s}, &big_s},
      {"large after plain, small and large", {&plain.s, &small_s, &big_s}, &big_s},
      {"small after large and plain", {&big_s, &plain.s}, &small_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScene fresh, used;
    const std::vector<uint16_t> want = draw_on(fresh, *c.scene);
    for (TestScene* b : c.before) draw_on(used, *b);
    const std::vector<uint16_t> got = draw_on(used, *c.scene);
    EXPECT_EQ(differing_pixels(got, want), 0);
  }
}

TEST(RmRenderReuse, AMovingSceneDrawsEachPictureAsANewDeviceDoes) {
  // One device follows the scene through its motion; each picture is also
  // drawn by a device that has drawn nothing else.
  TestScene s;
  BusyScene busy(s, 2);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    busy.step(0.5f * float(i));
    s.render();
    TestScene fresh;
    EXPECT_EQ(differing_pixels(s.pixels, draw_on(fresh, s)), 0);
  }
}

// A lit scene for meshes: they are shown turned in front of the camera,
// under a directional light and a point light close by, so that shiny faces
// show highlights.
struct MeshScene {
  TestScene s;
  RmFrame* frame = nullptr;
  MeshScene() {
    frame = rm_frame_create(s.scene);
    rm_frame_set_position(frame, s.scene, 0.2f, 0, 5);
    rm_frame_set_orientation(frame, s.scene, 0.5f, -0.4f, 0.8f, 0, 1, 0);
    for (RmLightType type : {RmLightType::directional, RmLightType::point}) {
      RmFrame* lf = rm_frame_create(s.scene);
      rm_frame_set_position(lf, s.scene, -1, 1, 2);
      rm_frame_set_orientation(lf, s.scene, 0.3f, -0.4f, 1, 0, 1, 0);
      RmLight* light = rm_light_create_rgb(type, 0.6f, 0.6f, 0.5f);
      rm_frame_add_light(lf, light);
      rm_release(light);
      rm_release(lf);
    }
    RmFrame* ours = frame;
    rm_release(ours);  // the scene holds the frame
  }
  // Shows the mesh; the scene takes the caller's reference.
  RmMesh* show(RmMesh* mesh) {
    rm_frame_add_visual(frame, mesh);
    RmMesh* held = mesh;
    rm_release(held);
    return mesh;
  }
  std::vector<uint16_t> picture() {
    s.render();
    return s.pixels;
  }
};

RmMaterial* shiny_material(float power) {
  RmMaterial* m = rm_material_create(power);
  rm_material_set_specular(m, 0.8f, 0.8f, 0.8f);
  return m;
}

void give_material(RmMesh* mesh, float power) {
  RmMaterial* m = shiny_material(power);
  rm_mesh_set_material(mesh, m);
  rm_release(m);
}

RmMesh* smooth_shiny_box() {
  RmMesh* box = make_box(1, 0.8f, 0.6f);
  rm_mesh_set_color_rgb(box, 0.4f, 0.8f, 0.6f);
  rm_mesh_generate_normals(box, 2.0f, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
  give_material(box, 8);
  return box;
}

TEST(RmRenderReuse, AMeshChangedAfterItWasDrawnDrawsAsANewMeshDoes) {
  // A render keeps what the corners of a mesh share from one picture to the
  // next; each change of the mesh must be seen by the next picture. The
  // changed mesh is drawn after a picture of it unchanged, and compared with
  // the same change made to a mesh that was never drawn.
  struct Case {
    const char* name;
    void (*change)(RmMesh*);
  };
  const Case cases[] = {
      {"a vertex moved", [](RmMesh* m) { rm_mesh_set_vertex(m, 0, -1.3f, -1.1f, -0.9f); }},
      {"scaled", [](RmMesh* m) { rm_mesh_scale(m, 1.3f, 0.7f, 1.1f); }},
      {"normals made again, flat", [](RmMesh* m) { rm_mesh_generate_normals(m, 0, kRmNormalsUseCreaseAngle); }},
      {"another material", [](RmMesh* m) { give_material(m, 2); }},
      {"faces added",
       [](RmMesh* m) {
         add_quad(m, {0, 0, -1.2f}, {0.5f, 0, 0}, {0, 0.5f, 0}, 0xFFFF8040u);
         rm_mesh_generate_normals(m, 2.0f, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshScene drawn, fresh;
    RmMesh* mesh = drawn.show(smooth_shiny_box());
    RmMesh* never_drawn = fresh.show(smooth_shiny_box());
    const std::vector<uint16_t> before = drawn.picture();
    c.change(mesh);
    c.change(never_drawn);
    const std::vector<uint16_t> got = drawn.picture();
    EXPECT_EQ(differing_pixels(got, fresh.picture()), 0);
    EXPECT_GT(differing_pixels(got, before), 0);  // the change shows
  }
}

// A square of the plane z = 0, the left (i = 0) or right (i = 1) one of two
// that share an edge, lit flat-on, with a material of the given power (none
// for 0).
RmMesh* square(int i, float power) {
  RmMesh* m = rm_mesh_create();
  add_quad(m, {-0.6f + 1.2f * float(i), 0, 0}, {0.6f, 0, 0}, {0, 0.8f, 0}, 0xFF8090A0u);
  rm_mesh_generate_normals(m, 0, 0);
  if (power > 0) give_material(m, power);
  return m;
}

TEST(RmRenderReuse, CornersAtOnePlaceWithOneNormalAreLitByTheirOwnFacesMaterial) {
  // A shiny square beside a dull one, made one mesh: the corners of their
  // shared edge are alike but for the material, and each face keeps its own
  // highlight (as when the squares are meshes of their own), in either
  // order of the two.
  for (const bool shiny_left : {true, false}) {
    SCOPED_TRACE(shiny_left ? "shiny on the left" : "shiny on the right");
    const float power[2] = {shiny_left ? 3.0f : 0.0f, shiny_left ? 0.0f : 3.0f};
    MeshScene joined, apart;
    RmFrame* holder = rm_frame_create(nullptr);
    for (int i = 0; i < 2; ++i) {
      RmMesh* m = square(i, power[i]);
      rm_frame_add_visual(holder, m);
      rm_release(m);
      apart.show(square(i, power[i]));
    }
    RmMesh* both = rm_mesh_create();
    rm_mesh_add_frame(both, holder);
    rm_release(holder);
    joined.show(both);
    const std::vector<uint16_t> want = apart.picture();
    EXPECT_EQ(differing_pixels(joined.picture(), want), 0);
  }
}

TEST(RmRenderReuse, TheBusySceneDrawsEveryKindOfPixel) {
  // The scene the reuse and allocation checks rely on shows translucent
  // blends, fog, the keyed texture and the wireframe: far more than the
  // background, and many colours.
  TestScene s;
  BusyScene busy(s, 2);
  s.render();
  const uint16_t background = raster_pixel(0x20, 0x30, 0x40);
  int drawn = 0;
  std::vector<uint16_t> colours;
  for (uint16_t p : s.pixels) {
    drawn += p != background;
    if (colours.size() < 200 && std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
  }
  EXPECT_GT(drawn, int(s.pixels.size()) / 3);
  EXPECT_GE(colours.size(), 100u);
}

}  // namespace
}  // namespace rm_test
