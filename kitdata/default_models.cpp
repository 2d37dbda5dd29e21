// Writes the kit's default models and visual: "3dsfiles/default_.3ds" (the
// model that replaces an unusable one), "visuals/default_.3ds" (the default
// visual's model), both a cube of 1 m, written by the kit's .3ds writer;
// "visuals/default_.v3d" (one frame of one default part) and its texture
// "images/default_.bmp". Standard library and the kit picture helpers only.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"
#include "kitdata/model_3ds.h"
#include "kitdata/pictures.h"

namespace {

struct Vec3 {
  float x, y, z;
};

Vec3 cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A cube of side 1 centred on the origin. In the scene's axes (y up; the
// file's (x, y, z) is the scene's (x, z, y)) each face is wound so that the
// cross product of its first two edges points out of the cube: clockwise
// seen from outside in the scene's left-handed system.
kitdata::Object3ds cube_object(const std::string& name) {
  kitdata::Object3ds cube{name, {}, {}};
  const Vec3 normals[6] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const Vec3& n : normals) {
    // a across the side, b = n x a, so that a x b = n.
    const Vec3 a = n.y != 0 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Vec3 b = cross(n, a);
    const uint16_t first = uint16_t(cube.vertices.size());
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& k : corners) {
      const Vec3 s{0.5f * n.x + k[0] * a.x + k[1] * b.x, 0.5f * n.y + k[0] * a.y + k[1] * b.y,
                   0.5f * n.z + k[0] * a.z + k[1] * b.z};
      cube.vertices.push_back({s.x, s.z, s.y});
    }
    // Edges c1 - c0 = a and c2 - c0 = a + b: their cross product is n.
    cube.faces.push_back({uint16_t(first + 0), uint16_t(first + 1), uint16_t(first + 2)});
    cube.faces.push_back({uint16_t(first + 0), uint16_t(first + 2), uint16_t(first + 3)});
  }
  return cube;
}

// The default texture: 4 x 4 coloured tiles on a dark grid, with a white
// arrow pointing up in the top-left tile so that a mapping's orientation shows.
kitdata::Indexed default_texture() {
  using kitdata::Rgb;
  const int n = 128, tile = 32;
  kitdata::Image image(n, n);
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      const double hue = (ty * 4 + tx) / 16.0 * 6.0;
      const int sector = int(hue) % 6;
      const double f = hue - std::floor(hue);
      const double lo = 60, hi = 230, up = lo + (hi - lo) * f, down = hi - (hi - lo) * f;
      double r = 0, g = 0, b = 0;
      switch (sector) {
        case 0: r = hi, g = up, b = lo; break;
        case 1: r = down, g = hi, b = lo; break;
        case 2: r = lo, g = hi, b = up; break;
        case 3: r = lo, g = down, b = hi; break;
        case 4: r = up, g = lo, b = hi; break;
        default: r = hi, g = lo, b = down; break;
      }
      image.fill_rect(tx * tile, ty * tile, tx * tile + tile - 1, ty * tile + tile - 1,
                      Rgb{uint8_t(r), uint8_t(g), uint8_t(b)});
    }
  for (int i = 0; i < n; i += tile) {
    image.fill_rect(i, 0, i + 1, n - 1, Rgb{28, 28, 40});
    image.fill_rect(0, i, n - 1, i + 1, Rgb{28, 28, 40});
  }
  image.fill_rect(n - 2, 0, n - 1, n - 1, Rgb{28, 28, 40});
  image.fill_rect(0, n - 2, n - 1, n - 1, Rgb{28, 28, 40});
  // The arrow: a triangle head over a stem.
  for (int y = 6; y <= 16; ++y) {
    const int half = (y - 6) * 8 / 10;
    image.fill_rect(16 - half, y, 16 + half, y, Rgb{250, 250, 250});
  }
  image.fill_rect(14, 17, 18, 26, Rgb{250, 250, 250});
  return kitdata::reduce_colours(image, 256, nullptr);
}

// The default part record, frame 1.
constexpr char kDefaultVisual[] =
    "1|./images/default_.bmp|./visuals/default_.3ds|1|3|0|0|0|0|0|0|25000|0|0|0|0|0|0|0|0|0|0|0|0|255|255|255|0|1|"
    "./visuals/default_.3ds|0\r\n";

}  // namespace

KITDATA_WRITER(default_models) {
  kitdata::write_file("3dsfiles/default_.3ds", kitdata::model_3ds_file({cube_object("default")}));
  kitdata::write_file("visuals/default_.3ds", kitdata::model_3ds_file({cube_object("visual")}));
  kitdata::write_text("visuals/default_.v3d", kDefaultVisual);
  kitdata::write_file("images/default_.bmp", kitdata::bmp_file(default_texture()));
}
