// The scene set-up from element records and resources: device settings,
// root scenes, cameras with the display scale and closeness, lights, flat
// shapes and their square textures, the texture cache, the teardown; the
// per-frame update (visibility, the integer orientation, the transform
// animation, .x animation times, rectangle fills); the scene instructions.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "brain/instruction_table.h"
#include "core/host_input.h"
#include "scene_graph_fixture.h"
#include "simulation/simulation.h"

namespace scene_test {
namespace {

// Tolerance for positions and axis lengths read back through frame transforms. Orientation
// comparisons below use wider ones, 1e-3 and 2e-3, because they set table integers or quaternion
// results against floats.
constexpr float kEps = 1e-4f;

// Looks an instruction up by name in the instruction table, so the tests call the routine
// registered there rather than a C++ function directly. Routines take five arguments; the tests
// pass 0 for those an instruction has no use for.
Routine routine(const char* name) {
  const int row = instruction_find(name);
  EXPECT_GE(row, 0) << name;
  return instruction_row(row).routine;
}

// --- Set-up ------------------------------------------------------------------------

TEST_F(SceneGraphTest, DeviceAndRootScenesFollowTheQualityWordAndTheSettings) {
  // Both rows keep 0x4, the fixture's own quality word. The second row adds four more bits
  // together, so this test shows their joint effect and not which bit drives which setting.
  struct Case {
    uint32_t quality;
    bool dither, linear, fog;
    uint32_t render_mode;
  } cases[] = {
      {.quality = 0x4, .dither = false, .linear = false, .fog = false, .render_mode = 3},
      {.quality = 0x4 | 0x8 | 0x10 | 0x20 | 0x40, .dither = true, .linear = true, .fog = true, .render_mode = 19},
  };
  scene_settings.fog_start = 2560;  // 5 scene units
  // Fog distances are stored in 1/512 of a scene unit: 7680 / 512 = 15, the end expected below.
  scene_settings.fog_end = 7680;
  set_background(0xFF204060u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    // The quality word has to be in place before scene_setup, which turns it into device and scene
    // state. The teardown at the end of the pass lets the next row build from nothing.
    config_state.quality_word = c.quality;
    scene_setup();
    const SceneGraph& g = scene_graph;
    EXPECT_EQ(rm_device_dither(g.device), c.dither);
    EXPECT_EQ(rm_device_texture_quality(g.device), c.linear ? RmTextureQuality::linear : RmTextureQuality::nearest);
    EXPECT_EQ(rm_device_render_mode(g.device), c.render_mode);
    EXPECT_EQ(rm_device_quality(g.device), uint32_t(kRmRenderGouraud));
    // The background scene stays without fog in both rows, although it is given the same fog
    // colour as the other two.
    EXPECT_FALSE(rm_frame_scene_fog_enable(g.background_scene));
    EXPECT_EQ(rm_frame_scene_fog_enable(g.main_scene), c.fog);
    EXPECT_EQ(rm_frame_scene_fog_enable(g.flat_scene), c.fog);
    EXPECT_EQ(rm_frame_sort_mode(g.background_scene), RmSortMode::front_to_back);
    EXPECT_EQ(rm_frame_sort_mode(g.main_scene), RmSortMode::front_to_back);
    // Only the flat scene draws from back to front. Its shapes have clear pixels, so what lies
    // behind them has to be drawn first.
    EXPECT_EQ(rm_frame_sort_mode(g.flat_scene), RmSortMode::back_to_front);
    for (RmFrame* scene : {g.main_scene, g.flat_scene}) {
      float start, end, density;
      rm_frame_scene_fog_params(scene, &start, &end, &density);
      EXPECT_FLOAT_EQ(start, 5.0f);
      EXPECT_FLOAT_EQ(end, 15.0f);
    }
    for (RmFrame* scene : {g.background_scene, g.main_scene, g.flat_scene}) {
      EXPECT_EQ(rm_frame_scene_background(scene), 0xFF204060u);
      EXPECT_EQ(rm_frame_scene_fog_color(scene), 0xFF204060u);
    }
    EXPECT_NE(g.transform_animation, nullptr);
    scene_teardown();
  }
}

TEST_F(SceneGraphTest, CameraViewportsTakeTheDisplayScaleClosenessAndClipDistance) {
  struct Case {
    int32_t mode, closeness;
    int x, y, w, h;
    float front;
    int32_t stored_closeness;
  } cases[] = {
      {1, 100, 10, 20, 300, 200, 1.0f, 100},   // 640 x 480: as in the camera block
      {16, 100, 16, 32, 480, 320, 1.0f, 100},  // 1024 x 768: 160 %
      {4, 100, 12, 25, 375, 250, 1.0f, 100},   // 800 x 600: 125 %
      {1, 0, 10, 20, 300, 200, 1.0f, 100},     // closeness 0 and 150 are 100
      {1, 150, 10, 20, 300, 200, 1.0f, 100},
      {1, 50, 10, 20, 300, 200, 0.5f, 50},
  };
  // Differs from the fixture's 30, so the back plane check below cannot pass on the default.
  scene_settings.clip_distance = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " closeness " << c.closeness);
    // Starts each row with empty tables, so its camera is again element 0 in slot 0. Without this
    // the cameras of earlier rows would still be listed and would be set up again.
    elements.last = -1;
    resource_table.count = 0;
    config_state.display_mode_code = c.mode;
    // Assigned anew in each pass because scene_setup writes the corrected value back into the
    // settings, as the stored_closeness check shows.
    scene_settings.closeness_factor = c.closeness;
    const ElementState& cam = camera(10, 20, 300, 200, -480);
    scene_setup();
    RmViewport* vp = scene_graph.slot_viewports[slot_of(cam)];
    ASSERT_NE(vp, nullptr);
    int x, y, w, h;
    rm_viewport_rect(vp, &x, &y, &w, &h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_FLOAT_EQ(rm_viewport_front(vp), c.front);
    // The field shrinks with the front plane: 240 / 480 = 0.5 at front 1.0 and 0.25 at front 0.5.
    // The ratio of the two stays 0.5, so closeness moves the near plane without changing the angle
    // of view.
    EXPECT_FLOAT_EQ(rm_viewport_field(vp), 240.0f * c.front / 480.0f);
    EXPECT_FLOAT_EQ(rm_viewport_back(vp), 40.0f);
    EXPECT_EQ(scene_settings.closeness_factor, c.stored_closeness);
    EXPECT_EQ(rm_viewport_camera(vp), frame_of(cam));
    EXPECT_EQ(rm_frame_parent(frame_of(cam)), scene_graph.main_scene);
    scene_teardown();
  }
}

// Covers three light records: one shining, one switched off and one hidden. Being off is seen in
// the light's colour at set-up, while being hidden is seen in the traversal options of its frames
// after an update.
TEST_F(SceneGraphTest, LightsAreMadeFromTheirEntryAndShineInBothScenes) {
  const ElementState& spot = light("2/255-128-0/512");
  ElementState& off = light("1/200-200-200/1023");
  // Cleared before scene_setup, since that is where the light's colour is chosen from the on flag.
  off.flags &= ~kFlagOn;
  ElementState& hidden = light("9/10-20-30/0");  // a type beyond 0..4 is a point light
  hidden.flags &= ~kFlagVisible;
  scene_setup();
  const SceneGraph& g = scene_graph;

  RmLight* s = g.slot_lights[slot_of(spot)];
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(rm_light_type(s), RmLightType::spot);
  EXPECT_EQ(rm_light_color(s), 0xFFFF8000u);
  EXPECT_FLOAT_EQ(rm_light_constant_attenuation(s), 0);
  // Intensity counts against 1024: (1024 - 512) / 1024 = 0.5 here, and 1023 gives the 1/1024
  // expected further down. A higher intensity therefore means less falloff with distance.
  EXPECT_FLOAT_EQ(rm_light_linear_attenuation(s), 0.5f);
  EXPECT_FLOAT_EQ(rm_light_quadratic_attenuation(s), 0);
  EXPECT_FLOAT_EQ(rm_light_penumbra(s), 1.5f);
  EXPECT_FLOAT_EQ(rm_light_umbra(s), 0);
  EXPECT_FLOAT_EQ(rm_light_range(s), 30);
  EXPECT_EQ(rm_frame_parent(frame_of(spot)), g.main_scene);
  EXPECT_EQ(rm_frame_light_count(frame_of(spot)), 1);
  // A light reaches only the scene its frame hangs in, and flat shapes live in a root scene of
  // their own. The twin frame brings the light there, so both frames must be kept in step.
  EXPECT_EQ(rm_frame_parent(g.light_twins[slot_of(spot)]), g.flat_scene);
  EXPECT_EQ(rm_frame_light_count(g.light_twins[slot_of(spot)]), 1);

  // Off at set-up: black. Intensity 1023 is almost no attenuation.
  EXPECT_EQ(rm_light_color(g.slot_lights[slot_of(off)]), 0xFF000000u);
  EXPECT_FLOAT_EQ(rm_light_linear_attenuation(g.slot_lights[slot_of(off)]), 1.0f / 1024);
  // On but hidden: the light has its colour, its frames are hidden.
  RmLight* h = g.slot_lights[slot_of(hidden)];
  EXPECT_EQ(rm_light_type(h), RmLightType::point);
  EXPECT_EQ(rm_light_color(h), 0xFF0A141Eu);
  scene_frame_update();
  // Both frames of a hidden light have to be switched off. If the twin were left on, the light
  // would go on shining on the flat shapes.
  EXPECT_EQ(rm_frame_traversal_options(frame_of(hidden)), 0u);
  EXPECT_EQ(rm_frame_traversal_options(g.light_twins[slot_of(hidden)]), 0u);
  EXPECT_EQ(rm_frame_traversal_options(frame_of(spot)), 3u);
  EXPECT_EQ(rm_frame_traversal_options(g.light_twins[slot_of(spot)]), 3u);
}

// The side of the square texture is the picture's width. A 16 x 8 picture gets 8 clear rows added
// below it, and an 8 x 16 picture is cut to its upper 8 x 8. The missing rows must be filled in
// and not read from beyond the pixel data.
TEST_F(SceneGraphTest, FlatShapeTexturesAreSquareDecalsThatNeverReadPastThePicture) {
  // A wide picture (16 x 8) and a tall one (8 x 16), colour 1 everywhere.
  const std::vector<uint32_t> palette = {0x000000, 0xF0A000};
  const ElementState& wide = flat_shape(16, 8, std::vector<uint8_t>(16 * 8, 1), palette, 0, 0, 5);
  const ElementState& tall = flat_shape(8, 16, std::vector<uint8_t>(8 * 16, 1), palette, 0, 0, 5);
  // The same file again: a shared slot gets a texture of its own over the same pixels.
  const int32_t shared_slot = resource_table.count++;
  // The first flat_shape call ran with a resource count of 0, so its file is f0.pcx. Loading that
  // path into a new slot makes two slots share one picture.
  load_flat_shape(path("flats/f0.pcx"), shared_slot, 1);
  const ElementState& shared = element_at_slot(shared_slot);
  config_state.quality_word |= 0x80;  // HIGH QUALITY TEXTURES
  scene_setup();
  const SceneGraph& g = scene_graph;

  RmTexture* t = g.slot_textures[slot_of(wide)];
  ASSERT_NE(t, nullptr);
  const RmImage* im = rm_texture_image(t);
  EXPECT_EQ(im->width, 16);
  EXPECT_EQ(im->height, 16);
  // The picture has been through 16-bit pixels, so only the upper five bits of each channel are
  // compared. 0xF0, 0xA0 and 0 have no lower bits to lose, and the mask on the left drops the
  // alpha byte.
  EXPECT_EQ(image_pixel_argb(*im, 3, 7) & 0xFFFFFF, 0xF0A000u & 0xF8F8F8u);
  // Row 7 is the last row of the picture and row 8 the first one added, so these two checks sit on
  // either side of the edge.
  EXPECT_EQ(image_pixel_argb(*im, 3, 8), 0u) << "rows below a wide picture are clear";
  EXPECT_EQ(image_pixel_argb(*im, 15, 15), 0u);
  const RmImage* tall_im = rm_texture_image(g.slot_textures[slot_of(tall)]);
  EXPECT_EQ(tall_im->width, 8);
  EXPECT_EQ(tall_im->height, 8);

  float w, h;
  rm_texture_decal_size(t, &w, &h);
  EXPECT_FLOAT_EQ(w, 3.2f);
  EXPECT_FLOAT_EQ(h, 3.2f);
  int ox, oy;
  rm_texture_decal_origin(t, &ox, &oy);
  // The origin is the middle of the 16 x 16 texture, not of the 16 x 8 picture, whose own middle
  // row would be 4.
  EXPECT_EQ(ox, 8);
  EXPECT_EQ(oy, 8);
  EXPECT_TRUE(rm_texture_decal_scale(t));
  EXPECT_TRUE(rm_texture_decal_transparency(t));
  EXPECT_EQ(rm_texture_decal_transparent_color(t), 0u);
  int importance;
  uint32_t flags;
  rm_texture_cache_options(t, &importance, &flags);
  EXPECT_EQ(flags, 32u);
  EXPECT_EQ(rm_frame_parent(frame_of(wide)), g.flat_scene);
  EXPECT_EQ(rm_frame_visual_count(frame_of(wide)), 1);

  RmTexture* st = g.slot_textures[slot_of(shared)];
  ASSERT_NE(st, nullptr);
  EXPECT_NE(st, t);
  // The two textures are separate objects over one pixel buffer, so that buffer has to outlive
  // both of them.
  EXPECT_EQ(rm_texture_image(st)->pixels, im->pixels);

  // Each frame the decal is the element's flat scale.
  ElementState& e = element_state(0);
  // The size from set-up holds only until the first update, which replaces it with the element's
  // scale over 1000: 2000 gives 2.0 and 500 gives 0.5.
  e.scale_x = 2000;
  e.scale_y = 500;
  scene_frame_update();
  rm_texture_decal_size(t, &w, &h);
  EXPECT_FLOAT_EQ(w, 2.0f);
  EXPECT_FLOAT_EQ(h, 0.5f);
}

// Three lookups leave two cache entries. The repeated name returns the pointer made the first
// time, while the missing file gets a texture of its own with the kit picture's width. Teardown
// empties the cache, so pointers from a lookup must not be kept beyond it.
TEST_F(SceneGraphTest, TheTextureCacheLoadsEachNameOnceAndFallsBackToTheKitTexture) {
  scene_setup();
  const TextValue name = path("images/default_.bmp");
  RmTexture* a = scene_texture_lookup(name);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(scene_texture_lookup(name), a);
  RmTexture* missing = scene_texture_lookup(path("images/none.bmp"));
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(missing, a);
  EXPECT_EQ(rm_texture_image(missing)->width, rm_texture_image(a)->width);
  EXPECT_EQ(scene_graph.texture_cache_count, 2);
  scene_teardown();
  EXPECT_EQ(scene_graph.texture_cache_count, 0);
}

// Builds a scene with a camera, a light, a flat shape and a visual, rebuilds it without a teardown
// in between, then takes it down. The live object counts show a leak, and the table checks show a
// pointer left behind.
TEST_F(SceneGraphTest, TeardownReleasesEveryObjectAndClearsEveryReference) {
  camera(0, 0, 160, 120);
  light("3/255-255-255/0");
  flat_shape(2, 2, {1, 1, 1, 1}, {0, 0xFFFFFF}, 0, 0, 4);
  visual(colour_cube(255, 0, 0), 0, 0, 5);
  scene_setup({true, nullptr});  // the editor scene: marker frames too
  const int with_scene = rm_live_objects();
  // A second set-up tears the first scene down before it builds.
  scene_setup();
  // The editor scene has three marker frames with a mesh each, so the plain scene has six objects
  // fewer. Had the first scene not been released, the count would have risen instead.
  EXPECT_EQ(rm_live_objects(), with_scene - 3 * 2) << "the second scene has no marker frames and meshes";
  scene_teardown();
  const SceneGraph& g = scene_graph;
  EXPECT_FALSE(g.built);
  for (const void* p : {(const void*)g.background_scene, (const void*)g.main_scene, (const void*)g.flat_scene,
                        (const void*)g.transform_animation, (const void*)g.hood_frames[0], (const void*)g.marker_frames[0]})
    EXPECT_EQ(p, nullptr);
  // Walks the whole table, not only the four slots in use. ASSERT stops at the first stale entry,
  // so one fault does not print a message for every slot.
  for (int i = 0; i < kResourceEntries; ++i) {
    ASSERT_EQ(g.slot_frames[i], nullptr);
    ASSERT_EQ(g.slot_viewports[i], nullptr);
    ASSERT_EQ(g.slot_textures[i], nullptr);
    ASSERT_EQ(g.slot_lights[i], nullptr);
    ASSERT_EQ(g.light_twins[i], nullptr);
  }
  // Only the library object and the device stay.
  EXPECT_EQ(rm_live_objects(), live_before_ + 2);
  scene_teardown();  // harmless without a scene
}

// Elements are numbered in the order they are made: the camera is 0, the left cube 1 and the right
// cube 2, hence element_ref(2) for the pick.
TEST_F(SceneGraphTest, TheElementRoutinesPickThroughTheSceneTheSetUpHandsThem) {
  camera(0, 0, 160, 120);
  visual(colour_cube(255, 255, 255), -1, 0, 5);
  const ElementState& right = visual(colour_cube(255, 255, 255), 1, 0, 5);
  scene_setup();
  // Needed before picking: the update moves the frames to the positions in the element records and
  // makes them visible.
  scene_frame_update();
  const Routine pick = routine("visual_picked_get");
  // (1, 0, 5) is 32 pixels right of the centre of a 160-pixel view with field 0.5.
  input_state.mouse_x = 112;
  input_state.mouse_y = 60;
  EXPECT_EQ(pick(0, 0, 0, 0, 0), int32_t(element_ref(2)));
  // The centre of the view looks between the two cubes, so a live scene gives 0 as well when
  // nothing is hit.
  input_state.mouse_x = 80;
  EXPECT_EQ(pick(0, 0, 0, 0, 0), 0);
  scene_teardown();
  input_state.mouse_x = 112;
  EXPECT_EQ(pick(0, 0, 0, 0, 0), 0) << "nothing is picked once the scene is gone";
  (void)right;
}

// --- Per-frame update --------------------------------------------------------------

TEST_F(SceneGraphTest, TheIntegerOrientationTurnsAboutXThenZThenYWithTheSineTable) {
  // The table has eight steps to a degree and 32768 stands for 1.0. Entry 720 is the sine of 90
  // degrees, 240 that of 30, and 960 that of 120, which equals the cosine of 30. The exact results
  // below rest on these entries.
  ASSERT_EQ(sinusbig_table()[720], 32768) << "the kit's sine table";
  ASSERT_EQ(sinusbig_table()[240], 16384);
  ASSERT_EQ(sinusbig_table()[960], 28378);
  // Angles are in 1/512 degree, so 184320 is a whole turn, and 65536 is 1.0 in the vectors. The 30
  // degree row is the table doubled: 2 * 16384 = 32768 and 2 * 28378 = 56756.
  struct Case {
    int32_t rotation[3];
    int32_t child[3];
    bool child_on;
    int32_t direction[3], up[3];
  } cases[] = {
      {{0, 0, 0}, {}, false, {0, 0, 65536}, {0, 65536, 0}},
      {{0, 184320, 0}, {}, false, {0, 0, 65536}, {0, 65536, 0}},  // a whole turn is no turn
      {{0, 90 * kDegree, 0}, {}, false, {-65536, 0, 0}, {0, 65536, 0}},
      {{90 * kDegree, 0, 0}, {}, false, {0, -65536, 0}, {0, 0, 65536}},
      {{0, 0, 90 * kDegree}, {}, false, {0, 0, 65536}, {-65536, 0, 0}},
      // X first, then Y: the up vector that X laid along z is turned by Y.
      {{90 * kDegree, 90 * kDegree, 0}, {}, false, {0, -65536, 0}, {-65536, 0, 0}},
      // Z before Y, and X before Z.
      {{0, 90 * kDegree, 90 * kDegree}, {}, false, {-65536, 0, 0}, {0, 0, -65536}},
      {{90 * kDegree, 0, 90 * kDegree}, {}, false, {65536, 0, 0}, {0, 0, 65536}},
      {{0, 30 * kDegree, 0}, {}, false, {-32768, 0, 56756}, {0, 65536, 0}},
      // The child rotation goes first: Y by the child, then X by the rotation.
      {{90 * kDegree, 0, 0}, {0, 90 * kDegree, 0}, true, {-65536, 0, 0}, {0, 0, 65536}},
      // ... and only while flag bit 3 says it is valid.
      {{90 * kDegree, 0, 0}, {0, 90 * kDegree, 0}, false, {0, -65536, 0}, {0, 0, 65536}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation[0] << " " << c.rotation[1] << " " << c.rotation[2]);
    // The orientation is worked out from the record alone, so a local element is enough and no
    // scene has to be built.
    ElementState e{};
    std::memcpy(e.rotation, c.rotation, sizeof e.rotation);
    std::memcpy(e.child_rotation, c.child, sizeof e.child_rotation);
    if (c.child_on) e.flags |= kFlagChildRotation;
    int32_t d[3], u[3];
    element_orientation(e, d, u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(d[k], c.direction[k]) << "direction " << k;
      EXPECT_EQ(u[k], c.up[k]) << "up " << k;
    }
  }
  // -1 is 184319 (the last table step), not a turn the other way past zero.
  ElementState a{}, b{};
  // With 64 units to a table step, 184319 falls in step 2879, the last of the turn. Dividing -1 by
  // 64 without wrapping first would give step 0, which is no turn at all.
  a.rotation[1] = -1;
  b.rotation[1] = 184319;
  int32_t da[3], ua[3], db[3], ub[3];
  element_orientation(a, da, ua);
  element_orientation(b, db, ub);
  EXPECT_EQ(std::vector<int32_t>(da, da + 3), std::vector<int32_t>(db, db + 3));
  // Rules out that both angles were simply read as zero, in which case the comparison above would
  // hold too.
  EXPECT_NE(da[0], 0);
}

// The frame pointer is taken once after set-up and stays good throughout; the updates change only
// its traversal options. An element has to be both on and visible to be shown, so each flag is
// cleared by itself and then restored.
TEST_F(SceneGraphTest, TheUpdateHidesEveryFrameAndShowsOnlyActiveElements) {
  const ElementState& cam = camera(0, 0, 160, 120);
  ElementState& cube = visual(colour_cube(255, 255, 255), 1, 2, 3);
  scene_setup();
  RmFrame* f = frame_of(cube);
  ASSERT_NE(f, nullptr);
  scene_frame_update();
  EXPECT_EQ(rm_frame_traversal_options(f), 3u);
  // Record positions are 512000 to the metre and frame positions are in metres, so the (1, 2, 3)
  // given to the builder comes back unchanged.
  const RmVector p = rm_frame_position(f, scene_graph.main_scene);
  EXPECT_NEAR(p.x, 1, kEps);
  EXPECT_NEAR(p.y, 2, kEps);
  EXPECT_NEAR(p.z, 3, kEps);

  cube.flags &= ~kFlagOn;  // off
  scene_frame_update();
  EXPECT_EQ(rm_frame_traversal_options(f), 0u);
  cube.flags |= kFlagOn;
  cube.flags &= ~kFlagVisible;  // on but hidden
  scene_frame_update();
  EXPECT_EQ(rm_frame_traversal_options(f), 0u);
  cube.flags |= kFlagVisible;
  scene_frame_update();
  EXPECT_EQ(rm_frame_traversal_options(f), 3u);
  EXPECT_EQ(rm_frame_traversal_options(frame_of(cam)), 3u);
}

// Scale (1000, 1000, 1000) takes the integer orientation, and any other scale goes through the
// transform animation. The test sends the same angles down both paths and expects the same turn,
// so that an element does not jump when its scale first leaves 1000.
TEST_F(SceneGraphTest, ScaledVisualsTurnAndScaleThroughTheTransformAnimation) {
  ElementState& cube = visual(colour_cube(255, 255, 255), 0, 0, 5);
  scene_setup();
  RmFrame* f = frame_of(cube);
  // The length of a matrix row is the scale along that axis: row 0 for x, row 2 for z.
  auto axis_length = [&](int row) {
    const RmMatrix m = rm_frame_transform_matrix(f);
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
  };
  // The fixed seed gives the same angles on every run, so a failing pass can be repeated.
  std::mt19937 rng(7);
  // Spans one turn below zero to two turns above, so the wrapping of angles is exercised in both
  // directions.
  std::uniform_int_distribution<int32_t> angle(-184320, 2 * 184320);
  for (int i = 0; i < 12; ++i) {
    for (int k = 0; k < 3; ++k) {
      // Whole table steps (1/8 degree), so that both paths turn by the same angles.
      cube.rotation[k] = angle(rng) & ~63;
      cube.child_rotation[k] = angle(rng) & ~63;
    }
    // Odd passes use the child rotation. Even ones still hold random child angles, which must then
    // be ignored.
    if (i % 2) cube.flags |= kFlagChildRotation;
    else cube.flags &= ~kFlagChildRotation;
    // (1000, 1000, 1000): the integer orientation, no scale.
    cube.scale_x = cube.scale_y = cube.scale_z = 1000;
    scene_frame_update();
    RmVector d_int, u_int;
    rm_frame_orientation(f, scene_graph.main_scene, &d_int, &u_int);
    EXPECT_NEAR(axis_length(2), 1.0f, kEps);
    int32_t d[3], u[3];
    element_orientation(cube, d, u);
    EXPECT_NEAR(d_int.x, d[0] / 65536.0f, 1e-3f);
    EXPECT_NEAR(u_int.y, u[1] / 65536.0f, 1e-3f);
    // (1000, 1000, 1001): quaternions and the animation keys; the same turn.
    cube.scale_z = 1001;
    scene_frame_update();
    EXPECT_NEAR(axis_length(2), 1.001f, kEps);
    EXPECT_NEAR(axis_length(0), 1.0f, kEps);
    RmVector d_anim, u_anim;
    rm_frame_orientation(f, scene_graph.main_scene, &d_anim, &u_anim);
    EXPECT_NEAR(d_anim.x, d_int.x, 2e-3f);
    EXPECT_NEAR(d_anim.y, d_int.y, 2e-3f);
    EXPECT_NEAR(d_anim.z, d_int.z, 2e-3f);
    EXPECT_NEAR(u_anim.x, u_int.x, 2e-3f);
    EXPECT_NEAR(u_anim.y, u_int.y, 2e-3f);
    EXPECT_NEAR(u_anim.z, u_int.z, 2e-3f);
    // The animation sets the whole transform of the frame, so the position has to survive along
    // with turn and scale.
    const RmVector p = rm_frame_position(f, scene_graph.main_scene);
    EXPECT_NEAR(p.z, 5, kEps);
    // One animation object serves the scaled elements in turn. A key left in it would carry into
    // the transform of the next.
    EXPECT_EQ(rm_animation_key_count(scene_graph.transform_animation), 0) << "the key is deleted again";
  }
}

TEST_F(SceneGraphTest, ModelAnimationTimesAdvanceByTheSpeedAndWrapInTheRange) {
  // A model slot as the model loader leaves it: its entry, its slot frame and
  // an animation set moving a frame 1 unit along x per unit of time.
  const int32_t slot = resource_table.count++;
  // A model uses the same slot storage as other resources, seen through its own layout. The tag
  // tells which layout applies.
  ModelEntry& m = reinterpret_cast<ModelEntry&>(resource_entry(slot));
  std::memcpy(m.tag, "d3x.", 4);
  // -1 means no animation set yet; the index is filled in once the set has been registered after
  // set-up.
  m.animation = -1;
  ElementState& e = element_at_slot(slot);
  scene_setup();
  RmFrame* frame = scene_model_frame(slot);
  ASSERT_NE(frame, nullptr);
  RmFrame* moved = rm_frame_create(frame);
  RmAnimation* anim = rm_animation_create();
  rm_animation_set_options(anim, kRmAnimationOpen | kRmAnimationLinearPosition | kRmAnimationPosition);
  rm_animation_add_position_key(anim, 0, 0, 0, 0);
  // From 0 to 100 the x position equals the time, so the position read back is the time the update
  // passed on.
  rm_animation_add_position_key(anim, 100, 100, 0, 0);
  rm_animation_set_frame(anim, moved);
  RmAnimationSet* set = rm_animation_set_create();
  rm_animation_set_add(set, anim);
  m.animation = scene_animation_set_add(set);
  EXPECT_EQ(m.animation, 0);
  // Speed and time are in thousandths: time 2000 shows the frame at 2.0, and the update then adds
  // 1500, which makes 3500.
  m.speed = 1500;
  m.time = 2000;
  scene_frame_update();
  EXPECT_NEAR(rm_frame_position(moved, frame).x, 2.0f, kEps) << "set to the time before the step";
  EXPECT_EQ(m.time, 3500);
  EXPECT_EQ(rm_frame_traversal_options(frame), 3u);

  // The range [1000, 4000]: 3500 + 1500 = 5000 wraps to 1000 + (5000 - 1000) mod 3001.
  const int32_t ref = int32_t(element_ref(0));
  // Both ends belong to the range, so its length is 4000 - 1000 + 1 = 3001: 4000 mod 3001 is 999,
  // and 1000 + 999 = 1999.
  routine("h_animation_range_set")(ref, 1000, 4000, 0, 0);
  EXPECT_EQ(routine("h_animation_range_start")(ref, 0, 0, 0, 0), 1000);
  EXPECT_EQ(routine("h_animation_range_end")(ref, 0, 0, 0, 0), 4000);
  scene_frame_update();
  EXPECT_EQ(m.time, 1999);
  EXPECT_EQ(routine("h_animation_tick")(ref, 0, 0, 0, 0), 1999);
  routine("h_animation_speed_set")(ref, -500, 0, 0, 0);
  routine("h_animation_tick_set")(ref, 1200, 0, 0, 0);
  EXPECT_EQ(routine("h_animation_speed")(ref, 0, 0, 0, 0), -500);
  // The frame is placed at 1.2 first. Then 1200 - 500 = 700 falls below the start, and one range
  // length brings it to 700 + 3001 = 3701.
  scene_frame_update();
  EXPECT_NEAR(rm_frame_position(moved, frame).x, 1.2f, kEps);
  EXPECT_EQ(m.time, 3701) << "700 wraps back to the range's end side";
  // Off: no time passes.
  e.flags &= ~kFlagOn;
  scene_frame_update();
  EXPECT_EQ(m.time, 3701);
  // Gives up the references this test created itself. The slot frame is not among them: it belongs
  // to the scene, and the fixture checks afterwards that no object is left.
  rm_release(set);
  rm_release(anim);
  rm_release(moved);
}

TEST_F(SceneGraphTest, ModelElementsAreLoadedAtSetUpAndTheirSetsRunWithTheUpdate) {
  // two_sets.x: two animation sets, each moving a frame by keys at times 0 and 10.
  put("xm/two_sets.x", test_support::read_file(test_support::fixtures_folder() + "models_x/two_sets.x"));
  // The element's record has to name the file as well as the slot, in the same form the visual
  // builder uses for its own elements.
  text_assign(text_values.element_table[0], "model|" + base_ + "xm/two_sets.x|");
  resource_table.count += load_model_resources(path("xm/two_sets.x"), 0, 0, false);
  ASSERT_EQ(resource_table.count, 1);
  element_at_slot(0, 0, 0, 6);
  scene_setup();
  const ModelEntry& m = reinterpret_cast<const ModelEntry&>(resource_entry(0));
  // Set indices start at 0, so 1 is the second of the two sets. Both are in the scene's list,
  // though the entry refers to one only.
  EXPECT_EQ(m.animation, 1) << "the entry keeps the last set of the file";
  EXPECT_EQ(m.speed, 1000);
  EXPECT_EQ(scene_graph.animation_set_count, 2);
  RmFrame* f = scene_graph.slot_frames[0];
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(rm_frame_parent(f), scene_graph.main_scene);
  scene_frame_update();
  scene_frame_update();
  // Two updates at speed 1000 from time 0. The reference looks into the live slot, so it shows the
  // advanced time without being fetched again.
  EXPECT_EQ(m.time, 2000);
  EXPECT_NEAR(rm_frame_position(f, scene_graph.main_scene).z, 6, kEps);
}

TEST_F(SceneGraphTest, TheUpdateFillsCameraAndBackgroundRectanglesOnTheBackBuffer) {
  set_background(0xFF3060F0u);
  // The rectangle covers columns 8 to 47 and rows 4 to 23. Mode 1 applies no scale, so these are
  // the display's own pixels, and the checks below read the corners and their neighbours outside.
  camera(8, 4, 40, 20);  // 640 x 480 layout; the display is 160 x 120
  // A background element: entry colour index 218 (red), rectangle from its record.
  const int32_t slot = resource_table.count++;
  ResourceEntry& b = resource_entry(slot);
  std::memcpy(b.tag, "d3g.", 4);
  const uint32_t index = 218;
  std::memcpy(b.data + 8, &index, 4);
  ElementState& bg = element_at_slot(slot);
  // The four values are left, top, right and bottom with both ends included, a square of 10 x 10
  // pixels.
  bg.dimension[0] = 100;
  bg.dimension[1] = 50;
  bg.dimension[2] = 109;
  bg.dimension[3] = 59;
  scene_setup();
  // Makes every untouched pixel 0, so the checks just outside each rectangle can tell if a fill
  // goes too far.
  clear_back();
  scene_frame_update();
  const uint16_t sky = scene_settings.background_pixel;
  EXPECT_EQ(back_pixel(8, 4), sky);
  EXPECT_EQ(back_pixel(47, 23), sky);
  EXPECT_EQ(back_pixel(48, 23), 0);
  EXPECT_EQ(back_pixel(47, 24), 0);
  EXPECT_EQ(back_pixel(7, 4), 0);
  const uint16_t red = rgb565(240, 16, 16);
  EXPECT_EQ(back_pixel(100, 50), red);
  EXPECT_EQ(back_pixel(109, 59), red);
  EXPECT_EQ(back_pixel(110, 59), 0);
  EXPECT_EQ(back_pixel(109, 60), 0);

  // In the 800 x 600 modes the camera block is scaled; the background's
  // record rectangle was scaled when its state was filled.
  scene_teardown();
  // Changed between teardown and set-up, since the camera rectangle is scaled when the scene is
  // built. At 125 % it starts at (10, 5) and is 50 x 25, so its last pixel is (59, 29).
  config_state.display_mode_code = 4;
  scene_setup();
  clear_back();
  scene_frame_update();
  EXPECT_EQ(back_pixel(10, 5), sky);
  EXPECT_EQ(back_pixel(59, 29), sky);
  EXPECT_EQ(back_pixel(60, 29), 0);
  EXPECT_EQ(back_pixel(9, 5), 0);
  EXPECT_EQ(back_pixel(100, 50), red);
  EXPECT_EQ(back_pixel(110, 50), 0);
}

// --- The scene instructions ------------------------------------------------------------

TEST_F(SceneGraphTest, FogClipAndColourInstructionsChangeTheSettingsAndTheScenesAtOnce) {
  scene_setup();
  // Instructions speak in position units, 512000 to the metre, and the settings hold 1/1000 of
  // that. Reading therefore multiplies by 1000 and setting divides.
  EXPECT_EQ(routine("fog_start")(0, 0, 0, 0, 0), 10240 * 1000);
  EXPECT_EQ(routine("fog_end")(0, 0, 0, 0, 0), 15360 * 1000);
  EXPECT_EQ(routine("clip_distance")(0, 0, 0, 0, 0), 30 * 512000);
  // The extra 999 is less than one stored unit and is dropped by the division, leaving 5 * 512.
  routine("fog_set")(5 * 512 * 1000 + 999, 20 * 512 * 1000, 0, 0, 0);
  EXPECT_EQ(scene_settings.fog_start, 5 * 512);
  EXPECT_EQ(scene_settings.fog_end, 20 * 512);
  float start, end, density;
  rm_frame_scene_fog_params(scene_graph.flat_scene, &start, &end, &density);
  EXPECT_FLOAT_EQ(start, 5);
  EXPECT_FLOAT_EQ(end, 20);

  // The colour goes through the 5-6-5 pixel and back.
  routine("fog_color_set")(255, 130, 7, 0, 0);
  EXPECT_EQ(scene_settings.background_pixel, rgb565(255, 130, 7));
  // Red 255 keeps five bits and becomes 0xF8, green 130 keeps six and becomes 0x80, and blue 7 is
  // below the smallest step of 8 and becomes 0. Settings and scenes hold this reduced colour, so
  // it matches the filled pixels.
  EXPECT_EQ(scene_settings.background_colour, 0xFFF88000u);
  for (RmFrame* s : {scene_graph.background_scene, scene_graph.main_scene, scene_graph.flat_scene}) {
    EXPECT_EQ(rm_frame_scene_fog_color(s), 0xFFF88000u);
    EXPECT_EQ(rm_frame_scene_background(s), 0xFFF88000u);
  }
  // Only the code is changed here; the instruction reports it and the display is not created
  // again.
  config_state.display_mode_code = 16;
  EXPECT_EQ(routine("display_mode")(0, 0, 0, 0, 0), 16);
}

TEST_F(SceneGraphTest, ModelAnimationInstructionsLeaveOtherKindsAndBadReferencesAlone) {
  const ElementState& cube = visual(colour_cube(255, 255, 255), 0, 0, 5);
  // A copy by value, so the comparison below sees any byte the setters might have changed in the
  // live entry.
  const ResourceEntry before = resource_entry(slot_of(cube));
  const int32_t ref = int32_t(element_ref(0));
  for (const char* setter : {"h_animation_speed_set", "h_animation_tick_set", "h_animation_range_set"})
    routine(setter)(ref, 77, 88, 0, 0);
  EXPECT_EQ(std::memcmp(&before, &resource_entry(slot_of(cube)), sizeof before), 0)
      << "a visual's vertex count and addresses sit at those offsets";
  for (const char* getter : {"h_animation_speed", "h_animation_tick", "h_animation_range_start", "h_animation_range_end"}) {
    EXPECT_EQ(routine(getter)(ref, 0, 0, 0, 0), 0);
    // 12345 stands for a reference that names no element; the getters answer 0 for it, as they do
    // for an element of the wrong kind.
    EXPECT_EQ(routine(getter)(12345, 0, 0, 0, 0), 0);
  }
  // No expectation follows: the test passes when a negative reference is ignored and the call
  // returns.
  routine("h_animation_range_set")(-8, 1, 2, 0, 0);
}

}  // namespace
}  // namespace scene_test
