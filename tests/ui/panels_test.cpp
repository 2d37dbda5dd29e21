// The kit's panel image against its layout contract: 128 pixels wide, the
// colour samples readable against what they are drawn on, opaque window
// buttons, a mostly transparent title-bar graphic, the pointer and an empty
// scratch block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "support/test_support.h"
#include "ui/ui.h"

namespace {

int luminance(uint8_t index) {
  const uint8_t* p = ui_palette() + 3 * index;
  return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
}

class KitPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas_init();
    text_assign(file_state.data_folder, test_support::kit_folder() + "data/");
    panels_load();
  }
};

TEST_F(KitPanels, ColourSamplesContrastWithWhatTheyAreDrawnOn) {
  struct Pair {
    const char* use;
    int x1, y1, x2, y2;  // a colour drawn on another
  };
  const Pair pairs[] = {
      {"message text on the window", 49, 0, 0, 0},
      {"button caption on the button", 37, 0, 52, 0},
      {"list text on the list", 38, 0, 86, 0},
      {"field text on the field", 85, 0, 86, 0},
      {"folder text on the path strip", 85, 0, 16, 0},
      {"hint text on the title bar", 86, 0, 28, 3},
  };
  for (const Pair& p : pairs)
    EXPECT_GE(std::abs(luminance(panel_colour(p.x1, p.y1)) - luminance(panel_colour(p.x2, p.y2))), 90) << p.use;
  // Titles are written in white on the title bar and the browser's title strip.
  EXPECT_LE(luminance(panel_colour(28, 3)), 160);
  EXPECT_EQ(panel_colour(23, 0), panel_colour(28, 3));
  EXPECT_NE(panel_colour(0, 0), panel_colour(28, 3));
  // Fields are shown again in index 210 when their text is drawn.
  EXPECT_EQ(panel_colour(88, 0), 210);
  EXPECT_EQ(panel_colour(86, 0), 210);
}

TEST_F(KitPanels, GraphicsPointerAndScratch) {
  int transparent = 0;
  for (int y = 4; y < 26; ++y)
    for (int x = 0; x < kPanelWidth; ++x) transparent += panel_colour(x, y) == 0;
  EXPECT_GT(transparent, 128 * 22 * 8 / 10) << "the title-bar graphic lets the bar show through";
  for (int y = 26; y < 40; ++y)
    for (int x = 0; x < 68; ++x) ASSERT_NE(panel_colour(x, y), 0) << "window buttons are opaque: " << x << "," << y;
  // Minimize only: the close box's columns show the title bar.
  for (int y = 26; y < 40; ++y)
    for (int x = 34 + 18; x < 68; ++x) EXPECT_EQ(panel_colour(x, y), panel_colour(28, 3));
  int differs = 0;
  for (int y = 26; y < 40; ++y)
    for (int x = 18; x < 34; ++x) differs += panel_colour(x, y) != panel_colour(x + 34, y);
  EXPECT_GT(differs, 100) << "the closable variant has a close button";
  EXPECT_NE(panel_colour(0, 40), 0) << "the arrow's tip";
  EXPECT_EQ(panel_colour(15, 40), 0);
  for (int y = 40; y < 56; ++y)
    for (int x = 16; x < 32; ++x) ASSERT_EQ(panel_colour(x, y), 0) << "scratch " << x << "," << y;
}

}  // namespace
