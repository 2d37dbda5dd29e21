// Writes the kit's backgrounds and default ground: "bckgrnds/default_.pcx"
// (the BACKGROUND element's default picture), "bckgrnds/bkgr000_.bmp" (the
// placeholder that disables the hood: 64 x 64, 24 bits, exactly 12,342
// bytes), "bckgrnds/bkgr001_.bmp" (a sky and land panorama, the hood's
// texture) and "grndmaps/default_.3ds" with the ground map
// "grndmaps/default_.m3d" built from it by the engine's own builder.
// Depends on the kit picture helpers and the engine's ground-map builder
// (scene/ground_map_build.cpp, compiled into kitdata).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"
#include "kitdata/model_3ds.h"
#include "kitdata/pictures.h"
#include "scene/ground.h"

namespace {

using kitdata::Bytes;
using kitdata::Rgb;

constexpr double kPi = 3.14159265358979323846;

// ---- 24-bit BMP pictures ------------------------------------------------------

struct Picture {
  int w, h;
  std::vector<Rgb> px;
  Picture(int width, int height) : w(width), h(height), px(size_t(width) * height) {}
  Rgb& at(int x, int y) { return px[size_t(y) * w + x]; }
};

// Rows bottom-up, blue-green-red, each padded to four bytes.
Bytes bmp24(const Picture& p) {
  const uint32_t row = (uint32_t(p.w) * 3 + 3) & ~3u;
  const uint32_t data = row * uint32_t(p.h);
  Bytes b;
  kitdata::put_u8(b, 'B');
  kitdata::put_u8(b, 'M');
  kitdata::put_u32(b, 54 + data);
  kitdata::put_u32(b, 0);
  kitdata::put_u32(b, 54);
  kitdata::put_u32(b, 40);
  kitdata::put_u32(b, uint32_t(p.w));
  kitdata::put_u32(b, uint32_t(p.h));
  kitdata::put_u16(b, 1);
  kitdata::put_u16(b, 24);
  kitdata::put_u32(b, 0);
  kitdata::put_u32(b, data);
  kitdata::put_u32(b, 2835);
  kitdata::put_u32(b, 2835);
  kitdata::put_u32(b, 0);
  kitdata::put_u32(b, 0);
  for (int y = p.h - 1; y >= 0; --y) {
    for (int x = 0; x < p.w; ++x) {
      const Rgb c = p.px[size_t(y) * p.w + x];
      kitdata::put_u8(b, c.b);
      kitdata::put_u8(b, c.g);
      kitdata::put_u8(b, c.r);
    }
    for (uint32_t pad = uint32_t(p.w) * 3; pad < row; ++pad) kitdata::put_u8(b, 0);
  }
  return b;
}

// A grey square with a darker frame and cross: it stands for "no picture".
Picture placeholder_picture() {
  Picture p(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool frame = x < 2 || y < 2 || x > 61 || y > 61;
      const bool cross = std::abs(x - y) < 2 || std::abs(x + y - 63) < 2;
      p.at(x, y) = frame || cross ? Rgb{72, 72, 80} : Rgb{128, 128, 136};
    }
  return p;
}

// Value noise on a lattice that repeats every `period` columns, so that the
// panorama joins up where the hood's wrap closes.
double lattice(int x, int y, int period) {
  uint32_t h = uint32_t(((x % period) + period) % period) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double(h ^ (h >> 16)) / 4294967295.0;
}

double value_noise(double x, double y, int period) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = lattice(x0, y0, period), b = lattice(x0 + 1, y0, period);
  const double c = lattice(x0, y0 + 1, period), d = lattice(x0 + 1, y0 + 1, period);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Octaves whose periods all divide the picture's width.
double fractal(double u, double v, int base_period) {
  double sum = 0, weight = 0.5, total = 0;
  for (int octave = 0, period = base_period; octave < 4; ++octave, period *= 2) {
    sum += weight * value_noise(u * period, v * period, period);
    total += weight;
    weight *= 0.5;
  }
  return sum / total;
}

// The hood's panorama: sky above the middle row (the horizon of the
// stretched picture), clouds, a ridge of hills, then land to the bottom.
Picture panorama_picture() {
  const int w = 512, h = 256, horizon = h / 2;
  Picture p(w, h);
  for (int x = 0; x < w; ++x) {
    const double u = double(x) / w;
    // The ridge: a few whole waves around the circle, so it is seamless too.
    const double ridge = 10 + 7 * std::sin(2 * kPi * 3 * u) + 4 * std::sin(2 * kPi * 7 * u + 1.3) +
                         6 * (fractal(u, 0.25, 8) - 0.5) * 2;
    for (int y = 0; y < h; ++y) {
      const double v = double(y) / h;
      Rgb c;
      if (y < horizon) {
        const double t = double(y) / horizon;
        c = kitdata::mix(Rgb{38, 78, 158}, Rgb{178, 204, 232}, t * t);
        const double cloud = fractal(u, v * 2, 8);
        const double amount = std::clamp((cloud - 0.55) * 3.0, 0.0, 1.0) * (1 - t * 0.6);
        c = kitdata::mix(c, Rgb{246, 246, 250}, amount);
        if (y >= horizon - ridge) {
          const double shade = fractal(u * 2, v * 4, 16);
          c = kitdata::mix(Rgb{84, 100, 128}, Rgb{110, 124, 150}, shade);
        }
      } else {
        const double t = double(y - horizon) / (h - horizon);
        c = kitdata::mix(Rgb{104, 120, 78}, Rgb{46, 58, 32}, t);
        c = kitdata::mix(c, Rgb{70, 84, 44}, fractal(u * 2, v * 4, 16) * 0.6);
      }
      p.at(x, y) = c;
    }
  }
  return p;
}

// The BACKGROUND element's default: a night-blue picture; its top-left pixel
// gives the colour the element's rectangle is filled with.
kitdata::Indexed background_picture() {
  kitdata::Indexed out(64, 64);
  out.palette = kitdata::ui_palette();
  const uint8_t blue = kitdata::ui_nearest(Rgb{16, 16, 80});
  for (uint8_t& v : out.px) v = blue;
  return out;
}

// ---- The default ground --------------------------------------------------------

struct Ground {
  std::vector<std::array<float, 3>> vertices;  // the file's axes: z up
  std::vector<std::array<uint16_t, 3>> faces;
};

// A flat square of 100 m by 100 m at height 0 in 10 x 10 squares of two
// triangles, each wound so that its normal points up in the scene's axes
// (the downhill rule of the slope instructions and the facing of volumes).
Ground default_ground() {
  Ground g;
  constexpr int kSquares = 10;
  constexpr float kSide = 100.0f;
  for (int j = 0; j <= kSquares; ++j)
    for (int i = 0; i <= kSquares; ++i)
      g.vertices.push_back({-kSide / 2 + kSide * i / kSquares, -kSide / 2 + kSide * j / kSquares, 0.0f});
  auto index = [](int i, int j) { return uint16_t(j * (kSquares + 1) + i); };
  for (int j = 0; j < kSquares; ++j)
    for (int i = 0; i < kSquares; ++i) {
      // In scene axes (x, height, file y) the order (i, j), (i, j + 1),
      // (i + 1, j + 1) gives u x v a positive y part.
      g.faces.push_back({index(i, j), index(i, j + 1), index(i + 1, j + 1)});
      g.faces.push_back({index(i, j), index(i + 1, j + 1), index(i + 1, j)});
    }
  return g;
}

Bytes ground_model(const Ground& g) { return kitdata::model_3ds_file({{"ground", g.vertices, g.faces}}); }

int32_t thousandths(float f) {
  return int32_t(std::clamp(std::nearbyint(double(f) * 1000.0), double(INT32_MIN), double(INT32_MAX)));
}

// The map the engine's preparation would build from the model: its
// triangles in scene axes (file x, z, y) in thousandths, the checksum of the
// model file, and the triangle block taken to start at file offset 64.
Bytes ground_map(const Ground& g, const Bytes& model) {
  const int32_t count = int32_t(g.faces.size());
  const uint32_t capacity = 16u << 20;
  Bytes file(capacity, 0);
  for (int32_t i = 0; i < count; ++i) {
    int32_t t[9];
    for (int k = 0; k < 3; ++k) {
      const auto& v = g.vertices[g.faces[size_t(i)][size_t(k)]];
      t[3 * k] = thousandths(v[0]);
      t[3 * k + 1] = thousandths(v[2]);
      t[3 * k + 2] = thousandths(v[1]);
    }
    std::memcpy(file.data() + kGroundHeaderBytes + size_t(i) * kGroundTriangleBytes, t, sizeof t);
  }
  const uint32_t checksum = ground_checksum_bytes(model.data(), uint32_t(model.size()));
  const uint32_t size = ground_map_build(file.data(), capacity, count, checksum, kGroundHeaderBytes,
                                         GroundMapMethod::fast);
  if (size == 0) {
    std::fprintf(stderr, "kitdata: the default ground map does not fit %u bytes\n", capacity);
    std::exit(1);
  }
  file.resize(size);
  return file;
}

}  // namespace

KITDATA_WRITER(backgrounds_and_ground) {
  kitdata::write_file("bckgrnds/default_.pcx", kitdata::pcx_file(background_picture()));
  kitdata::write_file("bckgrnds/bkgr000_.bmp", bmp24(placeholder_picture()));
  kitdata::write_file("bckgrnds/bkgr001_.bmp", bmp24(panorama_picture()));
  const Ground ground = default_ground();
  const Bytes model = ground_model(ground);
  kitdata::write_file("grndmaps/default_.3ds", model);
  kitdata::write_file("grndmaps/default_.m3d", ground_map(ground, model));
}
