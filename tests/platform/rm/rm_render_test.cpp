// Scenes drawn through the scene library, against golden frames: lights,
// wraps, fog, translucency, decals, wireframe and unlit faces, viewports;
// and the pixels that fog with its start beyond its end gives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/raster/raster.h"
#include "rm_test_scene.h"
#include "support/golden.h"

namespace rm_test {

std::string golden_path(const std::string& name) { return std::string(GLIMMER_RM_GOLDEN_DIR) + "/" + name + ".png"; }

namespace {

void expect_golden(const TestScene& s, const std::string& name) {
  const test_support::GoldenResult r = test_support::golden_compare(s.image(), golden_path(name), 8, 0);
  EXPECT_TRUE(r.ok) << r.message;
}

// A box turned so that three sides show, 5 units in front of the camera.
RmFrame* add_turned_box(TestScene& s, RmMesh* mesh, float z = 5) {
  RmFrame* f = rm_frame_create(s.scene);
  rm_frame_set_position(f, s.scene, 0, 0, z);
  rm_frame_set_orientation(f, s.scene, 0.5f, -0.45f, 0.75f, 0, 1, 0);
  rm_frame_add_visual(f, mesh);
  return f;
}

struct LightCase {
  const char* name;
  RmLightType type;
  RmVector position, direction;
};

TEST(RmGolden, GouraudCubeUnderEachLightType) {
  const LightCase cases[] = {
      {"light_ambient", RmLightType::ambient, {0, 0, 0}, {0, 0, 1}},
      {"light_point", RmLightType::point, {-2.5f, 2.5f, 2.0f}, {0, 0, 1}},
      {"light_spot", RmLightType::spot, {-1.0f, 1.0f, 0.0f}, {0.2f, -0.2f, 1}},
      {"light_directional", RmLightType::directional, {0, 0, 0}, {1, -1, 1}},
      {"light_parallel_point", RmLightType::parallel_point, {-4, 4, 1}, {0, 0, 1}},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestScene s;
    RmMesh* box = make_box(1, 1, 1);
    rm_mesh_set_color_rgb(box, 0.9f, 0.6f, 0.3f);
    // Sharp edges: each side keeps its own normals, lit vertex by vertex.
    rm_mesh_generate_normals(box, 0.5f, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
    RmMaterial* shiny = rm_material_create(40);
    rm_material_set_specular(shiny, 0.5f, 0.5f, 0.5f);
    rm_mesh_set_material(box, shiny);
    rm_release(shiny);
    RmFrame* f = add_turned_box(s, box);
    RmFrame* lf = rm_frame_create(s.scene);
    rm_frame_set_position(lf, s.scene, c.position.x, c.position.y, c.position.z);
    rm_frame_set_orientation(lf, s.scene, c.direction.x, c.direction.y, c.direction.z, 0, 1, 0);
    RmLight* light = rm_light_create_rgb(c.type, 1, 1, 1);
    rm_light_set_constant_attenuation(light, 0);
    rm_light_set_linear_attenuation(light, 0.15f);
    rm_light_set_umbra(light, 0.25f);
    rm_light_set_penumbra(light, 0.6f);
    rm_light_set_range(light, 30);
    rm_frame_add_light(lf, light);
    if (c.type != RmLightType::ambient) {
      RmLight* dim = rm_light_create_rgb(RmLightType::ambient, 0.1f, 0.1f, 0.15f);
      rm_frame_add_light(s.scene, dim);
      rm_release(dim);
    }
    s.render();
    expect_golden(s, c.name);
    rm_release(light);
    rm_release(lf);
    rm_release(f);
    rm_release(box);
  }
}

TEST(RmGolden, TexturedMeshWithFlatAndCylindricalWraps) {
  TestScene s(160, 96);
  RmLight* light = rm_light_create_rgb(RmLightType::ambient, 1, 1, 1);
  rm_frame_add_light(s.scene, light);
  Picture pic = checker(32);
  RmTexture* tex = rm_texture_create(pic.image);

  // A flat wrap over a square facing the camera: the picture once across it.
  RmMesh* square = rm_mesh_create();
  add_quad(square, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  RmWrap* flat = rm_wrap_create(RmWrapType::flat, nullptr, 0, 0, 0, 0, 0, 1, 0, -1, 0, -0.5f, -0.5f, 0.5f, 0.5f);
  rm_wrap_apply_to_mesh(flat, square);
  rm_mesh_set_texture(square, tex);
  rm_mesh_set_quality(square, kRmRenderUnlitFlat);
  rm_mesh_set_perspective(square, true);
  RmFrame* left = rm_frame_create(s.scene);
  rm_frame_set_position(left, s.scene, -1.6f, 0, 6);
  rm_frame_set_orientation(left, s.scene, 0.5f, 0, 1, 0, 1, 0);  // turned: the perspective shows
  rm_frame_add_visual(left, square);

  // A cylinder of 16 sides around the y axis, wrapped once round.
  RmMesh* tube = rm_mesh_create();
  const int sides = 16;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 6.2831853f * float(i) / sides, a1 = 6.2831853f * float(i + 1) / sides;
    const RmVector p0{std::sin(a0), -1, std::cos(a0)}, p1{std::sin(a1), -1, std::cos(a1)};
    const RmVector q0{p0.x, 1, p0.z}, q1{p1.x, 1, p1.z};
    // Outward faces, clockwise seen from outside.
    add_triangle(tube, p0, q1, q0);
    add_triangle(tube, p0, p1, q1);
  }
  // Angles count from the far side (up (0, 0, 1)), so the seam where u
  // runs back from 1 to 0 is out of sight.
  RmWrap* cyl = rm_wrap_create(RmWrapType::cylinder, nullptr, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, -0.5f, 1, -0.5f);
  for (int f = 0; f < rm_mesh_face_count(tube); ++f) {
    RmFace* face = rm_mesh_face(tube, f);
    rm_wrap_apply_to_face(cyl, face);
    rm_release(face);
  }
  rm_mesh_set_texture(tube, tex);
  rm_mesh_set_quality(tube, kRmRenderUnlitFlat);
  rm_mesh_set_perspective(tube, true);
  RmFrame* right = rm_frame_create(s.scene);
  rm_frame_set_position(right, s.scene, 1.5f, 0, 6);
  rm_frame_add_visual(right, tube);

  s.render();
  expect_golden(s, "wrap_flat_cylinder");
  rm_release(cyl);
  rm_release(flat);
  rm_release(right);
  rm_release(left);
  rm_release(tube);
  rm_release(square);
  rm_release(tex);
  rm_release(light);
}

// A row of white squares going away from the camera, at depths 4, 7, ...
// 19, each scaled with its depth so that all look the same size.
void add_square_row(TestScene& s, RmMesh*& mesh, std::vector<RmFrame*>& frames) {
  mesh = rm_mesh_create();
  add_quad(mesh, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  rm_mesh_set_quality(mesh, kRmRenderUnlitFlat);
  for (int i = 0; i < 6; ++i) {
    const float z = 4 + float(i) * 3;
    RmFrame* f = rm_frame_create(s.scene);
    RmMatrix m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 0.06f * z;
    rm_frame_set_transform(f, m);
    rm_frame_set_position(f, s.scene, z * (-0.4f + 0.16f * float(i)), 0, z);
    rm_frame_add_visual(f, mesh);
    frames.push_back(f);
  }
}

TEST(RmGolden, LinearFog) {
  TestScene s(160, 96);
  RmMesh* mesh;
  std::vector<RmFrame*> frames;
  add_square_row(s, mesh, frames);
  rm_frame_set_scene_fog_mode(s.scene, RmFogMode::linear);
  rm_frame_set_scene_fog_params(s.scene, 6, 16, 0);
  rm_frame_set_scene_fog_color(s.scene, 0xFF4060A0u);
  rm_frame_set_scene_background(s.scene, 0xFF4060A0u);
  rm_frame_set_scene_fog_enable(s.scene, true);
  s.render();
  expect_golden(s, "fog_linear");
  // The nearest square is clear, the one beyond the end is all fog colour.
  const RgbImage im = s.image();
  RmVector4 p = rm_viewport_transform(s.viewport, rm_frame_position(frames[0], nullptr));
  EXPECT_EQ(s.rgb(int(p.x / p.w), int(p.y / p.w)), 0xFFFFFFu);
  p = rm_viewport_transform(s.viewport, rm_frame_position(frames[5], nullptr));  // at depth 19
  EXPECT_EQ(s.rgb(int(p.x / p.w), int(p.y / p.w)), raster_pixel_rgb(raster_pixel(0x40, 0x60, 0xA0)));
  for (RmFrame*& f : frames) rm_release(f);
  rm_release(mesh);
}

TEST(RmFog, StartBeyondEndIsASharpEdgeAtTheEnd) {
  struct Case {
    float start, end;
  };
  // 6 squares at depths 4, 7, 10, 13, 16, 19.
  const Case cases[] = {{20, 11}, {11, 11}, {1e9f, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TestScene s(160, 96);
    RmMesh* mesh;
    std::vector<RmFrame*> frames;
    add_square_row(s, mesh, frames);
    rm_frame_set_scene_fog_params(s.scene, c.start, c.end, 0);
    rm_frame_set_scene_fog_color(s.scene, 0xFF000080u);
    rm_frame_set_scene_fog_enable(s.scene, true);
    s.render();
    for (size_t i = 0; i < frames.size(); ++i) {
      const RmVector4 p = rm_viewport_transform(s.viewport, rm_frame_position(frames[i], nullptr));
      const float depth = p.w;
      EXPECT_EQ(s.rgb(int(p.x / p.w), int(p.y / p.w)), depth < c.end ? 0xFFFFFFu : 0x000084u) << "depth " << depth;
    }
    for (RmFrame*& f : frames) rm_release(f);
    rm_release(mesh);
  }
}

TEST(RmGolden, TranslucentFacesOverOpaqueOnes) {
  TestScene s(128, 96);
  RmLight* light = rm_light_create_rgb(RmLightType::ambient, 1, 1, 1);
  rm_frame_add_light(s.scene, light);
  RmMesh* mesh = rm_mesh_create();
  // Opaque red at the back, then (added in the wrong order for drawing)
  // translucent green in front and translucent blue between them.
  add_quad(mesh, {0, 0, 8}, {1.6f, 0, 0}, {0, 1.2f, 0}, 0xFFFF0000u);
  add_quad(mesh, {-0.4f, -0.3f, 5}, {0.6f, 0, 0}, {0, 0.6f, 0}, 0x8000FF00u);
  add_quad(mesh, {0.3f, 0.2f, 6.5f}, {0.7f, 0, 0}, {0, 0.7f, 0}, 0x800000FFu);
  rm_mesh_set_quality(mesh, kRmRenderUnlitFlat);
  RmFrame* f = rm_frame_create(s.scene);
  rm_frame_add_visual(f, mesh);
  s.render();
  expect_golden(s, "translucent_sorted");
  // Where all three overlap: blue over red, then green over that, each half.
  const RmVector4 p = rm_viewport_transform(s.viewport, {-0.1f, 0, 5});
  const uint32_t c = s.rgb(int(p.x / p.w), int(p.y / p.w));
  EXPECT_NEAR(int(c >> 16), 0x40, 10);
  EXPECT_NEAR(int((c >> 8) & 0xFF), 0x80, 10);
  EXPECT_NEAR(int(c & 0xFF), 0x40, 10);
  rm_release(f);
  rm_release(mesh);
  rm_release(light);
}

TEST(RmGolden, DecalWithTransparentColourZero) {
  TestScene s(128, 96);
  rm_frame_set_scene_background(s.scene, 0xFF306030u);
  // A 32 × 32 picture: a yellow ring on black, black being transparent.
  Picture pic(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float r = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
      pic.at(x, y) = (r > 9 && r < 15) ? 0xFFE040u : 0;
    }
  RmTexture* tex = rm_texture_create(pic.image);
  rm_texture_set_decal_scale(tex, true);
  rm_texture_set_decal_size(tex, 2, 2);
  rm_texture_set_decal_origin(tex, 16, 16);
  rm_texture_set_decal_transparency(tex, true);
  rm_texture_set_decal_transparent_color(tex, 0);
  // Behind the decal, a grey square that shows through the ring's hole.
  RmMesh* back = rm_mesh_create();
  add_quad(back, {0, 0, 0}, {1.5f, 0, 0}, {0, 0.4f, 0}, 0xFF808080u);
  rm_mesh_set_quality(back, kRmRenderUnlitFlat);
  RmFrame* bf = rm_frame_create(s.scene);
  rm_frame_set_position(bf, s.scene, 0, 0, 7);
  rm_frame_add_visual(bf, back);
  RmFrame* df = rm_frame_create(s.scene);
  rm_frame_set_position(df, s.scene, 0.5f, 0, 5);
  rm_frame_add_visual(df, tex);
  s.render();
  expect_golden(s, "decal_transparent");
  // The decal's centre is at the frame's origin: there the hole shows the square.
  const RmVector4 p = rm_viewport_transform(s.viewport, {0.5f, 0, 5});
  EXPECT_EQ(s.rgb(int(p.x / p.w), int(p.y / p.w)), 0x848284u);
  rm_release(df);
  rm_release(bf);
  rm_release(back);
  rm_release(tex);
}

TEST(RmRender, FrameColoursDepthBufferModesAndSortedTranslucentDecals) {
  TestScene s(64, 48);
  auto centre = [&](RmVector p) {
    const RmVector4 q = rm_viewport_transform(s.viewport, p);
    return s.rgb(int(q.x / q.w), int(q.y / q.w));
  };
  RmMesh* square = rm_mesh_create();
  add_quad(square, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0xFFFF0000u);
  rm_mesh_set_quality(square, kRmRenderUnlitFlat);
  // A near square, and a far one whose frame has the depth buffer off.
  RmFrame* near_frame = rm_frame_create(s.scene);
  rm_frame_set_position(near_frame, s.scene, 0, 0, 4);
  rm_frame_add_visual(near_frame, square);
  s.render();
  EXPECT_EQ(centre({0, 0, 4}), 0xFF0000u);
  // The frame's colour replaces the faces' while the mode says so.
  rm_frame_set_color_rgb(near_frame, 0, 0, 1);
  rm_frame_set_material_mode(near_frame, RmMaterialMode::from_frame);
  s.render();
  EXPECT_EQ(centre({0, 0, 4}), 0x0000FFu);
  rm_frame_set_material_mode(near_frame, RmMaterialMode::from_mesh);
  s.render();
  EXPECT_EQ(centre({0, 0, 4}), 0xFF0000u);
  // Drawn after the near one, a far frame without depth buffering covers it.
  RmFrame* far_frame = rm_frame_create(s.scene);
  rm_frame_set_position(far_frame, s.scene, 0, 0, 9);
  rm_frame_set_color_rgb(far_frame, 0, 1, 0);
  rm_frame_set_material_mode(far_frame, RmMaterialMode::from_frame);
  rm_frame_add_visual(far_frame, square);
  s.render();
  EXPECT_EQ(centre({0, 0, 4}), 0xFF0000u);  // depth-tested: hidden behind the near one
  rm_frame_set_zbuffer_mode(far_frame, RmZbufferMode::disable);
  s.render();
  EXPECT_EQ(centre({0, 0, 4}), 0x00FF00u);
  // Hidden frames are neither drawn nor lit.
  rm_frame_set_traversal_options(far_frame, 0);
  s.render();
  EXPECT_EQ(centre({0, 0, 4}), 0xFF0000u);

  // Two half-transparent decals (a picture of alpha 128) in a scene sorted
  // back to front, added front first: the far one is drawn first and the
  // near one over it, whatever the order of the frames.
  TestScene d(64, 48);
  rm_frame_set_sort_mode(d.scene, RmSortMode::back_to_front);
  Picture white(8, 8), black(8, 8);
  white.image.alpha_mask = black.image.alpha_mask = 0xFF000000u;
  for (uint32_t& p : white.pixels) p = 0x80FFFFFFu;
  for (uint32_t& p : black.pixels) p = 0x80000000u;
  RmTexture* tw = rm_texture_create(white.image);
  RmTexture* tb = rm_texture_create(black.image);
  rm_texture_set_decal_size(tw, 2, 2);
  rm_texture_set_decal_size(tb, 2, 2);
  rm_texture_set_decal_origin(tw, 4, 4);
  rm_texture_set_decal_origin(tb, 4, 4);
  rm_frame_set_scene_background(d.scene, 0xFF000000u);
  RmFrame* front = rm_frame_create(d.scene);
  rm_frame_set_position(front, d.scene, 0, 0, 4);
  rm_frame_add_visual(front, tw);
  RmFrame* back = rm_frame_create(d.scene);
  rm_frame_set_position(back, d.scene, 0, 0, 6);
  rm_frame_add_visual(back, tb);
  d.render();
  // Black over black, then half white: 128 (the other order would give 64).
  EXPECT_NEAR(int(d.rgb(32, 24) >> 16), 0x80, 6);
  // Without sorted transparency faces are drawn in frame order: the scene's
  // sort mode alone puts the far frame first; with no sorting the black
  // decal, added last, ends on top.
  rm_device_set_render_mode(d.device, kRmRenderModeBlendedTransparency);
  d.render();
  EXPECT_NEAR(int(d.rgb(32, 24) >> 16), 0x80, 6);
  rm_frame_set_sort_mode(d.scene, RmSortMode::none);
  d.render();
  EXPECT_NEAR(int(d.rgb(32, 24) >> 16), 0x40, 6);
  rm_release(back);
  rm_release(front);
  rm_release(tb);
  rm_release(tw);
  rm_release(far_frame);
  rm_release(near_frame);
  rm_release(square);
}

TEST(RmGolden, WireframeAndUnlitFlat) {
  TestScene s(160, 96);
  const RmColor sides[6] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u, 0xFF40FFFFu, 0xFFFF40FFu};
  RmMesh* wire = make_box(1, 1, 1, sides);
  rm_mesh_set_quality(wire, kRmRenderWireframe);
  RmMesh* solid = make_box(1, 1, 1, sides);
  rm_mesh_set_quality(solid, kRmRenderUnlitFlat);
  RmFrame* a = add_turned_box(s, wire, 8);
  rm_frame_set_position(a, s.scene, -1.9f, 0, 8);
  RmFrame* b = add_turned_box(s, solid, 8);
  rm_frame_set_position(b, s.scene, 1.9f, 0, 8);
  s.render();
  expect_golden(s, "wireframe_unlit_flat");
  rm_release(b);
  rm_release(a);
  rm_release(solid);
  rm_release(wire);
}

// Pixels of the viewport's rectangle that are not its background (black).
int drawn_pixels(const TestScene& s, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += s.pixels[size_t(y) * size_t(s.width) + size_t(x)] != 0;
  return n;
}

TEST(RmRender, AMeshReachingIntoTheViewByAPixelIsDrawn) {
  // Meshes that lie almost wholly outside what a viewport shows are passed
  // over; one that reaches a pixel or two into it must still be drawn. Each
  // square reaches past one side of the rectangle (of the whole device, and
  // of a viewport inside it), or past the front or the back plane, and is
  // drawn there; moved a few pixels (or a little depth) further out, it
  // draws nothing.
  struct Rect {
    int x, y, w, h;
  };
  const Rect rects[] = {{0, 0, 128, 96}, {24, 16, 64, 48}};
  enum Side { kLeft, kRight, kTop, kBottom, kFront, kBack };
  const char* names[] = {"left", "right", "top", "bottom", "front", "back"};
  for (const Rect& rc : rects) {
    for (int side = kLeft; side <= kBack; ++side) {
      for (const bool reaches_in : {true, false}) {
        SCOPED_TRACE(std::string(names[side]) + (reaches_in ? ", reaching in" : ", just outside") + " of " +
                     std::to_string(rc.w) + " x " + std::to_string(rc.h));
        TestScene s;
        RmViewport* vp = rm_viewport_create(s.device, s.camera, rc.x, rc.y, rc.w, rc.h);
        rm_viewport_set_back(vp, 10);
        // Screen x = cx + x · scale / z (y downwards): the world point of a
        // screen point at depth z.
        const float scale = float(rc.w) * 0.5f * 1.0f / 0.5f;
        const float cx = float(rc.x) + float(rc.w) * 0.5f, cy = float(rc.y) + float(rc.h) * 0.5f;
        auto world_x = [&](float sx, float z) { return (sx - cx) * z / scale; };
        auto world_y = [&](float sy, float z) { return -(sy - cy) * z / scale; };
        const float in = reaches_in ? 1.5f : -3.0f;  // pixels past the edge into the rectangle
        float sx0 = cx - 8, sx1 = cx + 8, sy0 = cy - 8, sy1 = cy + 8;
        if (side == kLeft) sx0 = float(rc.x) - 20, sx1 = float(rc.x) + in;
        if (side == kRight) sx0 = float(rc.x + rc.w) - in, sx1 = float(rc.x + rc.w) + 20;
        if (side == kTop) sy0 = float(rc.y) - 20, sy1 = float(rc.y) + in;
        if (side == kBottom) sy0 = float(rc.y + rc.h) - in, sy1 = float(rc.y + rc.h) + 20;
        RmMesh* m = rm_mesh_create();
        if (side <= kBottom) {
          const float z = 5;
          const RmVector a{world_x(sx0, z), world_y(sy1, z), z}, b{world_x(sx1, z), world_y(sy0, z), z};
          add_quad(m, (a + b) * 0.5f, {(b.x - a.x) * 0.5f, 0, 0}, {0, (b.y - a.y) * 0.5f, 0});
        } else {
          // A slope facing the camera, its lower end nearer, across the
          // front plane (1) or the back one (10) by a fiftieth of a unit.
          const RmVector a = side == kFront ? RmVector{-0.3f, -0.9f, 0.5f} : RmVector{-2, -0.2f, reaches_in ? 9.98f : 10.02f};
          const RmVector b = side == kFront ? RmVector{0.3f, 0.04f, reaches_in ? 1.02f : 0.98f} : RmVector{2, 40, 12};
          add_quad(m, (a + b) * 0.5f, {(b.x - a.x) * 0.5f, 0, 0}, {0, (b.y - a.y) * 0.5f, (b.z - a.z) * 0.5f});
        }
        rm_mesh_set_quality(m, kRmRenderUnlitFlat);
        RmFrame* f = rm_frame_create(s.scene);
        rm_frame_add_visual(f, m);
        rm_viewport_clear(vp, kRmClearTarget | kRmClearZbuffer);
        rm_viewport_render(vp, s.scene);
        const int n = drawn_pixels(s, rc.x, rc.y, rc.x + rc.w, rc.y + rc.h);
        if (reaches_in) EXPECT_GT(n, 0);
        else EXPECT_EQ(n, 0);
        rm_release(f);
        rm_release(m);
        rm_release(vp);
      }
    }
  }
}

TEST(RmRender, SmallFacesAcrossTheEdgesOfTheViewFillIt) {
  // A wall of small squares in one mesh, reaching past every side of the
  // viewport: the faces wholly outside are left out, the ones across an edge
  // are drawn, and every pixel of the viewport is covered. The squares'
  // corners are exact in binary, so neighbours share their edges exactly.
  struct Rect {
    int x, y, w, h;
  };
  for (const Rect& rc : {Rect{0, 0, 128, 96}, Rect{24, 16, 64, 48}, Rect{3, 50, 100, 41}}) {
    SCOPED_TRACE(std::to_string(rc.x) + ", " + std::to_string(rc.y) + ": " + std::to_string(rc.w) + " x " +
                 std::to_string(rc.h));
    TestScene s;
    RmViewport* vp = rm_viewport_create(s.device, s.camera, rc.x, rc.y, rc.w, rc.h);
    RmMesh* wall = rm_mesh_create();
    for (int i = -24; i < 24; ++i)
      for (int j = -20; j < 20; ++j)
        add_quad(wall, {0.25f * float(i) + 0.125f, 0.25f * float(j) + 0.125f, 5}, {0.125f, 0, 0}, {0, 0.125f, 0});
    rm_mesh_set_quality(wall, kRmRenderUnlitFlat);
    RmFrame* f = rm_frame_create(s.scene);
    // Off the centre, so that the wall reaches past each side by a different
    // amount.
    rm_frame_set_position(f, s.scene, float(rc.x % 7) * 0.1f - 0.3f, 0.2f, 0);
    rm_frame_add_visual(f, wall);
    rm_viewport_clear(vp, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(vp, s.scene);
    EXPECT_EQ(drawn_pixels(s, rc.x, rc.y, rc.x + rc.w, rc.y + rc.h), rc.w * rc.h);
    rm_release(f);
    rm_release(wall);
    rm_release(vp);
  }
}

TEST(RmGolden, TwoViewports) {
  TestScene s(160, 96);
  RmLight* light = rm_light_create_rgb(RmLightType::directional, 1, 1, 1);
  RmFrame* lf = rm_frame_create(s.scene);
  rm_frame_set_orientation(lf, s.scene, 0.3f, -0.5f, 1, 0, 1, 0);
  rm_frame_add_light(lf, light);
  RmMesh* box = make_box(1, 1, 1);
  rm_mesh_set_color_rgb(box, 0.3f, 0.7f, 1.0f);
  rm_mesh_generate_normals(box, 0, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
  RmFrame* f = add_turned_box(s, box);
  // The left half sees the box from the first camera; the right half from a
  // second camera beside it, turned towards the box, with a red background.
  RmViewport* left = rm_viewport_create(s.device, s.camera, 0, 0, 80, 96);
  RmFrame* cam2 = rm_frame_create(s.scene);
  rm_frame_set_position(cam2, s.scene, 4, 2, 2);
  rm_frame_set_orientation(cam2, s.scene, -4, -2, 3, 0, 1, 0);
  RmViewport* right = rm_viewport_create(s.device, cam2, 80, 0, 80, 96);
  rm_viewport_set_back(right, 30);
  rm_frame_set_scene_background(s.scene, 0xFF202040u);
  rm_viewport_clear(left, kRmClearTarget | kRmClearZbuffer);
  rm_viewport_render(left, s.scene);
  rm_frame_set_scene_background(s.scene, 0xFF402020u);
  rm_viewport_clear(right, kRmClearTarget | kRmClearZbuffer);
  rm_viewport_render(right, s.scene);
  expect_golden(s, "two_viewports");
  // Each viewport drew only inside its rectangle: the columns at the border
  // carry each one's background.
  EXPECT_EQ(s.rgb(79, 2), raster_pixel_rgb(raster_pixel(0x20, 0x20, 0x40)));
  EXPECT_EQ(s.rgb(80, 2), raster_pixel_rgb(raster_pixel(0x40, 0x20, 0x20)));
  rm_release(right);
  rm_release(left);
  rm_release(cam2);
  rm_release(f);
  rm_release(box);
  rm_release(lf);
  rm_release(light);
}

}  // namespace
}  // namespace rm_test
