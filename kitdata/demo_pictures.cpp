// Writes the demo game's pictures: the four terrain textures painted from
// the course (grass, the road with its lines, kerbs, run-off sand, the
// start grid, tree shadows, rock and snow on the mountains), the gate
// banners, the sky panorama of the 3D background, and the head-up display:
// translucent plates, labels, digit strips, the countdown and the finish.
// Depends on demo_course.h, demo_models.h, demo_hud.h, pictures.h and
// glyphs.h (FreeType).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kitdata/demo_course.h"
#include "kitdata/demo_hud.h"
#include "kitdata/demo_models.h"
#include "kitdata/demo_pictures.h"
#include "kitdata/glyphs.h"
#include "kitdata/kitdata.h"
#include "kitdata/pictures.h"

namespace demo {

kitdata::Indexed quantise(const kitdata::Image& image, const kitdata::Rgb* reserved_zero, bool dither) {
  using kitdata::Rgb;
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  kitdata::Image sample(std::max(1, image.w / 4), std::max(1, image.h / 4));
  for (int y = 0; y < sample.h; ++y)
    for (int x = 0; x < sample.w; ++x) sample.set(x, y, image.get(std::min(4 * x + 1, image.w - 1), std::min(4 * y + 1, image.h - 1)));
  // Thin lines and letters still cross many sampled rows and columns, so
  // their colours reach the palette.
  const kitdata::Indexed reduced = kitdata::reduce_colours(sample, 256, reserved_zero);
  kitdata::Indexed out(image.w, image.h);
  out.palette = reduced.palette;
  const int first = reserved_zero ? 1 : 0;
  std::vector<int16_t> table(size_t(1) << 18, -1);
  for (size_t i = 0; i < image.px.size(); ++i) {
    const Rgb c = image.px[i];
    if (reserved_zero && c == *reserved_zero) {
      out.px[i] = 0;
      continue;
    }
    int r = c.r, g = c.g, b = c.b;
    if (dither) {
      const int x = int(i % size_t(image.w)), y = int(i / size_t(image.w));
      const int offset = (bayer[y % 4][x % 4] * 2 - 15) * 3 / 4;
      r = std::clamp(r + offset, 0, 255);
      g = std::clamp(g + offset, 0, 255);
      b = std::clamp(b + offset, 0, 255);
    }
    const size_t key = size_t(r >> 2) << 12 | size_t(g >> 2) << 6 | size_t(b >> 2);
    if (table[key] < 0) {
      const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
      int best = first, best_d = 1 << 30;
      for (int k = first; k < 256; ++k) {
        const Rgb& p = out.palette[size_t(k)];
        const int d = 3 * (p.r - cr) * (p.r - cr) + 4 * (p.g - cg) * (p.g - cg) + 2 * (p.b - cb) * (p.b - cb);
        if (d < best_d) {
          best_d = d;
          best = k;
        }
      }
      table[key] = int16_t(best);
    }
    out.px[i] = uint8_t(table[key]);
  }
  return out;
}

}  // namespace demo

namespace {

using demo::kPi;
using kitdata::Bytes;
using kitdata::GlyphFace;
using kitdata::Image;
using kitdata::Indexed;
using kitdata::Rgb;

constexpr char kFolder[] = "projects/demo/";
std::string file(const char* name) { return std::string(kFolder) + name; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Value noise on the plane, with octaves.
double hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}
double noise(double x, double y, uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = hash(x0, y0, seed), b = hash(x0 + 1, y0, seed), c = hash(x0, y0 + 1, seed),
               d = hash(x0 + 1, y0 + 1, seed);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}
double fbm(double x, double y, uint32_t seed, int octaves) {
  double sum = 0, weight = 0.5, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * noise(x, y, seed + uint32_t(o));
    total += weight;
    weight *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / total;
}

// Noise whose lattice repeats every `period` columns, for pictures that
// wrap round.
double periodic_noise(double x, double y, int period, uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) { return hash(((i % period) + period) % period, j, seed); };
  const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}
double periodic_fbm(double x, double y, int period, uint32_t seed) {
  double sum = 0, weight = 0.5, total = 0;
  for (int o = 0; o < 4; ++o) {
    sum += weight * periodic_noise(x, y, period, seed + uint32_t(o));
    total += weight;
    weight *= 0.5;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  return sum / total;
}

Rgb scale(Rgb c, double k) {
  auto ch = [k](int v) { return uint8_t(std::clamp(int(std::lround(v * k)), 0, 255)); };
  return Rgb{ch(c.r), ch(c.g), ch(c.b)};
}

// 24-bit BMP: rows bottom-up, blue-green-red, padded to four bytes.
Bytes bmp24(const Image& p) {
  const uint32_t row = (uint32_t(p.w) * 3 + 3) & ~3u;
  const uint32_t data = row * uint32_t(p.h);
  Bytes b;
  kitdata::put_u8(b, 'B');
  kitdata::put_u8(b, 'M');
  for (uint32_t v : {54 + data, 0u, 54u, 40u, uint32_t(p.w), uint32_t(p.h)}) kitdata::put_u32(b, v);
  kitdata::put_u16(b, 1);
  kitdata::put_u16(b, 24);
  for (uint32_t v : {0u, data, 2835u, 2835u, 0u, 0u}) kitdata::put_u32(b, v);
  for (int y = p.h - 1; y >= 0; --y) {
    for (int x = 0; x < p.w; ++x) {
      const Rgb c = p.get(x, y);
      kitdata::put_u8(b, c.b);
      kitdata::put_u8(b, c.g);
      kitdata::put_u8(b, c.r);
    }
    for (uint32_t pad = uint32_t(p.w) * 3; pad < row; ++pad) kitdata::put_u8(b, 0);
  }
  return b;
}

// ---- Terrain textures -----------------------------------------------------------

// The terrain grid's heights, for rock and snow (bilinear, as the mesh is drawn).
struct HeightGrid {
  int n = demo::kTerrainQuads + 1;
  std::vector<double> h;
  HeightGrid() : h(size_t(n) * n) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        h[size_t(j) * n + i] = demo::terrain_height(-demo::kMapHalf + i * demo::kTerrainCell,
                                                    -demo::kMapHalf + j * demo::kTerrainCell);
  }
  double at(double x, double z, double* slope) const {
    const double gx = std::clamp((x + demo::kMapHalf) / demo::kTerrainCell, 0.0, n - 1.001);
    const double gz = std::clamp((z + demo::kMapHalf) / demo::kTerrainCell, 0.0, n - 1.001);
    const int i = int(gx), j = int(gz);
    const double fx = gx - i, fz = gz - j;
    const double a = h[size_t(j) * n + i], b = h[size_t(j) * n + i + 1], c = h[size_t(j + 1) * n + i],
                 d = h[size_t(j + 1) * n + i + 1];
    if (slope) {
      const double dx = ((b - a) * (1 - fz) + (d - c) * fz) / demo::kTerrainCell;
      const double dz = ((c - a) * (1 - fx) + (d - b) * fx) / demo::kTerrainCell;
      *slope = std::hypot(dx, dz);
    }
    return a + (b - a) * fx + (c - a) * fz + (a - b - c + d) * fx * fz;
  }
};

// Where the sun's light falls from: the shadows of the trees lie this way.
constexpr double kShadowX = -0.5, kShadowZ = 0.866;

// Coverage of a band |v| < half with edges antialiased over one texel.
double band(double v, double half, double texel) { return clamp01((half - std::fabs(v)) / texel + 0.5); }

// What a texel's neighbourhood holds, found once per lattice cell: the
// large patches of the grass and the trees whose shadows may reach it.
struct Surroundings {
  double patch = 0;
  std::vector<const demo::Placement*> shadows;
};

Rgb paint_ground(double x, double z, const demo::Nearest& n, const HeightGrid& grid, double texel, double patch,
                 const std::vector<const demo::Placement*>& shadows) {
  const double length = demo::course_length();
  double slope = 0;
  const double h = grid.at(x, z, &slope);
  // Grass: two greens in patches, finer tufts, mown stripes near the road.
  const double tuft = noise(x / 0.9, z / 0.9, 23);
  Rgb c = kitdata::mix(Rgb{64, 108, 44}, Rgb{104, 146, 62}, smoothstep(0.3, 0.7, patch));
  c = scale(c, 0.92 + 0.16 * tuft);
  if (n.distance < 48) {
    const bool stripe = int(std::floor((x * 0.6 + z * 0.8) / 7.0)) % 2 == 0;
    c = scale(c, stripe ? 1.05 : 0.96);
  }
  // Mountains: rock where it is steep or high, snow on the tops.
  const double rough = fbm(x / 9.0, z / 9.0, 29, 2);
  const double rock = clamp01(smoothstep(8, 22, h + 8 * (rough - 0.5)) * 0.85 + smoothstep(0.7, 1.2, slope) * 0.3);
  if (rock > 0) {
    const Rgb stone = kitdata::mix(Rgb{112, 104, 92}, Rgb{148, 140, 126}, fbm(x / 5.0, z / 5.0, 31, 3));
    c = kitdata::mix(c, stone, rock);
  }
  if (h > 26) {
    const double snow = smoothstep(30, 36, h + 4 * (fbm(x / 8.0, z / 8.0, 41, 3) - 0.5));
    c = kitdata::mix(c, Rgb{236, 240, 248}, snow);
  }
  // Tree shadows: soft ellipses offset away from the sun.
  for (const demo::Placement* tree : shadows) {
    const demo::Placement& t = *tree;
    const double sx = t.p.x + kShadowX * 2.6 * t.scale, sz = t.p.z + kShadowZ * 2.6 * t.scale;
    const double dx = x - sx, dz = z - sz;
    if (std::fabs(dx) > 6 || std::fabs(dz) > 6) continue;
    const double along = dx * kShadowX + dz * kShadowZ, across = dx * kShadowZ - dz * kShadowX;
    const double r = std::hypot(along / (3.0 * t.scale), across / (2.2 * t.scale));
    c = scale(c, 1.0 - 0.35 * (1 - smoothstep(0.6, 1.0, r)));
  }
  if (n.distance > demo::kFlatHalfWidth + 12) return c;

  const demo::CourseSample at = demo::course_at(n.s);
  const double off = n.offset;
  const double a = std::fabs(off);
  // Worn verge beside the road.
  c = kitdata::mix(c, Rgb{126, 112, 78}, 0.45 * (1 - smoothstep(6.2, 8.8, a)) * (0.6 + 0.4 * tuft));
  // Run-off sand on the outside of the tighter bends.
  const double bend = std::fabs(at.curvature);
  const bool outside = at.curvature * off > 0;  // a left bend's outside is on the right
  if (bend > 1.0 / 40 && outside) {
    const double width = std::min(9.0, 3 + 260 * (bend - 1.0 / 40));
    const double sand = band(a - 7.0 - width / 2, width / 2, texel);
    const Rgb grain = kitdata::mix(Rgb{206, 182, 132}, Rgb{228, 206, 158}, noise(x / 0.5, z / 0.5, 51));
    c = kitdata::mix(c, grain, sand);
  }
  // Kerbs: red and white blocks along the bends.
  if (bend > 1.0 / 70) {
    const double kerb = band(a - 6.45, 0.45, texel);
    const bool red = int(std::floor(n.s / 1.5)) % 2 == 0;
    c = kitdata::mix(c, red ? Rgb{204, 34, 30} : Rgb{240, 240, 236}, kerb);
  }
  // Asphalt, its edge lines and the dashed centre line.
  const double road = band(off, demo::kRoadHalfWidth, texel);
  Rgb tar = scale(Rgb{78, 80, 86}, 0.9 + 0.2 * noise(x / 0.35, z / 0.35, 61));
  tar = scale(tar, 0.94 + 0.08 * fbm(x / 6.0, z / 6.0, 71, 2));
  tar = kitdata::mix(tar, Rgb{238, 238, 232}, band(a - 5.45, 0.14, texel));
  const double dash = std::fmod(n.s + length, 9.0) < 4.5 ? 1.0 : 0.0;
  tar = kitdata::mix(tar, Rgb{236, 228, 196}, band(off, 0.1, texel) * dash);
  // The start and finish line: a chequered band across the road.
  double ds = std::fmod(n.s + length / 2, length) - length / 2;
  if (std::fabs(ds) < 1.0) {
    const bool black = (int(std::floor((off + 12) / 0.5)) + int(std::floor((ds + 2) / 0.5))) % 2 == 0;
    tar = kitdata::mix(tar, black ? Rgb{24, 24, 26} : Rgb{240, 240, 240}, band(ds, 1.0, texel));
  }
  // The grid: a white bar in front of each starting place.
  const double front = -demo::kGridBehind + 2.6;
  if (std::fabs(ds - front) < 0.3 && a > 0.9 && a < 4.3)
    tar = kitdata::mix(tar, Rgb{236, 236, 236}, band(ds - front, 0.14, texel));
  return kitdata::mix(c, tar, road);
}

Indexed tile_texture(int tile, const HeightGrid& grid) {
  const demo::TileMapping m = demo::tile_mapping(tile);
  const int n = demo::kTileTextureSide;
  const double texel = m.side / n;
  Image image(n, n);
  // The nearest centre-line point, on a coarse lattice first; near the road
  // each texel then searches along the line from its lattice point's answer.
  constexpr int kStep = 8;
  const int lattice = n / kStep + 1;
  std::vector<demo::Nearest> coarse(size_t(lattice) * lattice);
  std::vector<Surroundings> around(size_t(lattice) * lattice);
  for (int j = 0; j < lattice; ++j)
    for (int i = 0; i < lattice; ++i) {
      double x, z;
      demo::tile_texel_position(m, (std::min(i * kStep, n - 1) + 0.5) / n, (std::min(j * kStep, n - 1) + 0.5) / n, x, z);
      coarse[size_t(j) * lattice + i] = demo::nearest(demo::Vec2{x, z});
      Surroundings& s = around[size_t(j) * lattice + i];
      s.patch = fbm(x / 14.0, z / 14.0, 11, 4);
      for (const demo::Placement& t : demo::trees()) {
        const double sx = t.p.x + kShadowX * 2.6 * t.scale, sz = t.p.z + kShadowZ * 2.6 * t.scale;
        if (std::fabs(x - sx) < 8 && std::fabs(z - sz) < 8) s.shadows.push_back(&t);
      }
    }
  const auto& line = demo::centre_line();
  const int count = int(line.size());
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double x, z;
      demo::tile_texel_position(m, (i + 0.5) / n, (j + 0.5) / n, x, z);
      const demo::Nearest& hint = coarse[size_t((j + kStep / 2) / kStep) * lattice + (i + kStep / 2) / kStep];
      demo::Nearest near = hint;
      if (hint.distance < demo::kFlatHalfWidth + 16) {
        const int k0 = int(std::lround(hint.s / demo::kSampleStep));
        double best = 1e30;
        int found = k0;
        for (int d = -20; d <= 20; ++d) {
          const int k = ((k0 + d) % count + count) % count;
          const double dx = line[size_t(k)].p.x - x, dz = line[size_t(k)].p.z - z;
          const double e = dx * dx + dz * dz;
          if (e < best) {
            best = e;
            found = k;
          }
        }
        best = std::sqrt(best);
        if (best > hint.distance + 3) {
          near = demo::nearest(demo::Vec2{x, z});
        } else {
          const demo::CourseSample& s = line[size_t(found)];
          const demo::Vec2 r = demo::right_of(s.forward);
          near.distance = best;
          near.offset = (x - s.p.x) * r.x + (z - s.p.z) * r.z;
          near.s = s.s;
          // Between samples: slide along the tangent for a smooth arc length.
          near.s += (x - s.p.x) * s.forward.x + (z - s.p.z) * s.forward.z;
        }
      }
      // The patches vary slowly: between lattice points they are blended.
      const int ci = i / kStep, cj = j / kStep;
      const double fi = double(i % kStep) / kStep, fj = double(j % kStep) / kStep;
      const Surroundings& cell = around[size_t((j + kStep / 2) / kStep) * lattice + (i + kStep / 2) / kStep];
      auto patch = [&](int a, int b) { return around[size_t(std::min(b, lattice - 1)) * lattice + std::min(a, lattice - 1)].patch; };
      const double blended = (patch(ci, cj) * (1 - fi) + patch(ci + 1, cj) * fi) * (1 - fj) +
                             (patch(ci, cj + 1) * (1 - fi) + patch(ci + 1, cj + 1) * fi) * fj;
      image.set(i, j, paint_ground(x, z, near, grid, texel, blended, cell.shadows));
    }
  return demo::quantise(image);
}

// ---- Gate banners -------------------------------------------------------------------

// One square of banner (1.2 m): the start's chequered flag, the
// checkpoints' yellow arrows.
Indexed banner(bool start) {
  const int n = 64;
  Image image(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      Rgb c;
      if (start) {
        c = ((x / 16) + (y / 16)) % 2 ? Rgb{20, 20, 22} : Rgb{246, 246, 246};
      } else {
        // A chevron pointing along the banner on yellow, a dark rim.
        const double u = (x + 0.5) / n, v = (y + 0.5) / n;
        const double chevron = std::fabs(v - 0.5) * 0.9 + u;
        const bool dark = std::fmod(chevron * 2, 1.0) < 0.42;
        c = dark ? Rgb{26, 26, 30} : Rgb{250, 196, 24};
      }
      if (y < 4 || y >= n - 4) c = Rgb{36, 36, 44};
      image.set(x, y, c);
    }
  return kitdata::reduce_colours(image, 16, nullptr);
}

// ---- The sky ----------------------------------------------------------------------------

// The 3D background's picture, once around the horizon: sky from deep blue
// overhead to the haze at the horizon (the row in the middle), clouds, far
// blue mountains, and haze below the horizon where the fog hides the land.
Image sky_picture() {
  const int w = 1024, h = 512, horizon = h / 2;
  Image image(w, h);
  const Rgb haze{uint8_t(demo::kHaze.r), uint8_t(demo::kHaze.g), uint8_t(demo::kHaze.b)};
  for (int x = 0; x < w; ++x) {
    const double u = double(x) / w;
    // Ridges drawn from waves that repeat around the circle.
    auto ridge = [&](double base, double amp, int seed) {
      double r = 0;
      for (int k = 1; k <= 5; ++k)
        r += amp / k * std::sin(2 * kPi * (k * 2 + seed) * u + seed * 1.7 + k * 0.9);
      return base + r;
    };
    const double far = ridge(30, 12, 1), near = ridge(13, 8, 3);
    for (int y = 0; y < h; ++y) {
      Rgb c;
      if (y <= horizon) {
        const double t = double(y) / horizon;
        c = kitdata::mix(Rgb{46, 92, 170}, haze, std::pow(t, 1.8));
        // Clouds: soft puffs of noise that repeats around the circle,
        // flattened and thinning towards the horizon.
        const double cloud = periodic_fbm(u * 12, t * 4.5, 12, 81);
        const double amount = smoothstep(0.52, 0.74, cloud) * (1 - smoothstep(0.7, 0.97, t));
        c = kitdata::mix(c, Rgb{250, 250, 252}, amount * 0.85);
        const int row = horizon - y;
        if (row < far) c = kitdata::mix(Rgb{112, 136, 170}, haze, 0.35 + 0.4 * (1 - row / far));
        if (row < near) c = kitdata::mix(Rgb{92, 116, 140}, haze, 0.3 + 0.3 * (1 - row / near));
      } else {
        c = kitdata::mix(haze, Rgb{120, 140, 120}, 0.15 * (y - horizon) / double(h - horizon));
      }
      image.set(x, y, c);
    }
  }
  return image;
}

// ---- Head-up display -----------------------------------------------------------------

std::string dejavu(bool bold) { return kitdata::dejavu_path(bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"); }

// Text with a dark outline, for pictures drawn over the moving scene.
void outlined(Image& image, const GlyphFace& face, const std::u32string& text, int x, int baseline, Rgb colour,
              Rgb outline = Rgb{10, 12, 16}) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      if (dx * dx + dy * dy <= 5) face.draw(image, x + dx, baseline + dy, text, outline);
  face.draw(image, x, baseline, text, colour);
}

// Sprite pictures keep index 0 for transparency: black is moved to the
// darkest visible grey first.
Indexed sprite(const Image& image) {
  const Rgb transparent{0, 0, 0};
  return image.w * image.h > 100000 ? demo::quantise(image, &transparent) : kitdata::reduce_colours(image, 256, &transparent);
}

// A translucent plate: dark blue with a light rim; drawn averaged with the scene.
Indexed plate(int w, int h) {
  Image image(w, h, Rgb{0, 0, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rounded corners of radius 8.
      const double cx = std::clamp(double(x), 8.0, double(w - 9)), cy = std::clamp(double(y), 8.0, double(h - 9));
      const double d = std::hypot(x - cx, y - cy);
      if (d > 8.5) continue;
      const bool rim = d > 6.5 || (d <= 6.5 && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2));
      image.set(x, y, rim ? Rgb{150, 176, 220} : kitdata::mix(Rgb{14, 20, 40}, Rgb{6, 8, 18}, double(y) / h));
    }
  return sprite(image);
}

// The labels around the counters, and the key hint at the bottom.
Indexed labels() {
  Image image(640, 480, Rgb{0, 0, 0});
  GlyphFace face(dejavu(true), 15);
  GlyphFace hint(dejavu(false), 13);
  const Rgb label{176, 200, 240}, text{236, 242, 255};
  // Each label's baseline sits on its counter's digits.
  auto row = [&](int x, int counter_y, const char32_t* s) { outlined(image, face, s, x, counter_y + 19, label); };
  row(24, demo::kHudCounters[0].y, U"LAP");
  row(24, demo::kHudCounters[1].y, U"TIME");
  row(24, demo::kHudCounters[2].y, U"BEST");
  row(488, demo::kHudCounters[3].y, U"POS");
  row(488, demo::kHudCounters[4].y, U"CP");
  const int digit = demo::kSmallDigits.digit_width;
  outlined(image, face, U"/ " + std::u32string(1, char32_t(U'0' + demo::kLaps)), demo::kHudCounters[0].x + digit + 6,
           demo::kHudCounters[0].y + 19, text);
  outlined(image, face, U"/ 2", demo::kHudCounters[3].x + digit + 6, demo::kHudCounters[3].y + 19, text);
  outlined(image, face, U"/ " + std::u32string(1, char32_t(U'0' + demo::kGateCount)),
           demo::kHudCounters[4].x + digit + 6, demo::kHudCounters[4].y + 19, text);
  outlined(image, face, U"km/h", 586, 452, label);
  outlined(image, hint, U"\u2191 \u2193 \u2190 \u2192  drive      Esc  leave", 16, 466, Rgb{220, 228, 240});
  return sprite(image);
}

// A digit strip for counters: 13 glyphs (0-9, plus, minus, point), each in
// its cell and followed by a separator pixel of index 255 in the first row,
// in the UI palette the counters are drawn with.
Indexed digits(const demo::DigitStrip& strip) {
  GlyphFace face(dejavu(true), strip.pixel_size);
  const char32_t glyphs[13] = {U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U'+', U'-', U'.'};
  int widths[13];
  int total = 0;
  for (int i = 0; i < 13; ++i) {
    widths[i] = i < 10 ? strip.digit_width : i < 12 ? strip.sign_width : strip.point_width;
    total += widths[i] + 1;
  }
  Indexed out(total, strip.height);
  out.palette = kitdata::ui_palette();
  int x0 = 0;
  const int baseline = strip.height - 4;
  for (int i = 0; i < 13; ++i) {
    const kitdata::Glyph g = face.render(uint32_t(glyphs[i]), false);
    const int w = widths[i];
    std::vector<uint8_t> ink(size_t(w) * strip.height, 0);
    const int left = (w - g.width) / 2;
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) {
        const int cx = left + x, cy = baseline - g.top + y;
        if (cx >= 0 && cx < w && cy >= 1 && cy < strip.height && g.coverage[size_t(y) * g.width + x] >= 110)
          ink[size_t(cy) * w + cx] = 1;
      }
    for (int y = 1; y < strip.height; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t index = 0;
        if (ink[size_t(y) * w + x]) {
          const double t = double(y) / strip.height;
          index = kitdata::ui_nearest(kitdata::mix(Rgb{255, 255, 255}, Rgb{176, 208, 255}, t));
        } else {
          bool edge = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx, ny = y + dy;
              if (nx >= 0 && nx < w && ny >= 1 && ny < strip.height && ink[size_t(ny) * w + nx]) edge = true;
            }
          if (edge) index = 1;
        }
        out.at(x0 + x, y) = index;
      }
    x0 += w;
    out.at(x0, 0) = 255;
    ++x0;
  }
  return out;
}

// A big word with a glow, centred in a w x h picture.
Indexed big_word(int w, int h, const std::u32string& word, int size, Rgb top, Rgb bottom, const std::u32string& small = U"") {
  Image image(w, h, Rgb{0, 0, 0});
  GlyphFace face(dejavu(true), size);
  const int x = (w - face.measure(word)) / 2;
  const int baseline = small.empty() ? h / 2 + size * 36 / 100 : h / 2 + size * 16 / 100;
  // The outline, then the letters with a vertical gradient.
  Image letters(w, h, Rgb{0, 0, 0});
  face.draw(letters, x, baseline, word, Rgb{255, 255, 255});
  for (int y = 0; y < h; ++y)
    for (int xx = 0; xx < w; ++xx) {
      double a = 0;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          if (dx * dx + dy * dy <= 10) a = std::max(a, letters.get(xx + dx, y + dy).r / 255.0);
      if (a > 0.3) image.set(xx, y, Rgb{12, 14, 22});
    }
  for (int y = 0; y < h; ++y)
    for (int xx = 0; xx < w; ++xx) {
      const double a = letters.get(xx, y).r / 255.0;
      if (a <= 0) continue;
      const Rgb fill = kitdata::mix(top, bottom, clamp01(double(y - (baseline - size * 7 / 10)) / (size * 0.75)));
      image.blend(xx, y, fill, a);
    }
  if (!small.empty()) {
    GlyphFace sub(dejavu(true), 22);
    outlined(image, sub, small, (w - sub.measure(small)) / 2, baseline + 34, Rgb{236, 242, 255});
  }
  for (Rgb& c : image.px)
    if (c.r + c.g + c.b != 0 && c.r < 8 && c.g < 8 && c.b < 8) c = Rgb{10, 10, 12};
  return sprite(image);
}

}  // namespace

KITDATA_WRITER(demo_pictures) {
  using namespace kitdata;
  const HeightGrid grid;
  for (int tile = 0; tile < demo::kTerrainTilesPerSide * demo::kTerrainTilesPerSide; ++tile) {
    char name[32];
    std::snprintf(name, sizeof name, "tile%d.bmp", tile);
    write_file(file(name), bmp_file(tile_texture(tile, grid)));
  }
  write_file(file("startban.bmp"), bmp_file(banner(true)));
  write_file(file("gateban.bmp"), bmp_file(banner(false)));
  write_file(file("sky.bmp"), bmp24(sky_picture()));

  for (size_t k = 0; k < std::size(demo::kPlates); ++k) {
    const demo::Plate& p = demo::kPlates[k];
    char name[32];
    std::snprintf(name, sizeof name, "plate%zu.pcx", k);
    write_file(file(name), pcx_file(plate(p.x2 - p.x1 + 1, p.y2 - p.y1 + 1)));
  }
  write_file(file("labels.pcx"), pcx_file(labels()));
  write_file(file(demo::kSmallDigits.file), pcx_file(digits(demo::kSmallDigits)));
  write_file(file(demo::kBigDigits.file), pcx_file(digits(demo::kBigDigits)));

  // The countdown's four pictures: the element's file and its frames 2 to 4.
  const std::u32string counts[4] = {U"3", U"2", U"1", U"GO!"};
  const char* count_files[4] = {"count.pcx", "count.002", "count.003", "count.004"};
  for (int k = 0; k < 4; ++k)
    write_file(file(count_files[k]), pcx_file(big_word(demo::kCountdownW, demo::kCountdownH, counts[k], k < 3 ? 104 : 86,
                                                       k < 3 ? Rgb{255, 236, 120} : Rgb{150, 255, 150},
                                                       k < 3 ? Rgb{255, 140, 30} : Rgb{30, 190, 60})));
  write_file(file("finish.pcx"), pcx_file(big_word(demo::kFinishW, demo::kFinishH, U"YOU WIN!", 64, Rgb{255, 240, 130},
                                                   Rgb{255, 150, 30}, U"first over the line")));
  write_file(file("finish.002"), pcx_file(big_word(demo::kFinishW, demo::kFinishH, U"FINISHED", 64, Rgb{220, 232, 255},
                                                   Rgb{120, 150, 220}, U"second place: try again!")));
}
