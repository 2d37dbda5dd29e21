// Writes the default camera "cameras/default_.03d" (a 64-byte resource entry
// and the 112-byte camera block: the whole 640 x 480 screen, field 0.5) and
// the default track "tracks/default_.i3d" (ten seconds around a circle of
// 10 m: the first step absolute, then the change of every step).
// Standard library only.
#include <cmath>

#include "kitdata/kitdata.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kFullTurn = 184320;    // angle units (1/512 degree)
constexpr int64_t kMetre = 512000;       // position units

}  // namespace

KITDATA_WRITER(camera_and_track) {
  using namespace kitdata;
  Bytes camera;
  for (char c : {'d', '3', '0', '.'}) put_u8(camera, uint8_t(c));
  while (camera.size() < 64) put_u8(camera, 0);
  int32_t block[28] = {};
  block[0] = 0;              // left
  block[1] = 0;              // top
  block[2] = 640;            // width
  block[5] = 480;            // height
  block[8] = 639;            // right, inclusive
  block[9] = 479;            // bottom, inclusive
  block[12] = -480;          // focal: field = 240 / 480 = 0.5 at the front plane
  block[13] = 27203;         // field of view, 53.13 degrees in angle units
  block[17] = 2;             // preview: camera rectangle
  block[24] = 54;            // preview: inner rectangle
  for (int32_t v : block) put_u32(camera, uint32_t(v));
  write_file("cameras/default_.03d", camera);

  Bytes track;
  const int steps = 300;
  const double radius = 10.0;
  int32_t previous[6] = {};
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * kPi * i / steps;
    int32_t now[6];
    now[0] = int32_t(std::lround(radius * std::cos(a) * kMetre));
    now[1] = 0;
    now[2] = int32_t(std::lround(radius * std::sin(a) * kMetre));
    // Heading along the circle: turning left by a full turn over the lap.
    now[3] = 0;
    now[4] = int32_t(((kFullTurn - std::lround(double(kFullTurn) * i / steps)) % kFullTurn));
    now[5] = 0;
    for (int k = 0; k < 6; ++k) {
      put_u32(track, uint32_t(i == 0 ? now[k] : now[k] - previous[k]));
      previous[k] = now[k];
    }
  }
  write_file("tracks/default_.i3d", track);
}
