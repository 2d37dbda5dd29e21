// The display layer: RGB565 buffers, clipped colour fills, flips, the lost
// state that follows the minimised window, and frames saved as PNG.
#include <gtest/gtest.h>

#include <string>

#include "platform/display/display.h"
#include "platform/host/host.h"
#include "support/test_support.h"

namespace {
// A headless host whose input script minimises the window at tic 1 and
// restores it at tic 2.
void open_host() {
  // The folder is joined to the file name directly, so it has to come with its trailing separator.
  const std::string dir = test_support::temp_folder();
  test_support::write_file(dir + "in.txt", "1 minimise\n2 restore\n");
  HostConfig config;
  config.mode = HostMode::headless;
  config.input_script = dir + "in.txt";
  std::string message;
  // A failed ASSERT returns from this helper only, and the calling test carries on. It also
  // requires the helper to return void.
  ASSERT_TRUE(host_open(config, message)) << message;
}

uint16_t at(DisplayBuffer b, int x, int y) {
  int32_t pitch = 0;
  const uint16_t* p = display_lock(b, pitch);
  // The pitch counts pixels, not bytes, because it indexes a uint16_t pointer. The value is copied
  // out before the unlock, so the pointer is not used afterwards. The display must have been
  // created first, as the pointer is not checked.
  const uint16_t v = p[y * pitch + x];
  display_unlock(b);
  return v;
}
}  // namespace

TEST(Display, ModesOutsideTheRangeAreRefusedWithAReason) {
  open_host();
  // A zero width, a negative height and a width that is too large. The first entry names the pair
  // type, from which the other two take theirs.
  for (auto [w, h] : {std::pair{0, 480}, {640, -1}, {4096, 480}}) {
    EXPECT_FALSE(display_create(w, h));
    EXPECT_NE(std::string(display_last_error()).find("not available"), std::string::npos);
  }
}

TEST(Display, BuffersStartBlackAndFillsAreClipped) {
  open_host();
  ASSERT_TRUE(display_create(800, 600));
  EXPECT_EQ(display_width(), 800);
  EXPECT_EQ(display_height(), 600);
  int32_t pitch = 0;
  uint16_t* back = display_lock(DisplayBuffer::back, pitch);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(pitch, 800);
  // The last pixel, index 479999 of 480000, shows that the buffer is cleared to its very end.
  EXPECT_EQ(back[599 * 800 + 799], 0);
  display_unlock(DisplayBuffer::back);

  const uint16_t red = rgb565(255, 0, 0);
  // Red fills the top five bits: 31 << 11 is 0xF800.
  EXPECT_EQ(red, 0xF800);
  // Left, top, right and bottom, with right and bottom exclusive. Clipping leaves columns 0 to 9
  // and rows 0 to 2, so pixel (9, 2) is red while (10, 2) and (9, 3) stay black.
  const DisplayRect r{-5, -5, 10, 3};
  display_fill(DisplayBuffer::back, &r, red);
  EXPECT_EQ(at(DisplayBuffer::back, 0, 0), red);
  EXPECT_EQ(at(DisplayBuffer::back, 9, 2), red);
  EXPECT_EQ(at(DisplayBuffer::back, 10, 2), 0);
  EXPECT_EQ(at(DisplayBuffer::back, 9, 3), 0);
  // Clipped at the far edges to columns 790 to 799 and rows 590 to 599. An unclipped fill would
  // write beyond the buffer.
  const DisplayRect outside{790, 590, 9000, 9000};
  display_fill(DisplayBuffer::back, &outside, red);
  EXPECT_EQ(at(DisplayBuffer::back, 799, 599), red);
  const DisplayRect inverted{50, 50, 40, 40};
  display_fill(DisplayBuffer::back, &inverted, red);  // nothing to fill
  // This point lies between the swapped edges, so it would turn red if the fill put them in order
  // first.
  EXPECT_EQ(at(DisplayBuffer::back, 45, 45), 0);
  // All the fills went to the back buffer, so the front one must still be black.
  EXPECT_EQ(at(DisplayBuffer::front, 0, 0), 0);
}

TEST(Display, FlipExchangesFrontAndBack) {
  open_host();
  ASSERT_TRUE(display_create(64, 48));
  const uint16_t green = rgb565(0, 255, 0), blue = rgb565(0, 0, 255);
  // A null rectangle fills the whole buffer.
  display_fill(DisplayBuffer::front, nullptr, blue);
  display_fill(DisplayBuffer::back, nullptr, green);
  display_flip();
  EXPECT_EQ(at(DisplayBuffer::front, 63, 47), green);
  // Blue here proves an exchange: had the flip only copied back to front, the back buffer would
  // still be green.
  EXPECT_EQ(at(DisplayBuffer::back, 63, 47), blue);
}

TEST(Display, LostWhileMinimisedAndRestoredOnlyAfterwards) {
  open_host();
  ASSERT_TRUE(display_create(64, 48));
  EXPECT_FALSE(display_lost());
  host_script_tic(1);
  EXPECT_TRUE(display_lost());
  // A restore is refused while the window is still minimised, so a caller has to try again later.
  EXPECT_FALSE(display_restore());
  int32_t pitch = 0;
  EXPECT_NE(display_lock(DisplayBuffer::back, pitch), nullptr);  // the buffers stay usable
  host_script_tic(2);
  EXPECT_TRUE(display_lost());  // back, but lost until restored
  EXPECT_TRUE(display_restore());
  EXPECT_FALSE(display_lost());
}

TEST(Display, CaptureSavesTheFrontBufferAsPng) {
  open_host();
  ASSERT_TRUE(display_create(32, 16));
  // The left half of the 32 x 16 picture. The two halves get different colours so that swapped
  // channels or a shifted row would show.
  const DisplayRect left{0, 0, 16, 16};
  display_fill(DisplayBuffer::back, nullptr, rgb565(255, 255, 255));
  display_fill(DisplayBuffer::back, &left, rgb565(0, 0, 255));
  // The fills went to the back buffer, and the capture reads the front one, so the picture has to
  // be flipped into view first.
  display_flip();
  display_fill(DisplayBuffer::back, nullptr, rgb565(255, 0, 0));  // not shown: not captured
  const std::string path = test_support::temp_folder() + "frame.png";
  ASSERT_TRUE(display_capture(path));
  RgbImage img;
  ASSERT_TRUE(png_read(path, img));
  ASSERT_EQ(img.width, 32);
  ASSERT_EQ(img.height, 16);
  const RgbImage want = display_front_image();
  EXPECT_EQ(img.rgb, want.rgb);
  // Three bytes per pixel in the order red, green, blue. Pixel 0 is blue, and offset 31 * 3 = 93
  // is the red byte of the last pixel in the first row, which is white. The full 5 and 6 bit
  // values must widen to 255, not to 248 or 252.
  EXPECT_EQ(img.rgb[0], 0);
  EXPECT_EQ(img.rgb[2], 255);
  EXPECT_EQ(img.rgb[31 * 3], 255);
  EXPECT_EQ(img.rgb[31 * 3 + 1], 255);
  // A file that cannot be created is reported by the return value.
  EXPECT_FALSE(display_capture("/nonexistent-folder/frame.png"));
}
