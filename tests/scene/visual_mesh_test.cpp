// Visual meshes built through the scene library: slot frames in the main or
// flat scene, colours, the projected and wrapped texture modes, morphing,
// flipped faces, test-mode display, bounding boxes and shared slots; and
// golden frames of a visual in each texture mode drawn by the rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/display/png_io.h"
#include "platform/rm/rm.h"
#include "scene/model_fixture.h"
#include "scene/visual.h"
#include "support/golden.h"

using namespace model_builder;

namespace {

std::string part_line(int frame, const std::map<int, std::string>& fields = {}) {
  TextValue line = make_text(std::to_string(frame) + kDefaultPartRecord);
  for (const auto& [n, v] : fields) line = field_set(line, n, make_text(v), '|');
  return text_string(line) + "\r\n";
}

// A closed cylinder of radius 0.5 and height 1 around the file's z axis (the
// scene's y), faces wound clockwise seen from outside in the scene.
std::string cylinder_model(int sides) {
  std::vector<V> v;
  std::vector<Face> f;
  for (int i = 0; i < sides; ++i) {
    const float a = 2.0f * float(M_PI) * float(i) / float(sides);
    v.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), -0.5f});
    v.push_back({0.5f * std::cos(a), 0.5f * std::sin(a), 0.5f});
  }
  const uint16_t bottom = uint16_t(v.size()), top = uint16_t(bottom + 1);
  v.push_back({0, 0, -0.5f});
  v.push_back({0, 0, 0.5f});
  for (int i = 0; i < sides; ++i) {
    const uint16_t a0 = uint16_t(2 * i), a1 = uint16_t(a0 + 1);
    const uint16_t b0 = uint16_t(2 * ((i + 1) % sides)), b1 = uint16_t(b0 + 1);
    f.push_back({a0, b0, b1});
    f.push_back({a0, b1, a1});
    f.push_back({top, a1, b1});
    f.push_back({bottom, b0, a0});
  }
  return model(object("cylinder", v, f));
}

class VisualMeshes : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    live_before_ = rm_live_objects();
    put("models/tri.3ds", model(object("t", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{0, 1, 2}})));
    put("models/cube.3ds", get("3dsfiles/default_.3ds"));
    put("models/three.3ds",
        model(object("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}}, {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}})));
    put("models/two.3ds", model(object("b", {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}}, {{0, 1, 2}, {1, 3, 2}})));
    put("models/cylinder.3ds", cylinder_model(16));
    rm_ = rm_create();
    main_ = rm_frame_create(nullptr);
    flat_ = rm_frame_create(nullptr);
    slots_.assign(kResourceEntries, nullptr);
    context_ = rm_;
  }
  void TearDown() override {
    for (RmFrame*& f : slots_) rm_release(f);
    for (auto& t : textures_) rm_release(t.second);
    textures_.clear();
    rm_release(flat_);
    rm_release(main_);
    rm_release(rm_);
    EXPECT_EQ(rm_live_objects(), live_before_) << "every scene object is released";
    ModelFixture::TearDown();
  }

  // The scene's texture cache, as scene set-up keeps it.
  static RmTexture* lookup(const TextValue& name) {
    const std::string n = text_string(name);
    for (auto& t : textures_)
      if (t.first == n) return t.second;
    RmTexture* texture = rm_texture_load(context_, n);
    textures_.emplace_back(n, texture);
    return texture;
  }

  VisualMeshScene scene(uint32_t quality = 0x4) {
    VisualMeshScene s;
    s.main_scene = main_;
    s.flat_scene = flat_;
    s.slot_frames = slots_.data();
    s.quality = quality;
    s.texture_lookup = lookup;
    return s;
  }
  // Element e shows the visual file; its slots start at first. Returns the
  // slots made.
  int32_t element(int e, const std::string& file, int32_t first) {
    text_assign(text_values.element_table[e], "element|" + base_ + file + "|");
    int32_t frames = 0;
    return load_visual_resources(path(file), first, e, false, &frames);
  }
  // One mesh holding every mesh of the slot frame (its faces keep their
  // colours, textures and texture coordinates).
  RmMesh* meshes_of(int slot) {
    RmMesh* m = rm_mesh_create();
    rm_mesh_add_frame(m, slots_[size_t(slot)]);
    return m;
  }
  static std::array<float, 9> face_corners(const RmMesh* m, int face) {
    uint32_t v[3];
    rm_mesh_face_vertices(m, face, v);
    std::array<float, 9> out;
    for (int k = 0; k < 3; ++k) {
      const RmVector p = rm_mesh_vertex(m, int(v[k]));
      out[3 * k] = p.x;
      out[3 * k + 1] = p.y;
      out[3 * k + 2] = p.z;
    }
    return out;
  }
  std::vector<std::array<float, 9>> sorted_faces(const RmMesh* m) {
    std::vector<std::array<float, 9>> out;
    for (int f = 0; f < rm_mesh_face_count(m); ++f) out.push_back(face_corners(m, f));
    std::sort(out.begin(), out.end());
    return out;
  }

  static inline RmContext* context_ = nullptr;
  static inline std::vector<std::pair<std::string, RmTexture*>> textures_;
  RmContext* rm_ = nullptr;
  RmFrame* main_ = nullptr;
  RmFrame* flat_ = nullptr;
  std::vector<RmFrame*> slots_;
  int live_before_ = 0;
};

TEST_F(VisualMeshes, TranslucencyOfPartOnePutsTheSlotFrameInTheFlatScene) {
  const std::map<int, std::string> colour = {{4, "0"}, {25, "128"}, {26, "64"}, {27, "255"}};
  auto with = [&](std::map<int, std::string> f) {
    f.insert(colour.begin(), colour.end());
    return f;
  };
  put("a.v3d", part_line(1, with({{3, "./models/tri.3ds"}, {10, "1"}})) + part_line(1, with({{3, "./models/two.3ds"}})));
  put("b.v3d", part_line(1, with({{3, "./models/tri.3ds"}})) + part_line(1, with({{3, "./models/two.3ds"}, {10, "1"}})));
  element(0, "a.v3d", 0);
  element(1, "b.v3d", 1);
  visual_build_meshes(scene(), 2);
  ASSERT_NE(slots_[0], nullptr);
  ASSERT_NE(slots_[1], nullptr);
  EXPECT_EQ(rm_frame_parent(slots_[0]), flat_);
  EXPECT_EQ(rm_frame_parent(slots_[1]), main_);
  EXPECT_EQ(rm_frame_visual_count(slots_[0]), 2);
  // Translucent faces: alpha 0x80 and 255 x channel truncated; the others the
  // colour's channels / 256.
  for (int slot : {0, 1}) {
    RmMesh* m = meshes_of(slot);
    ASSERT_EQ(rm_mesh_face_count(m), 3);
    int translucent = 0;
    for (int f = 0; f < 3; ++f) {
      RmFace* face = rm_mesh_face(m, f);
      const RmColor c = rm_face_color(face);
      if (c == 0x807F3FFEu) {
        ++translucent;
        // Part 1 of a is its triangle; part 2 of b its two triangles.
        EXPECT_EQ(slot == 0, f == 0);
      } else {
        EXPECT_EQ(c, rm_color_rgb(128 / 256.0f, 64 / 256.0f, 255 / 256.0f));
      }
      EXPECT_EQ(rm_face_texture(face), nullptr);
      rm_release(face);
    }
    EXPECT_EQ(translucent, slot == 0 ? 1 : 2);
    rm_release(m);
  }
}

TEST_F(VisualMeshes, MorphingMovesMatchedFacesOntoTheTargetsAndFlipTurnsBothLists) {
  // Six views reorder the faces by view: the morph must still find each
  // triangle's face. The target is shorter: its last triangle serves twice.
  const std::map<int, std::string> base = {{3, "./models/three.3ds"}, {30, "./models/two.3ds"}, {4, "1"}};
  auto line = [&](const std::string& morph, const std::string& flip) {
    std::map<int, std::string> f = base;
    f[31] = morph;
    f[7] = flip;
    return part_line(1, f);
  };
  put("m100.v3d", line("100", "0"));
  put("m50.v3d", line("50", "0"));
  put("f100.v3d", line("100", "1"));
  put("f0.v3d", line("0", "1"));
  const char* files[4] = {"m100.v3d", "m50.v3d", "f100.v3d", "f0.v3d"};
  for (int slot = 0; slot < 4; ++slot) element(slot, files[slot], slot);
  visual_build_meshes(scene(), 4);

  VisualPart plain;
  put("plain.v3d", part_line(1, {{3, "./models/three.3ds"}, {30, "./models/two.3ds"}}));
  ASSERT_EQ(visual_read_file_part(path("plain.v3d"), 1, 1, plain), 0);
  ASSERT_EQ(plain.source_count, 3);
  ASSERT_EQ(plain.target_count, 2);
  auto corners = [](const FloatTriangle& t, bool flip) {
    std::array<float, 9> a;
    const int order[3] = {0, flip ? 2 : 1, flip ? 1 : 2};
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) a[3 * k + c] = t.vertex[order[k]][c];
    return a;
  };
  auto expect = [&](int s, float t, bool flip) {
    std::vector<std::array<float, 9>> want;
    for (int i = 0; i < 3; ++i) {
      const std::array<float, 9> from = corners(plain.source[i], flip), to = corners(plain.target[std::min(i, 1)], flip);
      std::array<float, 9> m;
      for (int c = 0; c < 9; ++c) m[c] = from[c] + (to[c] - from[c]) * t;
      want.push_back(m);
    }
    std::sort(want.begin(), want.end());
    RmMesh* mesh = meshes_of(s);
    EXPECT_EQ(sorted_faces(mesh), want) << "slot " << s;
    rm_release(mesh);
  };
  expect(0, 1.0f, false);
  expect(1, 0.5f, false);
  expect(2, 1.0f, true);
  expect(3, 0.0f, true);
  visual_part_release(plain);
}

// The flat wrap of view k (1 BACK .. 6 BOTTOM) as the texture modes set it up.
RmWrap* view_wrap(int k, const TextValue& record) {
  static const float axes[6][6] = {{0, 0, -1, 0, -1, 0}, {1, 0, 0, 0, -1, 0}, {0, 0, 1, 0, -1, 0},
                                   {-1, 0, 0, 0, -1, 0}, {0, 1, 0, 0, 0, -1}, {0, -1, 0, 0, 0, -1}};
  auto field = [&](int n) { return float(text_to_int(field_get(record, n, '|'))); };
  const float s = field(12) * 1000.0f / 268435456.0f;
  const float* a = axes[k - 1];
  return rm_wrap_create(RmWrapType::flat, nullptr, 0, 0, 0, a[0], a[1], a[2], a[3], a[4], a[5],
                        -(field(11 + 2 * k) + 127.5f) / 256.0f, -(field(12 + 2 * k) + 127.5f) / 256.0f, s, s);
}

TEST_F(VisualMeshes, SixViewsGiveEachTriangleTheWrapOfItsViewAndFlatProjectionOneWrap) {
  // Distinct offsets per view, so that each view's coordinates differ.
  std::map<int, std::string> f = {{3, "./models/cube.3ds"}, {4, "1"}, {11, "1"}, {12, "100000"}};
  for (int n = 13; n <= 24; ++n) f[n] = std::to_string(10 * n - 100);
  put("six.v3d", part_line(1, f));
  f[4] = "2";
  f[29] = "5";
  put("flat.v3d", part_line(1, f));
  element(0, "six.v3d", 0);
  element(1, "flat.v3d", 1);
  visual_build_meshes(scene(), 2);
  const TextValue record = make_text(part_line(1, f));
  RmWrap* wraps[7] = {};
  for (int k = 1; k <= 6; ++k) wraps[k] = view_wrap(k, record);
  for (int slot : {0, 1}) {
    RmMesh* m = meshes_of(slot);
    ASSERT_EQ(rm_mesh_face_count(m), 12);  // every triangle, once
    std::map<int, int> per_view;
    for (int face = 0; face < 12; ++face) {
      const std::array<float, 9> c = face_corners(m, face);
      FloatTriangle t;
      std::copy(c.begin(), c.end(), &t.vertex[0][0]);
      const int view = slot == 0 ? triangle_view_class(t) : kViewTop;
      ++per_view[view];
      // The face's coordinates are those of its view's wrap, and of no other.
      uint32_t v[3];
      rm_mesh_face_vertices(m, face, v);
      for (int k = 1; k <= 6; ++k) {
        RmFace* probe = rm_face_create();
        for (int i = 0; i < 3; ++i) rm_face_add_vertex(probe, c[3 * i], c[3 * i + 1], c[3 * i + 2]);
        rm_wrap_apply_to_face(wraps[k], probe);
        bool equal = true;
        for (int i = 0; i < 3; ++i) {
          float u, w, pu, pw;
          rm_mesh_texture_coordinates(m, int(v[i]), &u, &w);
          rm_face_texture_coordinates(probe, i, &pu, &pw);
          equal = equal && std::fabs(u - pu) < 1e-5f && std::fabs(w - pw) < 1e-5f;
        }
        EXPECT_EQ(equal, k == view) << "slot " << slot << " face " << face << " view " << k;
        rm_release(probe);
      }
      RmFace* face_object = rm_mesh_face(m, face);
      RmTexture* texture = rm_face_texture(face_object);
      ASSERT_NE(texture, nullptr);
      EXPECT_TRUE(rm_texture_decal_transparency(texture));  // field 11
      rm_release(face_object);
    }
    if (slot == 0) {
      EXPECT_EQ(per_view, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
    }
    rm_release(m);
  }
  for (RmWrap*& w : wraps) rm_release(w);
}

TEST_F(VisualMeshes, ACylindricalWrapCoversTheWholeMesh) {
  put("c.v3d", part_line(1, {{3, "./models/cylinder.3ds"}, {4, "3"}, {29, "1"}, {12, "268435"}, {14, "10"}}));
  element(0, "c.v3d", 0);
  visual_build_meshes(scene(), 1);
  RmMesh* m = meshes_of(0);
  ASSERT_EQ(rm_mesh_face_count(m), 64);
  // Direction 1: the cylinder's axis is y, its seam at +z; v runs down y.
  RmWrap* wrap = rm_wrap_create(RmWrapType::cylinder, nullptr, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, -(10 + 127.5f) / 256.0f,
                                1.0f, -268435 * 3.725e-6f);
  for (int i = 0; i < rm_mesh_vertex_count(m); ++i) {
    const RmVector p = rm_mesh_vertex(m, i);
    RmFace* probe = rm_face_create();
    rm_face_add_vertex(probe, p.x, p.y, p.z);
    rm_wrap_apply_to_face(wrap, probe);
    float u, v, pu, pv;
    rm_mesh_texture_coordinates(m, i, &u, &v);
    rm_face_texture_coordinates(probe, 0, &pu, &pv);
    EXPECT_NEAR(u, pu, 1e-5f);
    EXPECT_NEAR(v, pv, 1e-5f);
    rm_release(probe);
  }
  RmFace* face = rm_mesh_face(m, 0);
  EXPECT_NE(rm_face_texture(face), nullptr);
  rm_release(face);
  rm_release(wrap);
  rm_release(m);
}

TEST_F(VisualMeshes, TestModeDisplayDrawsRandomLightColoursWithoutTextures) {
  put("v.v3d", part_line(1, {{3, "./models/cube.3ds"}, {4, "1"}}) + part_line(1, {{3, "./models/tri.3ds"}, {4, "3"}}));
  element(0, "v.v3d", 0);
  visual_build_meshes(scene(0), 1);
  RmMesh* m = meshes_of(0);
  ASSERT_EQ(rm_mesh_face_count(m), 13);
  for (int f = 0; f < 13; ++f) {
    RmFace* face = rm_mesh_face(m, f);
    const RmColor c = rm_face_color(face);
    for (int shift : {0, 8, 16}) {
      const uint32_t channel = (c >> shift) & 0xFF;
      EXPECT_GE(channel, 127u);
      EXPECT_LE(channel, 255u);
    }
    EXPECT_EQ(rm_face_texture(face), nullptr);
    rm_release(face);
  }
  rm_release(m);
}

TEST_F(VisualMeshes, FrameOneGivesTheBoxAndLaterSlotsShareTheMeshes) {
  put("v.v3d", part_line(1, {{3, "./models/cube.3ds"}}) + part_line(1, {{3, "./models/tri.3ds"}}) +
                   part_line(2, {{3, "./models/two.3ds"}}));
  put("empty.v3d", part_line(2, {{3, "./models/two.3ds"}}));
  EXPECT_EQ(element(0, "v.v3d", 0), 2);
  EXPECT_EQ(element(1, "v.v3d", 2), 2);
  EXPECT_EQ(element(2, "empty.v3d", 4), 2);
  EXPECT_EQ(resource_slot_owner(2), 0);
  EXPECT_EQ(resource_slot_owner(3), 1);
  for (int e = 0; e < 3; ++e)
    for (int32_t& d : element_state(e).dimension) d = 12345;
  visual_build_meshes(scene(), 6);
  // The cube (±0.5) widened by the triangle's scene corners (1, 3, 2) ...
  // (7, 9, 8); frame 2 does not count.
  const int32_t box[6] = {7000, 9000, 8000, -500, -500, -500};
  for (int e : {0, 1}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(0, std::memcmp(element_state(e).dimension, box, sizeof box));
  }
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(slots_[size_t(s)], nullptr) << s;
    EXPECT_EQ(rm_frame_parent(slots_[size_t(s)]), main_);
    EXPECT_EQ(rm_frame_visual_count(slots_[size_t(s)]), s % 2 == 0 ? 2 : 1);
  }
  // The same mesh objects in the owner's and the sharer's frame.
  RmBox a, b;
  ASSERT_TRUE(rm_frame_hierarchy_box(slots_[1], &a));
  ASSERT_TRUE(rm_frame_hierarchy_box(slots_[3], &b));
  EXPECT_EQ(a.max.y, 5.0f);
  EXPECT_EQ(b.max.y, 5.0f);
  // Frame 1 without parts builds nothing: no slot frame, the box untouched
  // (the visual's one frame group is frame 1, so slot 5 is reserved only).
  EXPECT_EQ(slots_[4], nullptr);
  EXPECT_EQ(slots_[5], nullptr);
  EXPECT_EQ(element_state(2).dimension[0], 12345);
}

TEST_F(VisualMeshes, AFrameWithoutVerticesHasAnEmptyBox) {
  // Five chunks, but the face names a vertex that is not there: no triangle
  // in the float form that meshes are built from.
  put("models/none.3ds", model(object("n", {{0, 0, 0}}, {{0, 0, 1}})));
  put("none.v3d", part_line(1, {{3, "./models/none.3ds"}}));
  element(0, "none.v3d", 0);
  for (int32_t& d : element_state(0).dimension) d = 777;
  visual_build_meshes(scene(), 1);
  ASSERT_NE(slots_[0], nullptr);
  for (int32_t d : element_state(0).dimension) EXPECT_EQ(d, 0);
}

// --- Golden frames ------------------------------------------------------------

class VisualGolden : public VisualMeshes {
 protected:
  // The visual of slot 0 turned about y, seen from above and in front. Both
  // scenes get an ambient and a directional light (a render uses the lights of
  // its own scene); the main scene is drawn, then the flat one.
  RgbImage render(float turn_degrees) {
    const int w = 160, h = 120;
    std::vector<uint16_t> pixels(size_t(w) * h, 0);
    RmDevice* device = rm_device_create(w, h);
    rm_device_set_target(device, pixels.data(), w);
    rm_device_set_render_mode(device, kRmRenderModeBlendedTransparency | kRmRenderModeSortedTransparency);
    RmFrame* camera = rm_frame_create(main_);
    rm_frame_set_position(camera, nullptr, 0, 1.0f, -2.0f);
    rm_frame_set_orientation(camera, nullptr, 0, -1.0f, 2.0f, 0, 1, 0);
    RmViewport* viewport = rm_viewport_create(device, camera, 0, 0, w, h);
    rm_viewport_set_field(viewport, 0.3f);
    rm_viewport_set_front(viewport, 0.5f);
    rm_viewport_set_back(viewport, 30.0f);
    RmLight* ambient = rm_light_create_rgb(RmLightType::ambient, 0.35f, 0.35f, 0.35f);
    RmLight* sun = rm_light_create_rgb(RmLightType::directional, 0.8f, 0.8f, 0.8f);
    RmFrame* suns[2];
    RmFrame* scenes[2] = {main_, flat_};
    for (int i = 0; i < 2; ++i) {
      suns[i] = rm_frame_create(scenes[i]);
      rm_frame_set_orientation(suns[i], nullptr, 0.4f, -0.8f, 0.5f, 0, 1, 0);
      rm_frame_add_light(suns[i], sun);
      rm_frame_add_light(scenes[i], ambient);
    }
    const float a = turn_degrees * float(M_PI) / 180.0f;
    rm_frame_set_orientation(slots_[0], nullptr, std::sin(a), 0, std::cos(a), 0, 1, 0);
    rm_viewport_clear(viewport, kRmClearTarget | kRmClearZbuffer);
    rm_viewport_render(viewport, main_);
    rm_viewport_render(viewport, flat_);
    rm_device_update(device);
    for (int i = 0; i < 2; ++i) {
      rm_frame_delete_light(scenes[i], ambient);
      rm_frame_delete_child(scenes[i], suns[i]);
      rm_release(suns[i]);
    }
    rm_frame_delete_child(main_, camera);
    rm_release(sun);
    rm_release(ambient);
    rm_release(viewport);
    rm_release(camera);
    rm_release(device);
    return rgb565_to_image(pixels.data(), w, h, w);
  }
  void expect_golden(const std::string& v3d_line, const std::string& name, float turn = 35) {
    put("g.v3d", v3d_line);
    element(0, "g.v3d", 0);
    visual_build_meshes(scene(0x4), 1);
    ASSERT_NE(slots_[0], nullptr);
    const RgbImage image = render(turn);
    const std::string here = __FILE__;
    const std::string golden = here.substr(0, here.rfind('/')) + "/golden/visual_" + name + ".png";
    // A small tolerance for the rasteriser's own rounding; a wrong view, wrap
    // or colour changes thousands of pixels.
    const auto result = test_support::golden_compare(image, golden, 12, 200);
    EXPECT_TRUE(result.ok) << result.message;
  }
};

// One texture width across a metre, the texture's centre at the origin.
const std::map<int, std::string> kTextured = {{2, "./images/default_.bmp"}, {12, "268435"}};

std::map<int, std::string> textured(std::map<int, std::string> f) {
  f.insert(kTextured.begin(), kTextured.end());
  return f;
}

TEST_F(VisualGolden, ColourOnlyInMetal) {
  expect_golden(part_line(1, {{3, "./models/cube.3ds"}, {4, "0"}, {6, "1"}, {25, "255"}, {26, "160"}, {27, "64"}}),
                "colour_only");
}

TEST_F(VisualGolden, SixViews) { expect_golden(part_line(1, textured({{3, "./models/cube.3ds"}, {4, "1"}})), "six_views"); }

TEST_F(VisualGolden, FlatProjectionFromTheTop) {
  expect_golden(part_line(1, textured({{3, "./models/cube.3ds"}, {4, "2"}, {29, "5"}})), "flat_projection");
}

TEST_F(VisualGolden, CylindricalWrap) {
  expect_golden(part_line(1, textured({{3, "./models/cylinder.3ds"}, {4, "3"}, {29, "1"}})), "cylindrical_wrap");
}

TEST_F(VisualGolden, TranslucentWireframeAndMetal) {
  // Part 1 translucent, so the whole slot frame is in the flat scene; part 2
  // a cylinder drawn as a wireframe inside the half-transparent cube.
  expect_golden(part_line(1, textured({{3, "./models/cube.3ds"}, {4, "1"}, {10, "1"}})) +
                    part_line(1, {{3, "./models/cylinder.3ds"}, {4, "0"}, {5, "0"}}),
                "translucent_wireframe");
}

}  // namespace
