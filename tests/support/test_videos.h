// Small test videos made by the ffmpeg program: solid colours that change
// every 0.2 s (5 pictures at 25 pictures per second each), so that the
// picture shown at a time tells which part of the video it is.
#pragma once
#include <cstdint>
#include <string>

#include "support/run_command.h"
#include "support/test_support.h"

namespace test_support {

struct VideoColour {
  uint8_t r, g, b;
};
// The colours in order: red, green, blue, yellow, cyan, magenta.
constexpr VideoColour kVideoColours[6] = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},
                                          {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
constexpr int kPicturesPerColour = 5;
constexpr int kVideoRate = 25;

// The index of the colour nearest to (r, g, b) when it is within 60 of each
// channel, otherwise -1.
inline int video_colour_index(int r, int g, int b) {
  for (int i = 0; i < 6; ++i) {
    const VideoColour& c = kVideoColours[i];
    if (std::abs(r - c.r) < 60 && std::abs(g - c.g) < 60 && std::abs(b - c.b) < 60) return i;
  }
  return -1;
}

// Writes the colour video to path, encoded with the given ffmpeg codec
// options ("-c:v mpeg1video -q:v 2", "-c:v libx264 -pix_fmt yuv420p", ...),
// 64 x 48 pixels, 1.2 s. With sound: a 440 Hz tone encoded with sound_codec.
// Returns the ffmpeg output when it failed, empty on success.
inline std::string make_colour_video(const std::string& path, const std::string& codec,
                                     const std::string& sound_codec = "") {
  const int w = 64, h = 48;
  std::string raw;
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < kPicturesPerColour; ++k)
      for (int p = 0; p < w * h; ++p) {
        raw += char(kVideoColours[i].r);
        raw += char(kVideoColours[i].g);
        raw += char(kVideoColours[i].b);
      }
  const std::string raw_path = path + ".rgb";
  write_file(raw_path, raw);
  std::string command = "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 64x48 -r 25 -i '" +
                        raw_path + "'";
  if (!sound_codec.empty()) command += " -f lavfi -i 'sine=frequency=440:duration=1.2:sample_rate=22050'";
  command += " " + codec;
  if (!sound_codec.empty()) command += " " + sound_codec + " -shortest";
  command += " '" + path + "'";
  const CommandResult r = run_command(command, 60);
  std::remove(raw_path.c_str());
  return r.status == 0 ? std::string() : command + "\n" + r.output;
}

}  // namespace test_support
