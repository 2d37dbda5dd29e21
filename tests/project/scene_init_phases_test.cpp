// The two phases of scene initialisation on small element tables: the
// resource slots each element gets and the frame count written into field
// 38, then the runtime records the object phase fills from the records
// (flags, parameters, display areas in every display mode, counters,
// tracks, network words, boxes and their scaling, the copies above the
// last element).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "run_loop_fixture.h"

using run_test::RunSession;

namespace {

// The default camera record with fields replaced; "@" in a value stands for
// the base folder.
std::string record(const std::vector<std::pair<int, std::string>>& fields, const std::string& base) {
  TextValue r;
  // Every record starts as the default camera, so a test lists only the fields that matter to it
  // and an empty list gives a plain camera.
  text_copy(r, default_camera_record());
  // Each pair is taken by value because the "@" is replaced in the text itself, while the caller's
  // list is const.
  for (auto [f, text] : fields) {
    // Only the first "@" is replaced. The base folder already ends in a slash, so
    // "@sprites/ship.pcx" becomes a full path.
    if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, base);
    text_copy(r, field_set(r, f, make_text(text), '|'));
  }
  return text_string(r);
}

// Drives the two initialisation phases directly, without the dispatcher. The session member is
// built before SetUp runs and supplies the math tables, the display and the folder that replaces
// "@" in the records.
class SceneInit : public ::testing::Test {
 protected:
  // The scene kind is global and outlives a test, so it is put back to the test-run kind both
  // before and after. The first test below ends with it set to editor.
  void SetUp() override { run_state.editor_scene = false; }
  void TearDown() override { run_state.editor_scene = false; }

  // Fills the table from index 0 and makes the final record the last element. Records left above
  // it by an earlier call are not cleared; elements.last alone ends the scene.
  void set_records(const std::vector<std::vector<std::pair<int, std::string>>>& records) {
    for (size_t i = 0; i < records.size(); ++i) text_assign(text_values.element_table[i], record(records[i], s.folder));
    elements.last = int32_t(records.size()) - 1;
  }
  // The order matters: the resource phase hands out slots and writes field 38, and the object
  // phase then fills the runtime records from those results.
  void load() {
    scene_load_resources();
    scene_init_objects();
  }
  std::string field(int e, int f) { return text_string(field_get(text_values.element_table[e], f, '|')); }
  // The sprite picture of the kit as sprites/ship.pcx with frames 002 and 003.
  void ship_frames() {
    // All three frames hold the same picture bytes, so the tests see how many frames are found and
    // not what they show.
    const std::string pcx = test_support::read_file(test_support::kit_folder() + "sprites/default_.pcx");
    for (const char* name : {"sprites/ship.pcx", "sprites/ship.002", "sprites/ship.003"}) s.write(name, pcx);
  }
  // A mesh sequence of two .x files, model.x and model_002.x.
  void model_frames() {
    for (const char* name : {"model.x", "model_002.x"})
      s.write(std::string("models/") + name, test_support::read_file(test_support::fixtures_folder() + "models_x/" + name));
  }
  // Turns the resource address kept in a runtime record into its index in the resource table, so
  // that slots can be compared as small numbers.
  int slot_of(uint32_t addr) { return resource_index_of(addr); }

  RunSession s;
};

const std::pair<int, std::string> kSprite{kFieldType, "5"};

}  // namespace

// In a test run the sprite takes slots 0 to 2, the flat shape 3 to 5, the camera 6, the frame
// picture 7 and the meshes 8 and 9: ten in all. An editor scene loads one picture or mesh per
// element, so the slots are 0 to 4. The two elements with the same files still get slots of their
// own.
TEST_F(SceneInit, AnimationFramesGetOneSlotEachAndTheirCountInFieldThirtyEight) {
  ship_frames();
  model_frames();
  // Both kinds run in one session, so the second load must start again from slot 0 rather than add
  // to the ten entries of the first.
  for (bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "editor scene" : "test run");
    run_state.editor_scene = editor;
    set_records({{{kFieldAspect, "@sprites/ship.pcx"}, kSprite},
                 {{kFieldAspect, "@sprites/ship.pcx"}, {kFieldType, "2"}},  // a flat shape of the same frames
                 {},                                                        // the default camera
                 {{kFieldAspect, "@frames/default_.pcx"}, {kFieldType, "6"}},
                 {{kFieldAspect, "@models/model.x"}, {kFieldType, "13"}}});
    load();
    const int frames = editor ? 1 : 3;
    EXPECT_EQ(slot_of(element_state(0).first_picture), 0);
    EXPECT_EQ(slot_of(element_state(1).first_picture), frames);
    EXPECT_EQ(slot_of(element_state(2).first_picture), 2 * frames);
    EXPECT_EQ(slot_of(element_state(3).first_picture), 2 * frames + 1);
    const int meshes = editor ? 1 : 2;
    EXPECT_EQ(slot_of(element_state(4).first_picture), 2 * frames + 2);
    // 2 * 3 + 2 + 2 = 10 entries in a test run, 2 * 1 + 2 + 1 = 5 in an editor scene.
    EXPECT_EQ(resource_table.count, 2 * frames + 2 + meshes);
    EXPECT_TRUE(resource_has_tag(resource_entry(2 * frames + 2 + meshes - 1), "d3x."));
    // A mesh counts its one loaded file in the editor and gives "0/1", where the sprite and the
    // flat shape below give "0/0".
    EXPECT_EQ(field(4, kFieldAnimation), editor ? "0/1" : "0/2");
    for (int k = 0; k < frames; ++k) EXPECT_TRUE(resource_has_tag(resource_entry(k), "d3e.")) << k;
    EXPECT_TRUE(resource_has_tag(resource_entry(frames), "d3b."));
    EXPECT_TRUE(resource_has_tag(resource_entry(2 * frames), "d30."));
    EXPECT_TRUE(resource_has_tag(resource_entry(2 * frames + 1), "d3f."));
    EXPECT_EQ(field(0, kFieldAnimation), editor ? "0/0" : "0/3");
    EXPECT_EQ(field(1, kFieldAnimation), editor ? "0/0" : "0/3");
    EXPECT_EQ(field(2, kFieldAnimation), "0/1");  // a camera's field 38 is its own
    EXPECT_EQ(field(3, kFieldAnimation), "0/1");
    // The runtime record repeats the count from field 38: 3 after "0/3", 0 after "0/0".
    EXPECT_EQ(element_state(0).last_frame, editor ? 0 : 3);
  }
}

// Elements of types 1 and 4 take no slot and keep address 0. The camera between them therefore
// gets slot 0 and is the table's only entry.
TEST_F(SceneInit, AnElementWithoutAResourceNamesNone) {
  set_records({{{kFieldType, "1"}, {kFieldAspect, "@3dshapes/cube.a3d"}}, {}, {{kFieldType, "4"}}});
  load();
  EXPECT_EQ(element_state(0).current_picture, 0u);
  EXPECT_EQ(element_state(0).first_picture, 0u);
  EXPECT_EQ(slot_of(element_state(1).current_picture), 0);
  EXPECT_EQ(element_state(2).first_picture, 0u);
  EXPECT_EQ(resource_table.count, 1);
  EXPECT_EQ(field(0, kFieldAnimation), "0/0");
}

TEST_F(SceneInit, DisplayAreasAreScaledToTheDisplayMode) {
  // Modes 4 and 8 scale by 1.25 and modes 16 and 32 by 1.6, with fractions dropped: 50 * 1.25 =
  // 62.5 gives 62.
  const struct {
    int32_t mode;
    int32_t x1, y1, x2, y2;
  } cases[] = {
      {1, 100, 50, 300, 200},  {2, 100, 50, 300, 200},  {4, 125, 62, 375, 250},
      {8, 125, 62, 375, 250},  {16, 160, 80, 480, 320}, {32, 160, 80, 480, 320},
  };
  // The fifth sub-field holds two numbers, which land in words 4 and 5 of the dimensions.
  const std::string area = "100/50/300/200/64x32";
  for (const auto& c : cases) {
    SCOPED_TRACE("display mode " + std::to_string(c.mode));
    // Only the mode code changes here; the session's display keeps the size it was created with.
    config_state.display_mode_code = c.mode;
    set_records({{kSprite, {kFieldAspect, "@sprites/default_.pcx"}, {kFieldArea, area}},
                 {{kFieldType, "7"}, {kFieldAspect, "@bckgrnds/default_.pcx"}, {kFieldArea, area}},
                 {{kFieldType, "8"}, {kFieldAspect, "@counters/default_.pcx"}, {kFieldArea, area}}});
    load();
    for (int e : {0, 1}) {
      const int32_t* d = element_state(e).dimension;
      // The corners follow the mode, while 64 and 32 stay as written in every mode.
      EXPECT_EQ(std::vector<int32_t>(d, d + 6), (std::vector<int32_t>{c.x1, c.y1, c.x2, c.y2, 64, 32})) << e;
    }
    // A counter's first three words are its divisors and sign flag, as written.
    const int32_t* d = element_state(2).dimension;
    EXPECT_EQ(std::vector<int32_t>(d, d + 6), (std::vector<int32_t>{100, 50, 300, 200, 64, 32}));
  }
  config_state.display_mode_code = 1;
}

// Five records, each for one rule: a camera switched on, one switched off with "1/1" in field 38,
// one with a six-part area, a sprite and a flat shape.
TEST_F(SceneInit, FlagsAndScalesFromTheRecord) {
  set_records({
      {{kFieldFlags, "1"}},                                                  // camera on, field 38 "0/1"
      {{kFieldFlags, "0"}, {kFieldAnimation, "1/1"}},                        // camera off, bit 5
      {{kFieldArea, "0/0/639/479/0/20&40"}, {kFieldAnimation, "1/1"}},       // 6 sub-fields: field 38 "0"
      {kSprite, {kFieldAspect, "@sprites/default_.pcx"}, {kFieldFlags, "5"}, {kFieldScaleX, "2.5"}},
      {{kFieldType, "2"}, {kFieldAspect, "@sprites/default_.pcx"}, {kFieldScaleX + 1, "0.5"}},
  });
  load();
  // These two bits are expected on every record here, whatever its flags field says.
  const uint32_t always = kFlagVisible | kFlagCollisions;
  EXPECT_EQ(element_state(0).flags, always | kFlagOn);
  EXPECT_EQ(element_state(1).flags, always | kFlagCameraBit5);
  // This camera also has "1/1" in field 38, but its six-part area makes the load rewrite the field
  // to "0", and bit 5 stays clear.
  EXPECT_EQ(element_state(2).flags, always | kFlagOn);
  EXPECT_EQ(field(2, kFieldAnimation), "0");
  EXPECT_EQ(element_state(3).flags, always | kFlagOn);
  // A sprite's scale is a plain integer; missing scales are 1000.
  EXPECT_EQ(element_state(3).scale_x, 2);
  EXPECT_EQ(element_state(3).scale_y, 1000);
  EXPECT_EQ(element_state(4).scale_x, 1000);
  // A flat shape's scale is kept in thousandths, so "0.5" becomes 500. The sprite's "2.5" above
  // lost its fraction instead.
  EXPECT_EQ(element_state(4).scale_y, 500);
  EXPECT_EQ(element_state(4).scale_z, 1000);
}

// Both corners belong to the viewport, so the width is 327 - 8 + 1 = 320 and the height 255 - 16 +
// 1 = 240.
TEST_F(SceneInit, ACameraAreaOfSevenSubFieldsIsItsViewport) {
  set_records({{{kFieldArea, "8/16/327/255/3/20&40/7"}}});
  load();
  // The only element is a camera, so its entry is slot 0; the entry holds the arena address of the
  // block with the viewport.
  const CameraEntry& entry = reinterpret_cast<const CameraEntry&>(resource_entry(0));
  const CameraBlock* block = arena_ptr<CameraBlock>(entry.block);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->left, 8);
  EXPECT_EQ(block->top, 16);
  EXPECT_EQ(block->right, 327);
  EXPECT_EQ(block->bottom, 255);
  EXPECT_EQ(block->width, 320);
  EXPECT_EQ(block->height, 240);
  EXPECT_EQ(block->focal, -480);  // the camera file's own projection stays
  // Unlike the six-part area, the seven-part one leaves field 38 alone.
  EXPECT_EQ(field(0, kFieldAnimation), "0/1");
}

// The leading 5 is the number of triples that follow. The two plain cameras bring the table to
// three elements, so the reference to element 2 has a target.
TEST_F(SceneInit, BrainParametersAreStoredByKind) {
  // kind/value/location: an integer at 768, an element reference at 768 + 4,
  // metres at byte 256, a brain constant at 768 + 8, an unknown kind nowhere.
  set_records({{{kFieldParameters, "5/0/7/0/1/2/4/3/1.5/256/7/90dg/8/9/5/12"}}, {}, {}});
  load();
  const uint8_t* rec = reinterpret_cast<const uint8_t*>(&element_state(0));
  auto word = [&](int offset) {
    int32_t v;
    // Copied by bytes, since the offset is a plain byte position in the record and not a member of
    // it.
    std::memcpy(&v, rec + offset, 4);
    return v;
  };
  EXPECT_EQ(word(768), 7);
  EXPECT_EQ(uint32_t(word(772)), element_ref(2));
  // 1.5 m is 1500 mm, at 512 units each: 768000. The 90 degrees below are 90 * 512 = 46080.
  EXPECT_EQ(word(256), 768000);
  EXPECT_EQ(word(776), 46080);
  // 768 + 12 is where the triple of unknown kind 9 would have put its 5.
  EXPECT_EQ(word(780), 0);
}

// Slots follow the element order: track 0, counter 1, light 2. The light takes a slot although its
// file field is empty.
TEST_F(SceneInit, CountersTracksLightsAndNetworkWords) {
  set_records({{{kFieldType, "9"}, {kFieldAspect, "@tracks/default_.i3d"}, {47, "3"}, {48, "2"}},
               {{kFieldType, "8"}, {kFieldAspect, "@counters/default_.pcx"}, {kFieldArea, "1000/10/1/0/0x0"}},
               {{kFieldType, "10"}, {kFieldAspect, ""}, {kFieldArea, "3/90-120-255/1000"}}});
  load();
  const LightEntry& light = reinterpret_cast<const LightEntry&>(resource_entry(2));
  EXPECT_TRUE(resource_has_tag(resource_entry(2), "d3l."));
  EXPECT_EQ(light.type, 3);
  // 90, 120 and 255 are 5A, 78 and FF in hexadecimal, red in the highest byte.
  EXPECT_EQ(light.colour, 0x5A78FFu);
  EXPECT_EQ(light.intensity, 1000);
  const TrackEntry& track = reinterpret_cast<const TrackEntry&>(resource_entry(0));
  // An element on a track begins at the track's start address, which must be a real one for the
  // comparison to mean anything.
  EXPECT_EQ(element_state(0).track_position, track.start);
  EXPECT_NE(track.start, 0u);
  EXPECT_EQ(element_state(0).network_flags, 3u);
  EXPECT_EQ(element_state(0).machine, 2);
  const int32_t* d = element_state(1).dimension;
  EXPECT_EQ(std::vector<int32_t>(d, d + 3), (std::vector<int32_t>{1000, 10, 1}));
}

TEST_F(SceneInit, BoxesDefaultScaledAndKeptUnscaledInTheBoxTable) {
  set_records({{{kFieldType, "2"}, {kFieldAspect, "@sprites/default_.pcx"}, {kFieldScaleX, "2"},
                {kFieldScaleX + 1, "0.5"}, {kFieldRadius, "3"}},
               {{kFieldScaleX, "2"}},
               {{kFieldType, "8"}, {kFieldAspect, "@counters/default_.pcx"}, {kFieldArea, "100/10/1/0/0x0"},
                {kFieldScaleX, "3"}}});
  load();
  // The first six dimension words: the positive x, y and z extents, then the negative ones.
  auto box = [](int e) { return std::vector<int32_t>(element_state(e).dimension, element_state(e).dimension + 6); };
  // The default extents 1000, 1000 and 1 are multiplied by 2, 0.5 and the missing scale's 1.
  EXPECT_EQ(box(0), (std::vector<int32_t>{2000, 500, 1, -2000, -500, -1}));
  // The box table keeps the extents from before scaling, followed by the radius of 3 m as 3000 and
  // the largest radius.
  EXPECT_EQ(std::vector<int32_t>(run_state.box_table[0], run_state.box_table[0] + 8),
            (std::vector<int32_t>{1000, 1000, 1, -1000, -1000, -1, 3000, element_state(0).radius_max}));
  // The scale acts on x alone, so x is 500 while y and z stay at 250.
  EXPECT_EQ(box(1), (std::vector<int32_t>{500, 250, 250, -500, -250, -250}));
  // A counter's words are not a box: the scale leaves them.
  const std::vector<int32_t> counter = box(2);
  // Both iterators must come from one vector, hence the named copy; two calls of box would return
  // two different ones.
  EXPECT_EQ(std::vector<int32_t>(counter.begin(), counter.begin() + 3), (std::vector<int32_t>{100, 10, 1}));
}

TEST_F(SceneInit, RecordsAboveTheLastElementAreCopiesOfIt) {
  set_records({{}, {{kFieldPositionX, "4"}}, {{kFieldPositionX, "7.5"}, {kFieldRadius, "1"}}});
  load();
  // 7.5 m is 7500 mm at 512 units each.
  EXPECT_EQ(element_state(2).position[0], 7500 * 512);
  // The whole record is compared byte for byte up to the end of the table, and the first
  // difference stops the test.
  for (int i = 3; i < kElements; ++i)
    ASSERT_EQ(std::memcmp(&element_state(i), &element_state(2), sizeof(ElementState)), 0) << "record " << i;
  // Element 1 has its own position, so the equality above is not just that of a table filled with
  // one record.
  EXPECT_NE(std::memcmp(&element_state(1), &element_state(2), sizeof(ElementState)), 0);
}
