// The kit's default files as the loaders read them: the default counter has
// its 13 glyphs, the error picture has power-of-two sides, the default
// sprite, frame and picture load, the default camera covers the screen, and
// the default track is whole steps that come back to their start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "core/arena.h"
#include "core/files.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "ui/ui.h"

namespace {

std::string kit(const char* name) { return test_support::kit_folder() + name; }

class KitFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    resource_slots_reset();
    // A base folder without the kit: nothing below may fall back to a default.
    text_assign(file_state.base_folder, test_support::temp_folder());
  }
};

TEST_F(KitFiles, PicturesLoadAsTheirKinds) {
  load_counter(make_text(kit("counters/default_.pcx")), 0);
  const CounterStrip* strip = arena_ptr<CounterStrip>(reinterpret_cast<const CounterEntry&>(resource_entry(0)).strip);
  int digits = 0;
  for (int g = 0; g < 13; ++g) digits += strip->glyph_width[g] > 0;
  EXPECT_EQ(digits, 13);
  EXPECT_EQ(strip->glyph_width[0], strip->glyph_width[9]) << "digits share one width";
  EXPECT_GE(strip->height, 16);

  int32_t w = 0, h = 0;
  ASSERT_TRUE(pcx_dimensions(make_text(kit("data/error.pcx")), w, h));
  EXPECT_EQ(w & (w - 1), 0);
  EXPECT_EQ(h & (h - 1), 0);
  load_flat_shape(make_text(kit("data/error.pcx")), 1, 0);
  EXPECT_EQ(reinterpret_cast<const FlatShapeEntry&>(resource_entry(1)).width, w);

  load_sprite(make_text(kit("sprites/default_.pcx")), 2);
  const SpriteEntry& sprite = reinterpret_cast<const SpriteEntry&>(resource_entry(2));
  EXPECT_GT(sprite.runs_size, 1000u) << "a visible picture";
  EXPECT_LT(sprite.runs_size, uint32_t(sprite.width * sprite.height) * 17) << "with transparent parts";

  for (const char* name : {"frames/default_.pcx", "images/default_.pcx"}) {
    ASSERT_TRUE(pcx_dimensions(make_text(kit(name)), w, h)) << name;
    EXPECT_EQ(w, 640) << name;
    EXPECT_EQ(h, 480) << name;
  }
  load_frame(make_text(kit("frames/default_.pcx")), 3);
  EXPECT_EQ(std::string(resource_entry(3).tag, 4), "d3f.");
}

TEST_F(KitFiles, CameraAndTrack) {
  load_camera(make_text(kit("cameras/default_.03d")), 0);
  const CameraBlock* b = arena_ptr<CameraBlock>(reinterpret_cast<const CameraEntry&>(resource_entry(0)).block);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->left, 0);
  EXPECT_EQ(b->width, 640);
  EXPECT_EQ(b->height, 480);
  EXPECT_EQ(b->right, 639);
  EXPECT_EQ(b->bottom, 479);
  EXPECT_LT(b->focal, 0);

  load_track(make_text(kit("tracks/default_.i3d")), 1);
  const TrackEntry& t = reinterpret_cast<const TrackEntry&>(resource_entry(1));
  const uint32_t bytes = t.end - t.start;
  ASSERT_EQ(bytes % 24, 0u);
  ASSERT_GE(bytes, 24u * 30);
  // The first step is absolute, the others are changes: the last position
  // is one step short of the first, so the loop closes.
  int64_t last[3] = {0, 0, 0};
  const int32_t* w = arena_ptr<int32_t>(t.start);
  for (uint32_t i = 0; i < bytes / 24; ++i)
    for (int k = 0; k < 3; ++k) last[k] += w[6 * i + k];
  const int64_t step = std::llabs(w[6]) + std::llabs(w[8]);
  EXPECT_GT(step, 0);
  EXPECT_LE(std::llabs(last[0] - w[0]) + std::llabs(last[2] - w[2]), 2 * step);
}

TEST_F(KitFiles, ShowPuts640By480PictureOnTheSurface) {
  std::vector<uint16_t> pixels(800 * 600, 0x1234);
  const Surface s{reinterpret_cast<uint8_t*>(pixels.data()), 1600, 800, 600};
  pcx_show_to(make_text(kit("images/default_.pcx")), s, 4);
  EXPECT_EQ(pixels[0], 0x1234);
  EXPECT_EQ(pixels[60 * 800 + 79], 0x1234);
  EXPECT_NE(pixels[60 * 800 + 80], 0x1234) << "the picture starts at the mode offset";
  EXPECT_EQ(pixels[(60 + 480) * 800 + 80], 0x1234);
}

}  // namespace
