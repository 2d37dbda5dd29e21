// The video layer: each format the kit's videos come in decodes its
// pictures in order and on time, scaled to the size asked for, with its
// sound resampled; files that are not videos are refused with a reason.
#include "platform/video/video.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/test_videos.h"

using namespace test_support;

namespace {

int colour_of(uint16_t p) {
  const int r = (p >> 11) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
  return video_colour_index(r, g, b);
}

// The colour shown at each 0.2 s step, polled as the engine would (every
// 1/100 s), and the number of different pictures seen.
struct Played {
  std::vector<int> colours;  // the colour at 0.1 s, 0.3 s, ... into the video
  int pictures = 0;
  int last_number = -1;
  bool ended = false;
};

Played play_through(int32_t w, int32_t h) {
  Played out;
  for (int step = 0; step <= 200; ++step) {
    const double t = step / 100.0;
    const uint16_t* pixels = nullptr;
    const int32_t n = video_picture_at(t, &pixels, 2000);
    if (n == -2) {
      out.ended = true;
      break;
    }
    if (n < 0) continue;
    if (n != out.last_number) {
      ++out.pictures;
      EXPECT_GT(n, out.last_number) << "pictures come in order";
      out.last_number = n;
    }
    if (step % 20 == 10) out.colours.push_back(colour_of(pixels[size_t(h / 2) * size_t(w) + size_t(w / 2)]));
  }
  return out;
}

}  // namespace

TEST(VideoLayer, EachFormatPlaysItsPicturesInOrderAndOnTime) {
  if (!tool_available("ffmpeg")) GTEST_SKIP() << "the ffmpeg program makes the test videos (scripts/install-deps.sh)";
  const struct {
    const char* name;
    const char* codec;
    const char* sound;
  } formats[] = {
      {.name = "mpeg1.mpg", .codec = "-c:v mpeg1video -q:v 2", .sound = "-c:a mp2"},
      {.name = "mpeg4.avi", .codec = "-c:v mpeg4 -q:v 2", .sound = "-c:a pcm_s16le"},
      {.name = "h264.mp4", .codec = "-c:v libx264 -pix_fmt yuv420p -preset ultrafast", .sound = "-c:a aac"},
  };
  const std::string folder = temp_folder();
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    const std::string path = folder + f.name;
    const std::string made = make_colour_video(path, f.codec, f.sound);
    ASSERT_EQ(made, "");
    // Shown larger than it was made, with sound at the mixing rate.
    ASSERT_TRUE(video_open(path, 160, 120, 44100)) << video_last_error();
    const Played p = play_through(160, 120);
    EXPECT_EQ(p.colours, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(p.pictures, 30);
    EXPECT_EQ(p.last_number, 29);
    EXPECT_TRUE(p.ended);
    // 1.2 s of a tone at 44,100 Hz: about 52,900 stereo frames, not silent.
    std::vector<int16_t> sound(2 * 44100 * 2);
    int32_t frames = 0;
    for (int i = 0; i < 100 && frames < 52000; ++i)
      frames += video_sound_take(sound.data() + size_t(frames) * 2, int32_t(sound.size() / 2) - frames);
    EXPECT_GT(frames, 50000);
    int peak = 0;
    for (int32_t i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(int(sound[size_t(i)])));
    EXPECT_GT(peak, 1000);
    video_close();
    EXPECT_FALSE(video_opened());
  }
}

TEST(VideoLayer, WithoutSoundRateOnlyPicturesAreDecoded) {
  if (!tool_available("ffmpeg")) GTEST_SKIP() << "the ffmpeg program makes the test videos (scripts/install-deps.sh)";
  const std::string path = temp_folder() + "silent.avi";
  ASSERT_EQ(make_colour_video(path, "-c:v mpeg4 -q:v 2", "-c:a pcm_s16le"), "");
  ASSERT_TRUE(video_open(path, 64, 48, 0)) << video_last_error();
  const Played p = play_through(64, 48);
  EXPECT_EQ(p.pictures, 30);
  int16_t sound[64];
  EXPECT_EQ(video_sound_take(sound, 32), 0);
  video_close();
}

TEST(VideoLayer, FilesThatAreNotVideosAreRefusedWithAReason) {
  const std::string folder = temp_folder();
  write_file(folder + "noise.avi", std::string(4096, '\x5a'));
  write_file(folder + "empty.mp4", "");
  const struct {
    std::string path;
    int32_t w, h;
  } cases[] = {
      {folder + "noise.avi", 64, 48},
      {folder + "empty.mp4", 64, 48},
      {folder + "missing.mpg", 64, 48},
      {folder + "noise.avi", 0, 48},
      {folder + "noise.avi", 64, 4096},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(video_open(c.path, c.w, c.h, 22050)) << c.path;
    EXPECT_FALSE(video_last_error().empty()) << c.path;
    EXPECT_FALSE(video_opened());
    const uint16_t* pixels = nullptr;
    EXPECT_EQ(video_picture_at(0.5, &pixels, 100), -2);
  }
}
