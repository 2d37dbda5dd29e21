// The scene library without pictures: transforms relative to frames and
// through viewports, picks, animation keys, quaternions, lifetimes, mesh
// builder operations, light colours and .x models.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "rm_test_scene.h"
#include "support/test_support.h"

namespace rm_test {
namespace {

constexpr float kEps = 1e-3f;

void expect_near(RmVector a, RmVector b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(RmTransforms, RoundTripsThroughFramesAndViewports) {
  TestScene s;
  RmFrame* parent = rm_frame_create(s.scene);
  rm_frame_set_position(parent, nullptr, 1, 2, 3);
  rm_frame_set_orientation(parent, nullptr, 1, 0.2f, 1, 0.1f, 1, 0);
  RmFrame* child = rm_frame_create(parent);
  RmMatrix scaled;  // scale (2, 1, 0.5), then a position
  scaled.m[0][0] = 2;
  scaled.m[2][2] = 0.5f;
  scaled.m[3][0] = -1, scaled.m[3][1] = 0.5f, scaled.m[3][2] = 4;
  rm_frame_set_transform(child, scaled);
  RmFrame* other = rm_frame_create(s.scene);
  rm_frame_set_position(other, nullptr, -5, 1, 2);
  rm_frame_set_orientation(other, nullptr, 0, -1, 0.3f, 0, 0, 1);
  rm_frame_set_position(s.camera, nullptr, 0.5f, 1, -2);
  rm_frame_set_orientation(s.camera, nullptr, 0.1f, -0.1f, 1, 0, 1, 0);

  std::mt19937 rng(1);
  std::uniform_real_distribution<float> d(-3, 3);
  const RmFrame* frames[] = {nullptr, s.scene, parent, child, other};
  RmVector back;
  for (int i = 0; i < 40; ++i) {
    const RmVector p{d(rng), d(rng), d(rng)};
    for (const RmFrame* f : frames) expect_near(rm_frame_inverse_transform(f, rm_frame_transform(f, p)), p);
    // A position set relative to any other frame reads back relative to it.
    const RmFrame* refs[] = {nullptr, s.scene, parent, other};
    const RmFrame* ref = refs[size_t(i) % 4];
    rm_frame_set_position(child, ref, p.x, p.y, p.z);
    expect_near(rm_frame_position(child, ref), p);
    // Through the viewport: a point in front of the camera and back.
    const RmVector world = rm_frame_transform(s.camera, {p.x, p.y, 6 + p.z});
    ASSERT_TRUE(rm_viewport_inverse_transform(s.viewport, rm_viewport_transform(s.viewport, world), &back));
    expect_near(back, world, 2e-3f);
  }
  // An orientation set relative to a frame reads back relative to it.
  rm_frame_set_orientation(child, other, 0, 0, 1, 1, 1, 0);
  RmVector dir, up;
  rm_frame_orientation(child, other, &dir, &up);
  expect_near(dir, {0, 0, 1});
  expect_near(up, rm_normalize({1, 1, 0}));
  // The scale of the child's own transform went with the new orientation.
  EXPECT_NEAR(rm_length(rm_frame_transform(child, {1, 0, 0}) - rm_frame_transform(child, {0, 0, 0})), 1, kEps);

  // The viewport's projection: the centre of the view, the edge of the field,
  // depth 0 at the front plane and 1 at the back plane.
  rm_frame_set_position(s.camera, nullptr, 0, 0, 0);
  rm_frame_set_orientation(s.camera, nullptr, 0, 0, 1, 0, 1, 0);
  RmVector4 c = rm_viewport_transform(s.viewport, {0, 0, 2});
  EXPECT_NEAR(c.x / c.w, 64, kEps);
  EXPECT_NEAR(c.y / c.w, 48, kEps);
  EXPECT_NEAR(c.w, 2, kEps);
  c = rm_viewport_transform(s.viewport, {1, 0.5f, 2});  // field 0.5 at front 1: x = field · distance
  EXPECT_NEAR(c.x / c.w, 128, kEps);
  EXPECT_NEAR(c.y / c.w, 48 - 32, kEps);
  EXPECT_NEAR(rm_viewport_transform(s.viewport, {0, 0, 1}).z, 0, kEps);
  c = rm_viewport_transform(s.viewport, {0, 0, 50});
  EXPECT_NEAR(c.z / c.w, 1, kEps);
  EXPECT_FALSE(rm_viewport_inverse_transform(s.viewport, {1, 1, 1, 0}, &back));
  rm_release(other);
  rm_release(child);
  rm_release(parent);
}

TEST(RmPick, RaysHitTheNearestFrameFirst) {
  TestScene s;
  RmMesh* box = make_box(1, 1, 1);
  // Slot frames under the scene; A holds its box one level further down.
  RmFrame* a = rm_frame_create(s.scene);
  rm_frame_set_position(a, s.scene, 0, 0, 5);
  RmFrame* a_inner = rm_frame_create(a);
  rm_frame_add_visual(a_inner, box);
  RmFrame* b = rm_frame_create(s.scene);
  rm_frame_set_position(b, s.scene, 0, 0, 10);
  rm_frame_add_visual(b, box);
  RmFrame* hidden = rm_frame_create(s.scene);
  rm_frame_set_position(hidden, s.scene, 3, 0, 8);
  rm_frame_add_visual(hidden, box);
  rm_frame_set_traversal_options(hidden, 0);

  std::vector<RmPick> picks = rm_viewport_pick(s.viewport, 64, 48);
  ASSERT_EQ(picks.size(), 4u);  // both sides of both boxes
  ASSERT_EQ(picks[0].frames.size(), 3u);
  EXPECT_EQ(picks[0].frames[0], s.scene);
  EXPECT_EQ(picks[0].frames[1], a);
  EXPECT_EQ(picks[0].frames[2], a_inner);
  EXPECT_EQ(picks[0].mesh, box);
  EXPECT_NEAR(picks[0].position.z, 4, 0.01f);
  EXPECT_EQ(picks[2].frames[1], b);
  EXPECT_NEAR(picks[2].position.z, 9, 0.01f);
  EXPECT_LT(picks[0].distance, picks[1].distance);

  // The hidden box is not picked until picking is enabled on its frame.
  const RmVector4 h = rm_viewport_transform(s.viewport, {3, 0, 7});
  EXPECT_TRUE(rm_viewport_pick(s.viewport, int(h.x / h.w), int(h.y / h.w)).empty());
  rm_frame_set_traversal_options(hidden, kRmFramePickEnable);
  picks = rm_viewport_pick(s.viewport, int(h.x / h.w), int(h.y / h.w));
  ASSERT_FALSE(picks.empty());
  EXPECT_EQ(picks[0].frames[1], hidden);

  // A ray given in another frame's coordinates: the hit comes back in them.
  RmFrame* ref = rm_frame_create(s.scene);
  rm_frame_set_position(ref, s.scene, 0, 10, 5);
  rm_frame_set_orientation(ref, s.scene, 0, -1, 0, 0, 0, 1);  // looking down
  picks = rm_frame_ray_pick(s.scene, ref, {0, 0, 0}, {0, 0, 1});
  ASSERT_FALSE(picks.empty());
  EXPECT_EQ(picks[0].frames[1], a);
  expect_near(picks[0].position, {0, 0, 9});  // the top of box A, 9 units below
  EXPECT_NEAR(picks[0].distance, 9, kEps);
  rm_release(ref);
  rm_release(hidden);
  rm_release(b);
  rm_release(a_inner);
  rm_release(a);
  rm_release(box);
}

float position_x(RmAnimation* a, float t) {
  RmVector p;
  EXPECT_TRUE(rm_animation_position_at(a, t, &p));
  return p.x;
}

TEST(RmAnimation, LinearAndSplinePositionKeys) {
  RmFrame* scene = rm_frame_create(nullptr);
  RmFrame* f = rm_frame_create(scene);
  RmAnimation* a = rm_animation_create();
  rm_animation_set_frame(a, f);
  rm_animation_set_options(a, kRmAnimationClosed | kRmAnimationLinearPosition | kRmAnimationPosition);
  rm_animation_add_position_key(a, 0, 0, 0, 0);
  rm_animation_add_position_key(a, 10, 1000, 0, 0);
  rm_animation_set_time(a, 5);
  EXPECT_FLOAT_EQ(rm_frame_position(f, scene).x, 500);
  // Closed: time wraps round the keys' span.
  EXPECT_FLOAT_EQ(position_x(a, 15), 500);
  EXPECT_FLOAT_EQ(position_x(a, -2.5f), 750);
  // Open: the end keys hold.
  rm_animation_set_options(a, kRmAnimationOpen | kRmAnimationLinearPosition | kRmAnimationPosition);
  EXPECT_FLOAT_EQ(position_x(a, 15), 1000);
  EXPECT_FLOAT_EQ(position_x(a, -3), 0);
  // A key at a keyed time replaces it; deleting a time removes it.
  rm_animation_add_position_key(a, 10, 2000, 0, 0);
  EXPECT_EQ(rm_animation_key_count(a), 2);
  EXPECT_FLOAT_EQ(position_x(a, 5), 1000);
  rm_animation_delete_key(a, 10);
  EXPECT_EQ(rm_animation_key_count(a), 1);
  EXPECT_FLOAT_EQ(position_x(a, 5), 0);

  // A spline through 0, 1000, 0, 500 passes through every key, bends away
  // from the straight lines, and has no corner at the inner keys.
  rm_animation_add_position_key(a, 10, 1000, 0, 0);
  rm_animation_add_position_key(a, 20, 0, 0, 0);
  rm_animation_add_position_key(a, 30, 500, 0, 0);
  for (uint32_t closing : {kRmAnimationOpen, kRmAnimationClosed}) {
    rm_animation_set_options(a, closing | kRmAnimationSplinePosition | kRmAnimationPosition);
    const float keys[][2] = {{0, 0}, {10, 1000}, {20, 0}};
    for (auto& k : keys) EXPECT_NEAR(position_x(a, k[0]), k[1], 0.01f);
    EXPECT_GT(position_x(a, 14), 500.0f + 100);  // the linear path gives 600 there; the curve runs higher
    for (float t : {10.0f, 20.0f}) {
      const float left = (position_x(a, t) - position_x(a, t - 0.01f)) / 0.01f;
      const float right = (position_x(a, t + 0.01f) - position_x(a, t)) / 0.01f;
      EXPECT_NEAR(left, right, std::max(2.0f, std::fabs(left) * 0.02f)) << "at " << t;
    }
  }
  // Without position keys nothing moves.
  RmAnimation* empty = rm_animation_create();
  rm_animation_set_frame(empty, f);
  rm_frame_set_position(f, scene, 7, 8, 9);
  rm_animation_set_time(empty, 3);
  expect_near(rm_frame_position(f, scene), {7, 8, 9});
  rm_release(empty);
  rm_release(a);
  rm_release(f);
  rm_release(scene);
}

TEST(RmAnimation, ScaleAndRotateKeysSetTheFrameAtTheirTime) {
  RmFrame* scene = rm_frame_create(nullptr);
  RmFrame* f = rm_frame_create(scene);
  rm_frame_set_position(f, scene, 1, 2, 3);
  RmAnimation* a = rm_animation_create();
  rm_animation_set_options(a, kRmAnimationScaleAndRotation);
  rm_animation_add_scale_key(a, 0, 2, 1, 1);
  rm_animation_add_rotate_key(a, 0, rm_quaternion_from_rotation({0, 1, 0}, 1.5707963f));
  rm_animation_set_frame(a, f);
  rm_animation_set_time(a, 0);
  rm_animation_delete_key(a, 0);
  EXPECT_EQ(rm_animation_key_count(a), 0);
  // x is doubled, then turned a quarter about y: +x goes to +z. The
  // position is kept.
  expect_near(rm_frame_transform(f, {1, 0, 0}), {1, 2, 5});
  expect_near(rm_frame_transform(f, {0, 0, 1}), {0, 2, 3});
  // An orientation set afterwards replaces rotation and scale.
  rm_frame_set_orientation(f, scene, 0, 0, 1, 0, 1, 0);
  expect_near(rm_frame_transform(f, {1, 0, 0}), {2, 2, 3});

  // A set drives all of its animations.
  RmAnimationSet* set = rm_animation_set_create();
  RmAnimation* b = rm_animation_create();
  rm_animation_set_frame(b, f);
  rm_animation_add_position_key(b, 0, 0, 0, 0);
  rm_animation_add_position_key(b, 4, 4, 0, 0);
  rm_animation_set_add(set, b);
  rm_animation_set_set_time(set, 1);
  expect_near(rm_frame_position(f, scene), {1, 0, 0});
  rm_release(b);
  rm_release(set);
  rm_release(a);
  rm_release(f);
  rm_release(scene);
}

// The turns of the engine's integer orientation, in floating point: about X,
// then Z, then Y, each applied to the vector.
RmVector turn_xzy(RmVector v, float ax, float ay, float az) {
  RmVector r = v;
  r = {r.x, std::cos(ax) * r.y - std::sin(ax) * r.z, std::sin(ax) * r.y + std::cos(ax) * r.z};
  r = {std::cos(az) * r.x - std::sin(az) * r.y, std::sin(az) * r.x + std::cos(az) * r.y, r.z};
  r = {std::cos(ay) * r.x - std::sin(ay) * r.z, r.y, std::sin(ay) * r.x + std::cos(ay) * r.z};
  return r;
}

TEST(RmQuaternion, RotationAndProductFollowTheOrientationConvention) {
  const float t = 0.7f;
  expect_near(rm_quaternion_rotate(rm_quaternion_from_rotation({0, 1, 0}, t), {0, 0, 1}), {-std::sin(t), 0, std::cos(t)});
  expect_near(rm_quaternion_rotate(rm_quaternion_from_rotation({1, 0, 0}, t), {0, 1, 0}), {0, std::cos(t), -std::sin(t)});
  expect_near(rm_quaternion_rotate(rm_quaternion_from_rotation({0, 0, 2}, t), {1, 0, 0}), {std::cos(t), -std::sin(t), 0});
  // (qX · qZ) · qY with the X and Z angles negated turns vectors as the
  // integer orientation does: about X, then Z, then Y.
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
  for (int i = 0; i < 20; ++i) {
    const float ax = angle(rng), ay = angle(rng), az = angle(rng);
    const RmQuaternion q = rm_quaternion_multiply(
        rm_quaternion_multiply(rm_quaternion_from_rotation({1, 0, 0}, -ax), rm_quaternion_from_rotation({0, 0, 1}, -az)),
        rm_quaternion_from_rotation({0, 1, 0}, ay));
    for (RmVector v : {RmVector{0, 0, 1}, RmVector{0, 1, 0}, RmVector{1, 0, 0}})
      expect_near(rm_quaternion_rotate(q, v), turn_xzy(v, ax, ay, az));
  }
  // Halfway between two rotations about one axis is the rotation by the mean.
  const RmQuaternion h = rm_quaternion_slerp(rm_quaternion_from_rotation({0, 1, 0}, 0.2f),
                                             rm_quaternion_from_rotation({0, 1, 0}, 1.0f), 0.5f);
  expect_near(rm_quaternion_rotate(h, {0, 0, 1}), {-std::sin(0.6f), 0, std::cos(0.6f)});
}

TEST(RmWrap, AxesAreThoseOfAFrameWithTheSameDirectionAndUp) {
  // Direction and up of a frame turned by some angle: a flat wrap with the
  // same two vectors gives u along the frame's x axis and v along its y axis,
  // so a picture is not mirrored whichever way the wrap faces.
  for (const auto& [d, up] : {std::pair{RmVector{0, 0, 1}, RmVector{0, 1, 0}}, {RmVector{0, 0, -1}, RmVector{0, -1, 0}},
                              {RmVector{1, 0, 0}, RmVector{0, -1, 0}}, {RmVector{0.6f, 0, 0.8f}, RmVector{0, 1, 0}}}) {
    RmFrame* frame = rm_frame_create(nullptr);
    rm_frame_set_orientation(frame, nullptr, d.x, d.y, d.z, up.x, up.y, up.z);
    const RmMatrix m = rm_frame_transform_matrix(frame);
    const RmVector x{m.m[0][0], m.m[0][1], m.m[0][2]}, y{m.m[1][0], m.m[1][1], m.m[1][2]};
    RmWrap* wrap = rm_wrap_create(RmWrapType::flat, nullptr, 0, 0, 0, d.x, d.y, d.z, up.x, up.y, up.z, 0, 0, 1, 1);
    RmMesh* mesh = rm_mesh_create();
    rm_mesh_add_vertex(mesh, x.x, x.y, x.z);
    rm_mesh_add_vertex(mesh, y.x, y.y, y.z);
    rm_wrap_apply_to_mesh(wrap, mesh);
    float u, v;
    rm_mesh_texture_coordinates(mesh, 0, &u, &v);
    EXPECT_NEAR(u, 1, kEps);
    EXPECT_NEAR(v, 0, kEps);
    rm_mesh_texture_coordinates(mesh, 1, &u, &v);
    EXPECT_NEAR(u, 0, kEps);
    EXPECT_NEAR(v, 1, kEps);
    rm_release(mesh);
    rm_release(wrap);
    rm_release(frame);
  }
}

int g_destroyed = 0;
void count_destroy(void*) { ++g_destroyed; }

TEST(RmLifetime, ContainersHoldWhatTheyUseAndReleaseClearsReferences) {
  const int before = rm_live_objects();
  g_destroyed = 0;
  RmFrame* scene = rm_frame_create(nullptr);
  RmFrame* slot = rm_frame_create(scene);
  RmMesh* mesh = make_box(1, 1, 1);
  Picture pic = checker(8);
  RmTexture* tex = rm_texture_create(pic.image);
  rm_mesh_set_texture(mesh, tex);
  RmLight* light = rm_light_create_rgb(RmLightType::point, 1, 1, 1);
  rm_frame_add_visual(slot, mesh);
  rm_frame_add_visual(slot, mesh);  // once only
  rm_frame_add_light(slot, light);
  rm_add_destroy_callback(slot, count_destroy, nullptr);
  EXPECT_EQ(rm_frame_visual_count(slot), 1);
  // The caller's references go first; the objects live on in the scene.
  rm_release(tex);
  rm_release(mesh);
  rm_release(light);
  rm_release(slot);
  EXPECT_EQ(tex, nullptr);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(rm_frame_child_count(scene), 1);
  rm_release(scene);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(rm_live_objects(), before);
  // Releasing a cleared reference does nothing.
  rm_release(scene);
  // A frame cannot become its own ancestor.
  RmFrame* p = rm_frame_create(nullptr);
  RmFrame* c = rm_frame_create(p);
  rm_frame_add_child(c, p);
  EXPECT_EQ(rm_frame_parent(p), nullptr);
  rm_release(c);
  rm_release(p);
  EXPECT_EQ(rm_live_objects(), before);
}

TEST(RmMesh, NormalsBoxesVerticesAndFrameContent) {
  RmMesh* box = make_box(1, 2, 3);
  EXPECT_EQ(rm_mesh_face_count(box), 12);
  EXPECT_EQ(rm_mesh_vertex_count(box), 36);  // faces from face objects bring their own vertices
  RmBox b;
  ASSERT_TRUE(rm_mesh_box(box, &b));
  expect_near(b.min, {-1, -2, -3});
  expect_near(b.max, {1, 2, 3});
  // Crease 0: every corner keeps its face's normal. Without a crease limit,
  // corners at one place average the three sides that meet there.
  rm_mesh_generate_normals(box, 0, kRmNormalsPrecompact | kRmNormalsUseCreaseAngle);
  uint32_t v[3];
  ASSERT_TRUE(rm_mesh_face_vertices(box, 0, v));
  expect_near(rm_mesh_normal(box, 0), {0, 0, -1});
  rm_mesh_generate_normals(box, 0, kRmNormalsPrecompact);
  const RmVector corner = rm_mesh_vertex(box, int(v[0]));
  const RmVector n = rm_mesh_normal(box, 0);
  expect_near(n, rm_normalize({corner.x > 0 ? 1.0f : -1.0f, corner.y > 0 ? 1.0f : -1.0f, corner.z > 0 ? 1.0f : -1.0f}));
  // Without precompacting, no two faces share a vertex: face normals again.
  rm_mesh_generate_normals(box, 3.2f, kRmNormalsUseCreaseAngle);
  expect_near(rm_mesh_normal(box, 0), {0, 0, -1});
  // Vertices can be read and moved; scale moves them all.
  rm_mesh_set_vertex(box, 0, 5, 6, 7);
  expect_near(rm_mesh_vertex(box, 0), {5, 6, 7});
  rm_mesh_scale(box, 2, 2, 2);
  expect_near(rm_mesh_vertex(box, 0), {10, 12, 14});
  // Out-of-range and non-finite input changes nothing.
  rm_mesh_set_vertex(box, 99, 1, 1, 1);
  rm_mesh_set_vertex(box, 0, std::nanf(""), 0, 0);
  expect_near(rm_mesh_vertex(box, 0), {10, 12, 14});
  const uint32_t bad[3] = {0, 1, 999};
  EXPECT_EQ(rm_mesh_add_face_indexed(box, bad, nullptr), kRmNoIndex);

  // A frame's content, with its children in the frame's coordinates.
  RmFrame* top = rm_frame_create(nullptr);
  rm_frame_set_position(top, nullptr, 100, 0, 0);  // not part of the frame's own coordinates
  RmFrame* kid = rm_frame_create(top);
  rm_frame_set_position(kid, top, 0, 10, 0);
  RmMesh* unit = make_box(1, 1, 1);
  rm_frame_add_visual(top, unit);
  rm_frame_add_visual(kid, unit);
  RmMesh* copy = rm_mesh_create();
  rm_mesh_add_frame(copy, top);
  EXPECT_EQ(rm_mesh_face_count(copy), 24);
  ASSERT_TRUE(rm_mesh_box(copy, &b));
  expect_near(b.min, {-1, -1, -1});
  expect_near(b.max, {1, 11, 1});
  RmBox hb;
  ASSERT_TRUE(rm_frame_hierarchy_box(top, &hb));
  expect_near(hb.max, b.max);
  rm_release(copy);
  rm_release(unit);
  rm_release(kid);
  rm_release(top);
  rm_release(box);
}

TEST(RmLight, ColourChannelsReadBackAsSet) {
  RmLight* l = rm_light_create_rgb(RmLightType::point, 0, 0, 0);
  for (int c = 0; c < 256; ++c) {
    rm_light_set_color_rgb(l, float(c) / 255.0f, float(255 - c) / 255.0f, float(c / 2) / 255.0f);
    EXPECT_EQ(rm_light_color(l), 0xFF000000u | uint32_t(c) << 16 | uint32_t(255 - c) << 8 | uint32_t(c / 2));
  }
  EXPECT_EQ(rm_light_create_rgb(RmLightType(9), 1, 1, 1), nullptr);
  rm_release(l);
}

struct Loaded {
  int frames = 0, meshes = 0, sets = 0, faces = 0;
  std::vector<RmFrame*> kept_frames;
  std::vector<RmAnimationSet*> kept_sets;
};

int faces_under(const RmFrame* f) {
  RmMesh* m = rm_mesh_create();
  rm_mesh_add_frame(m, f);
  const int n = rm_mesh_face_count(m);
  rm_release(m);
  return n;
}

void on_loaded(const RmLoaded& o, void* arg) {
  auto* l = static_cast<Loaded*>(arg);
  if (o.kind == RmLoadedKind::frame) {
    ++l->frames;
    l->faces += faces_under(o.frame);
    l->kept_frames.push_back(rm_add_ref(o.frame));
  } else if (o.kind == RmLoadedKind::mesh) {
    ++l->meshes;
    l->faces += rm_mesh_face_count(o.mesh);
  } else {
    ++l->sets;
    l->kept_sets.push_back(rm_add_ref(o.animation_set));
  }
}

TEST(RmLoad, XFilesBecomeFramesMeshesAndAnimationSets) {
  REQUIRE_ASSETS();
  const int before = rm_live_objects();
  RmContext* rm = rm_create();
  rm_add_search_path(rm, test_support::assets_folder() + "x");
  // The same cube in three forms.
  for (const char* name : {"test_cube_text.x", "test_cube_binary.x", "test_cube_compressed.x"}) {
    SCOPED_TRACE(name);
    Loaded l;
    ASSERT_TRUE(rm_load(rm, name, on_loaded, &l, nullptr, nullptr));
    EXPECT_EQ(l.faces, 12);
    RmMesh* mesh = rm_mesh_create();
    ASSERT_TRUE(rm_mesh_load(rm, mesh, name, nullptr, nullptr));
    EXPECT_EQ(rm_mesh_face_count(mesh), 12);
    rm_release(mesh);
    for (RmFrame*& f : l.kept_frames) rm_release(f);
  }
  // Animation sets move the frames they name: anim_test.x animates four
  // frames; the third (joint1) holds one rotation throughout.
  Loaded l;
  ASSERT_TRUE(rm_load(rm, "anim_test.x", on_loaded, &l, nullptr, nullptr));
  ASSERT_EQ(l.sets, 1);
  EXPECT_EQ(l.frames, 3);
  RmAnimationSet* set = l.kept_sets[0];
  ASSERT_EQ(rm_animation_set_count(set), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(rm_animation_frame(rm_animation_set_animation(set, i)), nullptr);
    EXPECT_GT(rm_animation_key_count(rm_animation_set_animation(set, i)), 0);
  }
  rm_animation_set_set_time(set, 12);
  RmQuaternion q;
  q.s = -0.509518f;
  q.v = {0.490298f, 0.509518f, 0.490298f};
  const RmMatrix want = rm_quaternion_matrix(q);
  const RmMatrix got = rm_frame_transform_matrix(rm_animation_frame(rm_animation_set_animation(set, 2)));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-3f);
  for (RmFrame*& f : l.kept_frames) rm_release(f);
  for (RmAnimationSet*& s : l.kept_sets) rm_release(s);
  EXPECT_FALSE(rm_load(rm, "missing.x", on_loaded, &l, nullptr, nullptr));
  rm_release(rm);
  EXPECT_EQ(rm_live_objects(), before);
}

}  // namespace
}  // namespace rm_test
