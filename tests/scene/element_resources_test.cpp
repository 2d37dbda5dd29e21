// The element loaders: cameras, flat shapes (power-of-two rule, alpha modes,
// small and non-square pictures), sprites, frame pictures, counters, tracks,
// lights, animation-frame series and shared slots, and the bounded fallbacks
// when the kit's own defaults are missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/files.h"
#include "core/resource_table.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "ui/picture_bytes.h"
#include "ui/ui.h"

namespace {

using picture_bytes::pcx;

std::string fixture(const char* name) { return test_support::fixtures_folder() + "pictures/" + name; }

// Views a slot's generic entry as the layout its loader wrote. No tag is checked here, so the
// caller must name the type that matches the kind of entry in the slot.
template <class Entry>
const Entry& entry_as(int slot) {
  return reinterpret_cast<const Entry&>(resource_entry(slot));
}

// The explicit length of 4 keeps zero bytes in the string, so a slot that was not loaded gives
// four NULs rather than an empty string.
std::string tag_of(int slot) { return std::string(resource_entry(slot).tag, 4); }

// The entry's pixels field is an arena offset, and rows follow each other at width x 4 bytes. y is
// not checked against the height, which lets a test read the rows stored below a picture: (63, 63)
// at width 64 is byte 4 x 4095 = 16380.
uint32_t pixel_at(const FlatShapeEntry& e, int x, int y) {
  uint32_t p;
  std::memcpy(&p, arena_ptr<uint8_t>(e.pixels) + 4 * (size_t(y) * e.width + x), 4);
  return p;
}

// The slots, the base folder and the packed flag are global state that outlives a test, so SetUp
// puts each back before every test. without_kit() therefore needs no undoing.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    resource_slots_reset();
    // With the entries zeroed, a slot the test has not loaded has a tag of four zero bytes; the
    // frame series test relies on this to see where loading stopped.
    std::memset(resource_entries(), 0, kResourceEntries * kResourceEntrySize);
    text_assign(file_state.base_folder, test_support::kit_folder());
    scene_load.resources_packed = false;
  }
  // A base folder without any of the kit's files.
  void without_kit() { text_assign(file_state.base_folder, test_support::temp_folder()); }
};

// Mode 0 worked out: a grey of 32 sums to 96, 96 x 45000 >> 16 = 65 (0x41), and the mask leaves
// 0x40. A red of 40 gives 27 (0x1B), masked to 0x18. White would give 525 and is capped at 255,
// masked to 0xF8.
TEST_F(LoaderTest, FlatShapeAlphaModes) {
  struct Case {
    int mode;
    uint32_t white, grey, dark, black, dim_red;
  };
  // Mode 0: alpha = min(255, (r + g + b) x 45000 >> 16), every byte ANDed with 0xF8.
  // Mode 1: black is transparent, everything else opaque.
  const Case cases[] = {{0, 0xF8F8F8F8, 0xF8808080, 0x40202020, 0x00000000, 0x18280000},
                        {1, 0xF8F8F8F8, 0xF8808080, 0xF8202020, 0x00000000, 0xF8280000}};
  for (const Case& c : cases) {
    // Both rounds load the same file name, and an entry already loaded from a file can be shared.
    // Forgetting the slots makes the second round build its pixels with its own mode.
    resource_slots_reset();
    load_flat_shape(make_text(fixture("alpha4x4.pcx")), 0, c.mode);
    ASSERT_EQ(tag_of(0), "d3b.");
    const FlatShapeEntry& e = entry_as<FlatShapeEntry>(0);
    EXPECT_EQ(e.width, 4);
    EXPECT_EQ(e.height, 4);
    EXPECT_EQ(e.bytes_per_pixel, 4);
    EXPECT_EQ(e.log2_width, 2);
    EXPECT_EQ(pixel_at(e, 0, 0), c.white) << c.mode;
    EXPECT_EQ(pixel_at(e, 3, 1), c.grey) << c.mode;
    EXPECT_EQ(pixel_at(e, 2, 2), c.dark) << c.mode;
    EXPECT_EQ(pixel_at(e, 0, 3), c.black) << c.mode;
    EXPECT_EQ(pixel_at(e, 3, 3), c.dim_red) << c.mode;
  }
}

// 64 x 32 passes because each side is a power of two, though the sides differ. 48 x 64 fails on
// its width and is treated like a missing file: the kit's error picture takes its place.
TEST_F(LoaderTest, FlatShapeSidesMustBePowersOfTwo) {
  load_flat_shape(make_text(fixture("wide64x32.pcx")), 0, 0);
  const FlatShapeEntry& wide = entry_as<FlatShapeEntry>(0);
  EXPECT_EQ(wide.width, 64);
  EXPECT_EQ(wide.height, 32);
  EXPECT_EQ(wide.log2_width, 6);
  // The texture is square on the width: the rows below the picture are
  // there and transparent.
  EXPECT_NE(pixel_at(wide, 63, 31), 0u);
  // Row 63 lies beyond the entry's height of 32 but inside the 64 x 64 texture.
  EXPECT_EQ(pixel_at(wide, 63, 63), 0u);

  int32_t error_w = 0, error_h = 0;
  // The expected size is read from the kit's error picture itself, so the test does not depend on
  // that picture's dimensions.
  ASSERT_TRUE(pcx_dimensions(make_text(test_support::kit_folder() + "data/error.pcx"), error_w, error_h));
  int slot = 1;
  for (const char* name : {"tall48x64.pcx", "missing.pcx"}) {
    load_flat_shape(make_text(fixture(name)), slot, 0);
    const FlatShapeEntry& e = entry_as<FlatShapeEntry>(slot++);
    EXPECT_EQ(e.width, error_w) << name;
    EXPECT_EQ(e.height, error_h) << name;
  }
  // Without the kit's error picture: one transparent pixel, not a loop.
  resource_slots_reset();
  // The folder has to change before the load: the refused picture sends the loader to the base
  // folder for its replacement, and now none is there.
  without_kit();
  load_flat_shape(make_text(fixture("tall48x64.pcx")), 3, 0);
  const FlatShapeEntry& last = entry_as<FlatShapeEntry>(3);
  EXPECT_EQ(tag_of(3), "d3b.");
  EXPECT_EQ(last.width, 1);
  EXPECT_EQ(pixel_at(last, 0, 0), 0u);
}

TEST_F(LoaderTest, FrameSeriesAndSharedSlots) {
  const TextValue tree = make_text(fixture("tree.pcx"));
  EXPECT_EQ(text_string(animation_frame_name(tree, 2)), fixture("tree.002"));
  EXPECT_EQ(text_string(animation_frame_name(tree, 13)), fixture("tree.013"));
  // Frames go into consecutive slots from the given one, and the return value is how many were
  // loaded: here slots 0 to 2, with slot 3 left untouched.
  EXPECT_EQ(load_flat_shape_frames(tree, 0, 0, false), 3);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(tag_of(s), "d3b.") << s;
  EXPECT_EQ(tag_of(3), std::string(4, '\0'));
  // Each frame has its own picture: index n + 1 of its palette.
  EXPECT_EQ(pixel_at(entry_as<FlatShapeEntry>(1), 1, 0) & 0xFFFFFF, 0xC8A028u);
  EXPECT_EQ(load_flat_shape_frames(tree, 10, 0, true), 1) << "the editor scene loads frame 1 only";
  // Slot 10 loaded the same file as slot 0: it shares slot 0's entry.
  EXPECT_EQ(resource_slot_owner(10), 0);
  // Equal arena offsets show that the pixels were not stored a second time.
  EXPECT_EQ(entry_as<FlatShapeEntry>(10).pixels, entry_as<FlatShapeEntry>(0).pixels);

  // The same pictures are already held as flat shapes, yet the third frame in slot 22 is a sprite
  // entry: sharing does not cross from one kind of element to another.
  EXPECT_EQ(load_sprite_frames(tree, 20, false), 3);
  EXPECT_EQ(tag_of(22), "d3e.");
}

// A sprite is stored as runs of non-zero pixels, each a header followed by its pixel bytes; index
// 0 is skipped as transparent. The end marker and the 256-entry pixel table come after the last
// run.
TEST_F(LoaderTest, SpriteRunListAndPixelTable) {
  const std::string dir = test_support::temp_folder();
  // Row 0: 0 5 5 0 6; row 1: 7 0 0 0 0.
  const auto pal = picture_bytes::make_palette([](int i) {
    return std::array<uint8_t, 3>{uint8_t(i * 8), uint8_t(255 - i), uint8_t(i)};
  });
  test_support::write_file(dir + "s.pcx", pcx(5, 2, {0, 5, 5, 0, 6, 7, 0, 0, 0, 0}, pal));
  // Run offsets are computed from the pitch in force during the load, so an unusual pitch is set
  // just for that call. Going back to 1280 afterwards keeps later tests unaffected and leaves the
  // stored offsets as they were.
  display_pitch_set(2048);
  load_sprite(make_text(dir + "s.pcx"), 4);
  display_pitch_set(1280);
  ASSERT_EQ(tag_of(4), "d3e.");
  const SpriteEntry& e = entry_as<SpriteEntry>(4);
  EXPECT_EQ(e.width, 5);
  EXPECT_EQ(e.height, 2);
  const uint8_t* list = arena_ptr<uint8_t>(e.runs);
  struct Run {
    uint32_t offset, count;
    int32_t column, row;
    std::vector<uint8_t> pixels;
  };
  // An offset is row x pitch + column x 2, for 16-bit screen pixels: column 4 of row 0 gives 8,
  // and column 0 of row 1 gives 2048.
  const Run expected[] = {{2, 2, 1, 0, {5, 5}}, {8, 1, 4, 0, {6}}, {2048, 1, 0, 1, {7}}};
  size_t pos = 0;
  for (const Run& r : expected) {
    SpriteRun got;
    // Headers follow pixel bytes directly, so they can start at any address; copying them out
    // avoids a misaligned read.
    std::memcpy(&got, list + pos, sizeof got);
    pos += sizeof got;
    EXPECT_EQ(got.offset, r.offset);
    EXPECT_EQ(got.count, r.count);
    EXPECT_EQ(got.column, r.column);
    EXPECT_EQ(got.row, r.row);
    EXPECT_EQ(std::vector<uint8_t>(list + pos, list + pos + got.count), r.pixels);
    pos += got.count;
  }
  // The list ends with a bare four-byte marker instead of a full run header, which is why
  // runs_size is pos + 4. The pixel table starts right behind it.
  uint32_t end;
  std::memcpy(&end, list + pos, 4);
  EXPECT_EQ(end, kRunListEnd);
  EXPECT_EQ(e.runs_size, pos + 4);
  EXPECT_EQ(e.pixel_table, e.runs + e.runs_size);
  uint16_t table[256];
  make_pixel_table(pal.data(), table);
  EXPECT_EQ(std::memcmp(arena_ptr<uint8_t>(e.pixel_table), table, 512), 0);
}

TEST_F(LoaderTest, FramePictureIsEncodedFor640By480) {
  const std::string dir = test_support::temp_folder();
  const auto pal = picture_bytes::make_palette([](int i) {
    return std::array<uint8_t, 3>{uint8_t(i), uint8_t(i * 2), uint8_t(255 - i)};
  });
  std::vector<uint8_t> px(3 * 2);
  // The indices run from 10 to 15, so each pixel identifies its place: (2, 1) is item 1 x 3 + 2 =
  // 5, index 15.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(10 + i);
  test_support::write_file(dir + "f.pcx", pcx(3, 2, px, pal));
  load_frame(make_text(dir + "f.pcx"), 5);
  ASSERT_EQ(tag_of(5), "d3f.");
  const FrameEntry& e = entry_as<FrameEntry>(5);
  uint16_t table[256];
  make_pixel_table(pal.data(), table);
  EXPECT_EQ(std::memcmp(arena_ptr<uint8_t>(e.pixel_table), table, 512), 0);
  // The surface starts out filled with 0x1234, so pixels the drawing leaves alone can be told from
  // those it fills with index 0.
  picture_bytes::TestSurface s(640, 480, 0x1234);
  draw_frame_picture(5, s.surface(), 1);
  EXPECT_EQ(s.at(0, 0), table[10]);
  EXPECT_EQ(s.at(2, 1), table[15]);
  EXPECT_EQ(s.at(3, 0), table[0]) << "the rest of the screen is index 0";
  EXPECT_EQ(s.at(639, 479), table[0]);
}

TEST_F(LoaderTest, CounterNeedsThirteenGlyphsElseTheDefault) {
  load_counter(make_text(fixture("counter13.pcx")), 6);
  ASSERT_EQ(tag_of(6), "d3h.");
  const CounterStrip* strip = arena_ptr<CounterStrip>(entry_as<CounterEntry>(6).strip);
  EXPECT_EQ(strip->width, 54);
  EXPECT_EQ(strip->height, 5);
  for (int g = 0; g < 13; ++g) {
    // Each glyph is 3 pixels wide with a separator column after it, so glyph g starts 4 x g bytes
    // after the first: glyph 12 at 48.
    EXPECT_EQ(strip->glyph[g] - strip->glyph[0], uint32_t(4 * g));
    EXPECT_EQ(strip->glyph_width[g], 3);
  }
  // Adding the strip's width of 54 moves down one row, so this is the first pixel of glyph 1 in
  // row 1.
  EXPECT_EQ(arena_ptr<uint8_t>(strip->glyph[1])[54], 218) << "glyph pixels in cube colours";

  // 12 separators: the kit's default counter instead.
  load_counter(make_text(fixture("counter12.pcx")), 7);
  const CounterStrip* fallback = arena_ptr<CounterStrip>(entry_as<CounterEntry>(7).strip);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(pcx_dimensions(make_text(test_support::kit_folder() + "counters/default_.pcx"), w, h));
  EXPECT_EQ(fallback->width, w);
  for (int g = 0; g < 13; ++g) EXPECT_GT(fallback->glyph_width[g], 0);

  // Neither picture usable: thirteen empty glyphs, after a bounded search.
  without_kit();
  load_counter(make_text(fixture("counter12.pcx")), 8);
  const CounterStrip* empty = arena_ptr<CounterStrip>(entry_as<CounterEntry>(8).strip);
  ASSERT_EQ(tag_of(8), "d3h.");
  for (int g = 0; g < 13; ++g) EXPECT_EQ(empty->glyph_width[g], 0);
}

// A camera file is a 64-byte stored entry followed by the camera block. The loader tries the named
// file, then the kit's default, then values of its own, so a slot ends up with a usable camera in
// all three cases.
TEST_F(LoaderTest, CameraFileDefaultAndBuiltIn) {
  const std::string dir = test_support::temp_folder();
  std::string file(176, '\0');
  std::memcpy(file.data(), "d30.", 4);
  file[10] = 0x5A;  // kept from the stored entry
  CameraBlock b{};
  b.left = 160;
  b.top = 120;
  b.width = 320;
  b.height = 240;
  // The right and bottom edges are inclusive: 160 + 320 - 1 = 479 and 120 + 240 - 1 = 359.
  b.right = 479;
  b.bottom = 359;
  b.focal = -300;
  b.fov = 1234;
  std::memcpy(file.data() + 64, &b, sizeof b);
  test_support::write_file(dir + "c.03d", file);
  load_camera(make_text(dir + "c.03d"), 0);
  ASSERT_EQ(tag_of(0), "d30.");
  const CameraEntry& e = entry_as<CameraEntry>(0);
  ASSERT_TRUE(arena_contains(e.block, sizeof(CameraBlock)));
  const CameraBlock* got = arena_ptr<CameraBlock>(e.block);
  EXPECT_EQ(got->left, 160);
  EXPECT_EQ(got->height, 240);
  EXPECT_EQ(got->focal, -300);
  EXPECT_EQ(got->fov, 1234);
  // Byte 10 of the file is data[6], because the four tag bytes come first.
  EXPECT_EQ(resource_entry(0).data[6], 0x5A);

  load_camera(make_text(dir + "missing.03d"), 1);
  const CameraBlock* kit = arena_ptr<CameraBlock>(entry_as<CameraEntry>(1).block);
  EXPECT_EQ(kit->width, 640);
  EXPECT_LT(kit->focal, 0);

  without_kit();
  load_camera(make_text(dir + "missing.03d"), 2);
  ASSERT_EQ(tag_of(2), "d30.");
  const CameraBlock* built_in = arena_ptr<CameraBlock>(entry_as<CameraEntry>(2).block);
  EXPECT_EQ(built_in->right, 639);
  EXPECT_EQ(built_in->bottom, 479);
}

// A track step is 24 bytes, so the twelve 4-byte integers make two steps. The 30-byte file keeps
// its true length in end - start while its storage is rounded up to 48, and a missing file becomes
// a single zeroed step.
TEST_F(LoaderTest, TracksAndLights) {
  const std::string dir = test_support::temp_folder();
  std::string steps;
  for (int i = 0; i < 12; ++i) steps += std::string(reinterpret_cast<const char*>(&i), 4);
  test_support::write_file(dir + "t.i3d", steps);
  test_support::write_file(dir + "short.i3d", steps.substr(0, 30));
  load_track(make_text(dir + "t.i3d"), 0);
  const TrackEntry& t = entry_as<TrackEntry>(0);
  ASSERT_EQ(tag_of(0), "d3i.");
  EXPECT_EQ(t.end - t.start, 48u);
  EXPECT_EQ(std::memcmp(arena_ptr<uint8_t>(t.start), steps.data(), 48), 0);
  load_track(make_text(dir + "short.i3d"), 1);
  const TrackEntry& s = entry_as<TrackEntry>(1);
  EXPECT_EQ(s.end - s.start, 30u);
  EXPECT_TRUE(arena_contains(s.start, 48)) << "padded to whole steps";
  load_track(make_text(dir + "none.i3d"), 2);
  const TrackEntry& none = entry_as<TrackEntry>(2);
  EXPECT_EQ(none.end - none.start, 24u);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(arena_ptr<uint8_t>(none.start)[i], 0);

  struct Case {
    const char* field;
    int32_t type;
    uint32_t colour;
    int32_t intensity;
  };
  // The field reads type/red-green-blue/intensity. Channels above 255 are clamped, so 300 and 999
  // both become 0xFF, and parts left out count as 0.
  const Case cases[] = {{"2/255-128-0/700", 2, 0xFF8000, 700},
                        {"0/300-0-999/1023", 0, 0xFF00FF, 1023},
                        {"", 0, 0, 0},
                        {"3/1-2-3", 3, 0x010203, 0}};
  for (const Case& c : cases) {
    // All cases load into slot 3 without a reset, so the empty field also shows that the previous
    // 1023 intensity and colour are overwritten.
    load_light(make_text(c.field), 3);
    const LightEntry& l = entry_as<LightEntry>(3);
    EXPECT_EQ(tag_of(3), "d3l.");
    EXPECT_EQ(l.type, c.type) << c.field;
    EXPECT_EQ(l.colour, c.colour) << c.field;
    EXPECT_EQ(l.intensity, c.intensity) << c.field;
  }
}

}  // namespace
