// The appearance instructions: values read from resources, sprite clip
// rectangles, frame redraws, translucency, the canvas flash, scales with
// their boxes, and the colours of lights, visuals and models in a rendered
// scene. Every one does nothing (or gives 0) on the wrong kind of element.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "element_scene_fixture.h"
#include "ui/ui.h"

namespace {

using element_test::Brain;
using element_test::ref;

// Each test starts from clean_world(9), which zeroes the records and the resource table and drops
// any scene handed over before. Element and slot numbers can therefore be reused from test to
// test, and elements 0 to 9 count as the project.
class AppearanceRoutines : public ::testing::Test {
 protected:
  void SetUp() override { element_test::clean_world(9); }
};

std::string fixture(const std::string& name) { return test_support::fixtures_folder() + "pictures/" + name; }

// A camera file: the 64-byte entry, then the 112-byte block with its field
// of view at offset 52.
std::string camera_file(int32_t fov) {
  // 176 is 64 + 112, and the zero fill leaves the tag and the field of view as the only values
  // set. The field of view lands at byte 116 of the file.
  std::string b(176, '\0');
  std::memcpy(b.data(), "d30.", 4);
  std::memcpy(b.data() + 64 + 52, &fov, 4);
  return b;
}

// Elements 1, 2 and 3 show slots 1, 2 and 3: a camera, a sprite and a bare "d3g." entry. The brain
// reads each value from its proper kind, then asks the same questions of the wrong kinds, which
// must answer 0.
TEST_F(AppearanceRoutines, ValuesReadFromResourcesAndOnlyFromTheirKind) {
  const std::string cam = test_support::temp_folder() + "c.03d";
  test_support::write_file(cam, camera_file(777));
  load_camera(make_text(cam), 1);
  load_sprite(make_text(fixture("tree.pcx")), 2);
  element_test::tag_slot(3, "d3g.");
  const int32_t colour = 131;
  // The data begins after the 4-byte tag, so data + 8 is entry offset 12.
  std::memcpy(resource_entry(3).data + 8, &colour, 4);  // entry offset 12
  element_test::element_showing(1, 1);
  element_test::element_showing(2, 2);
  element_test::element_showing(3, 3);
  // Brain::variable finds a variable by its place in the declarations, so the order of the var
  // lines must stay in step with the indices checked below.
  Brain b(
      "var fov\nvar w\nvar h\nvar bg\nvar not_camera\nvar not_sprite\nvar not_background\n"
      "fov = camera_fov(element#1)\n"
      "w = sprite_dim_x(element#2)\n"
      "h = sprite_dim_y(element#2)\n"
      "bg = background_color(element#3)\n"
      "not_camera = camera_fov(element#2)\n"
      "not_sprite = sprite_dim_x(element#3) + sprite_dim_y(element#1)\n"
      "not_background = background_color(element#1)\n");
  b.run();
  EXPECT_EQ(Brain::variable(0), 777);
  EXPECT_EQ(Brain::variable(1), 8);
  EXPECT_EQ(Brain::variable(2), 8);
  EXPECT_EQ(Brain::variable(3), 131);
  EXPECT_EQ(Brain::variable(4), 0);
  EXPECT_EQ(Brain::variable(5), 0);
  EXPECT_EQ(Brain::variable(6), 0);
}

TEST_F(AppearanceRoutines, SpriteClipRectanglesFrameRedrawsAndTranslucency) {
  using namespace routines;
  load_sprite(make_text(fixture("tree.pcx")), 2);
  element_test::element_showing(2, 2);
  // The arguments come as x1, x2, y1, y2, but the record stores x1, y1, x2, y2: 10, 20, 30, 40
  // ends up as 10, 30, 20, 40.
  sprite_clip_set(ref(2), 10, 20, 30, 40);
  const ElementState& sprite = element_state(2);
  EXPECT_EQ(sprite.dimension[0], 10) << "x1 at 60";
  EXPECT_EQ(sprite.dimension[1], 30) << "y1 at 64";
  EXPECT_EQ(sprite.dimension[2], 20) << "x2 at 68";
  EXPECT_EQ(sprite.dimension[3], 40) << "y2 at 72";
  EXPECT_EQ(sprite_clip_x1(ref(2), 0, 0, 0, 0) + sprite_clip_x2(ref(2), 0, 0, 0, 0), 30);
  EXPECT_EQ(sprite_clip_y1(ref(2), 0, 0, 0, 0) + sprite_clip_y2(ref(2), 0, 0, 0, 0), 70);

  // Counters keep divisors where sprites keep their rectangle.
  load_counter(make_text(fixture("counter13.pcx")), 3);
  ElementState& counter = element_test::element_showing(3, 3);
  // The same word would be x1 in a sprite. A value of 1000 shows whether sprite_clip_set or the
  // frame redraws further down write to a counter by mistake.
  counter.dimension[0] = 1000;
  sprite_clip_set(ref(3), 1, 2, 3, 4);
  EXPECT_EQ(counter.dimension[0], 1000);
  EXPECT_EQ(sprite_clip_x1(ref(3), 0, 0, 0, 0), 0);

  // Frames: drawn on the next four passes; frame_refresh_all only for active ones.
  for (int i : {4, 5, 6}) {
    // A tag alone makes these slots frames; no picture data is loaded, because the redraw routines
    // are only checked for the count they leave in dimension[0].
    element_test::tag_slot(10 + i, "d3f.");
    element_test::element_showing(i, 10 + i);
  }
  // Element 6 is hidden before frame_refresh_all runs, so its count must still be 0 afterwards,
  // while the visible element 5 gets 4.
  element_state(6).flags &= ~kFlagVisible;
  frame_refresh(ref(4), 0, 0, 0, 0);
  EXPECT_EQ(element_state(4).dimension[0], 4);
  // Without a check of the kind, the redraw count 4 would overwrite the sprite's x1, which is 10.
  frame_refresh(ref(2), 0, 0, 0, 0);
  EXPECT_EQ(sprite.dimension[0], 10) << "not a frame";
  frame_refresh_all(0, 0, 0, 0, 0);
  EXPECT_EQ(element_state(5).dimension[0], 4);
  EXPECT_EQ(element_state(6).dimension[0], 0) << "hidden";
  EXPECT_EQ(counter.dimension[0], 1000);

  // Translucency is bit 5, from bit 0 of the value; the counter is then drawn half through.
  translucent(ref(3), 3, 0, 0, 0);
  CounterState c;
  ASSERT_TRUE(counter_state_of(counter, c));
  EXPECT_TRUE(c.translucent);
  // The whole flag word is compared. The value 3 also has bit 1 set, and nothing of that may reach
  // the flags.
  EXPECT_EQ(counter.flags, kFlagOn | kFlagVisible | 0x20u);
  // 2 is binary 10: bit 0 is clear, so the translucency goes off although the value is not 0.
  translucent(ref(3), 2, 0, 0, 0);
  EXPECT_EQ(counter.flags, kFlagOn | kFlagVisible);
}

TEST_F(AppearanceRoutines, FlashFillsTheWholeCanvas) {
  canvas_clear();
  // The colour is the low byte of the value: -2 is 0xFFFFFFFE, which gives 254 in each canvas
  // byte.
  routines::flash(-2, 0, 0, 0, 0);
  const uint8_t* p = canvas_pixels();
  size_t same = 0;
  for (uint32_t i = 0; i < kCanvasBytes; ++i) same += p[i] == 254;
  EXPECT_EQ(same, kCanvasBytes);
}

TEST_F(AppearanceRoutines, ScalesOfModelsVisualsAndFlatShapesWithTheirBoxes) {
  using namespace routines;
  // One row of eight words per element, indexed by element number. The scene keeps only a pointer
  // to the rows and is itself handed over by address, so both must outlive the scale calls.
  int32_t boxes[kElements][8] = {};
  // The first six words are the box, x, y, z of one corner and then of the other. The last two are
  // not part of it: only 24 bytes are copied to the record and compared.
  const int32_t unscaled[8] = {1000, 2000, 3000, -1000, -2000, -3000, 7, 9};
  for (int i = 1; i <= 4; ++i) std::memcpy(boxes[i], unscaled, sizeof unscaled);
  ElementScene scene;
  scene.unscaled_boxes = boxes;
  element_scene_set(&scene);
  const char* tags[] = {"d3v.", "d3x.", "d3b.", "d3h."};
  for (int i = 1; i <= 4; ++i) {
    element_test::tag_slot(20 + i, tags[i - 1]);
    std::memcpy(element_test::element_showing(i, 20 + i).dimension, unscaled, 24);
  }
  // Scales are in thousandths, 1000 being unscaled. All four kinds get the same call, but only the
  // visual (1) and the model (2) may take it.
  for (int i = 1; i <= 4; ++i) scale_set(ref(i), 2000, 500, 1500, 0);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(tags[i - 1]);
    const ElementState& e = element_state(i);
    EXPECT_EQ(scale_x(ref(i), 0, 0, 0, 0), 2000);
    EXPECT_EQ(scale_y(ref(i), 0, 0, 0, 0), 500);
    EXPECT_EQ(scale_z(ref(i), 0, 0, 0, 0), 1500);
    // Each word is the unscaled box times its axis scale: y is 2000 * 500 / 1000 = 1000, and z is
    // 3000 * 1500 / 1000 = 4500.
    const int32_t want[6] = {2000, 1000, 4500, -2000, -1000, -4500};
    EXPECT_EQ(std::memcmp(e.dimension, want, 24), 0);
  }
  EXPECT_EQ(element_state(3).scale_x, 1000) << "scale_set leaves flat shapes";
  // Only x and y are set for a flat shape. y becomes 2000 * 3000 / 1000 = 6000, while z is still
  // 3000 at its scale of 1000.
  flat_scale_set(ref(3), 500, 3000, 0, 0);
  EXPECT_EQ(scale_x(ref(3), 0, 0, 0, 0), 500);
  EXPECT_EQ(scale_y(ref(3), 0, 0, 0, 0), 3000);
  EXPECT_EQ(element_state(3).dimension[1], 6000);
  EXPECT_EQ(element_state(3).dimension[2], 3000) << "z keeps its scale";
  flat_scale_set(ref(1), 1, 1, 0, 0);
  EXPECT_EQ(element_state(1).scale_x, 2000) << "flat_scale_set leaves visuals";
  EXPECT_EQ(element_state(4).scale_x, 1000) << "counters take no scale";
  EXPECT_EQ(element_state(4).dimension[0], 1000);
}

TEST_F(AppearanceRoutines, LightColoursAndIntensitiesOnTheLightObject) {
  using namespace routines;
  element_test::RunScene scene;
  element_test::tag_slot(5, "d3l.");
  element_test::element_showing(1, 5);
  // The slot table takes over the reference from the create call, and the scene's destructor
  // releases it, so the test must not. The light starts black, so the colours read below come from
  // light_color_set.
  scene.light(5) = rm_light_create_rgb(RmLightType::point, 0, 0, 0);
  element_test::tag_slot(6, "d3v.");
  element_test::element_showing(2, 6);

  light_color_set(ref(1), 255, 128, 0, 0);
  EXPECT_EQ(light_color_red(ref(1), 0, 0, 0, 0), 255);
  EXPECT_EQ(light_color_green(ref(1), 0, 0, 0, 0), 128);
  EXPECT_EQ(light_color_blue(ref(1), 0, 0, 0, 0), 0);
  // The mask drops the top byte, leaving red, green and blue: 255, 128, 0 is 0xFF8000.
  EXPECT_EQ(rm_light_color(scene.light(5)) & 0xFFFFFF, 0xFF8000u);
  const struct {
    int32_t set, linear_1024, read;
  } intensities[] = {{512, 512, 512}, {1024 + 5, 1019, 5}, {0, 1024, 0}, {1023, 1, 1023}, {-1, 1, 1023}};
  for (const auto& i : intensities) {
    light_intensity_set(ref(1), i.set, 0, 0, 0);
    EXPECT_FLOAT_EQ(rm_light_linear_attenuation(scene.light(5)), float(i.linear_1024) / 1024.0f) << i.set;
    EXPECT_EQ(light_intensity(ref(1), 0, 0, 0, 0), i.read) << i.set;
  }
  // Not a light: nothing, and 0.
  light_color_set(ref(2), 1, 2, 3, 0);
  // The OR is 0 only if both results are 0.
  EXPECT_EQ(light_color_red(ref(2), 0, 0, 0, 0) | light_intensity(ref(2), 0, 0, 0, 0), 0);
  EXPECT_EQ(light_color_red(0, 0, 0, 0, 0), 0);
}

TEST_F(AppearanceRoutines, VisualColoursShowInTheRenderedScene) {
  using namespace routines;
  element_test::RunScene scene;
  scene.camera(0, 0);
  scene.cube(1, 1, 0, 0, 5, 0.5f, 0xFF0000FFu);               // blue, on the view's axis
  scene.cube(2, 2, 1.5f, 0, 5, 0.5f, 0xFF0000FFu, "d3x.");    // a model, to the right
  scene.cube(3, 3, -1.5f, 0, 5, 0.5f, 0xFF0000FFu, "d3b.");   // a flat shape is not coloured
  // Reads the middle row at x metres from the axis, using the camera's 128 pixels per metre at 5
  // metres: 1.5 gives column 512 and -1.5 gives column 128.
  auto at = [&scene](float x) { return scene.pixel(320 + int(x * 128), 240); };
  scene.render();
  // Pixels are 16-bit with 5 bits of red, 6 of green and 5 of blue, so full blue is 0x001F, red
  // 0xF800 and green 0x07E0.
  ASSERT_EQ(at(0), 0x001F) << "the cube is drawn blue";

  visual_color_set(ref(1), 255, 0, 0, 0);
  visual_color_set(ref(2), 0, 255, 0, 0);
  visual_color_set(ref(3), 255, 0, 0, 0);
  scene.render();
  EXPECT_EQ(at(0), 0xF800) << "the frame's colour";
  EXPECT_EQ(at(1.5f), 0x07E0);
  EXPECT_EQ(at(-1.5f), 0x001F);
  visual_color_set(ref(1), -1, 0, 0, 0);
  scene.render();
  EXPECT_EQ(at(0), 0x001F) << "-1 gives the model its own colours back";

  // visual_rgba_set: the model's meshes move to a new slot frame with one colour.
  RmFrame* old_frame = scene.frame(1);
  // Taken before the call, together with the old frame, because visual_rgba_set replaces the frame
  // kept for the slot.
  const int children = rm_frame_child_count(scene.description().main_scene);
  visual_rgba_set(ref(1), 255, 255, 0, 255);
  RmFrame* colour_frame = scene.frame(1);
  EXPECT_NE(colour_frame, old_frame);
  EXPECT_EQ(rm_frame_parent(colour_frame), scene.description().main_scene);
  EXPECT_EQ(rm_frame_child_count(scene.description().main_scene), children + 1) << "the old frame stays, hidden";
  scene.render();
  // place() only hides frames that are in the slot table, and the old one has left it. These
  // options must therefore have been cleared by visual_rgba_set itself, or both frames would be
  // drawn.
  EXPECT_EQ(rm_frame_traversal_options(old_frame), 0u);
  EXPECT_EQ(at(0), 0xFFE0) << "yellow";
  visual_rgba_set(ref(1), 0, 255, 255, 255);
  EXPECT_EQ(scene.frame(1), colour_frame) << "later calls only colour the mesh";
  scene.render();
  EXPECT_EQ(at(0), 0x07FF);
  visual_rgba_set(ref(3), 0, 255, 255, 255);
  // The flat shape must come out untouched: its frame still hangs under the main scene and its
  // pixel stays blue.
  EXPECT_EQ(rm_frame_parent(scene.frame(3)), scene.description().main_scene);
  scene.render();
  EXPECT_EQ(at(-1.5f), 0x001F) << "not a visual or a model";
}

TEST_F(AppearanceRoutines, HoodColourOnBothHoodMeshes) {
  element_test::RunScene scene;
  RmMesh* hood[2];
  for (RmMesh*& m : hood) {
    m = rm_mesh_create();
    // One triangle is enough: the test needs a face in each mesh to read the colour back from.
    const uint32_t v[3] = {rm_mesh_add_vertex(m, 0, 0, 1), rm_mesh_add_vertex(m, 1, 0, 1), rm_mesh_add_vertex(m, 0, 1, 1)};
    const uint32_t n[3] = {kRmNoIndex, kRmNoIndex, kRmNoIndex};
    rm_mesh_add_face_indexed(m, v, n);
  }
  scene.description().hood_meshes[0] = hood[0];
  scene.description().hood_meshes[1] = hood[1];
  // The constructor handed the description over before the hood meshes were in it, so it is handed
  // over again.
  scene.hand_over();
  Brain b("3dbg_color_set(255, 0, 255)\n");
  b.run();
  for (RmMesh*& m : hood) {
    RmFace* f = rm_mesh_face(m, 0);
    EXPECT_EQ(rm_face_color(f) & 0xFFFFFF, 0xFF00FFu);
    // rm_mesh_face gives a reference that has to be released. The mesh is released here too, since
    // the scene's destructor does not release hood meshes.
    rm_release(f);
    rm_release(m);
  }
}

}  // namespace
