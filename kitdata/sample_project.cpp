// Writes the kit's small sample project "projects/sample/sample.prj": a
// camera, two lights, the kit's default visual turning in place and three
// flat rings that bob up and down, over a dark blue background set by its
// collision file; and the kit's "brains/" folder, where a run keeps the
// working copies of its brains. Standard library and the kit's pictures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kitdata/kitdata.h"
#include "kitdata/pictures.h"

namespace {

using kitdata::Rgb;

// A record of the 44 fields the engine reads, from the fields that differ
// between the sample's elements.
struct Element {
  std::string name, aspect;
  double x = 0, y = 0, z = 0;  // metres
  double rotation_x = 0;       // degrees
  int flags = 1;
  int type = 0;
  std::string area = "0";
  double scale = 1;
};

std::string decimal(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

std::string record(const Element& e) {
  std::vector<std::string> f(44, "0");
  f[0] = e.name;
  f[1] = e.aspect.empty() ? "" : "./" + e.aspect;
  f[2] = "./sounds/null_.wav";
  f[3] = "-";
  f[4] = decimal(e.x);
  f[5] = decimal(e.y);
  f[6] = decimal(e.z);
  f[10] = decimal(e.rotation_x);
  f[30] = "1";                    // element ID
  f[32] = std::to_string(e.flags);
  f[34] = "0";                    // no brain parameters
  f[35] = std::to_string(e.type);
  f[36] = e.area;
  f[37] = "0/1";
  f[38] = "4096/2/50/0";
  f[39] = "0";
  f[40] = "";
  for (int k = 41; k < 44; ++k) f[k] = decimal(e.scale);
  std::string r;
  for (size_t k = 0; k < f.size(); ++k) r += (k ? "|" : "") + f[k];
  return r;
}

// A ring with a soft highlight on black, which the flat-shape loader makes
// transparent.
kitdata::Indexed ring_picture(Rgb colour) {
  constexpr int kSide = 64;
  kitdata::Image img(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      const double edge = std::min(std::clamp(30.5 - r, 0.0, 1.0), std::clamp(r - 17.5, 0.0, 1.0));
      if (edge <= 0) continue;
      const double light = 0.65 + 0.35 * std::clamp(-(dx + dy) / 40.0, -1.0, 1.0);
      const Rgb c{uint8_t(std::clamp(colour.r * light, 8.0, 255.0)), uint8_t(std::clamp(colour.g * light, 8.0, 255.0)),
                  uint8_t(std::clamp(colour.b * light, 8.0, 255.0))};
      img.blend(x, y, c, edge);
    }
  }
  const Rgb black{};
  return kitdata::reduce_colours(img, 64, &black);
}

// The collision file: no collision channels, and the scene settings with fog
// from 20 m to 30 m, a dark blue background, a clip distance of 30 m and the
// display quality NORMAL DISPLAY with TEXTURE FILTERING, so that the visual
// shows its textured faces rather than the test mode's wireframe.
kitdata::Bytes collision_file() {
  kitdata::Bytes col(65024, 0);
  const uint32_t settings[9] = {20, 30, 0xFF102040u, 30, 0, 479, 0, 0x4 | 0x8, 100};
  for (uint32_t v : settings) kitdata::put_u32(col, v);
  col.resize(65536, 0);
  return col;
}

const char* const kSpinBrain =
    "; Turns the visual about its upright axis, one turn every six seconds.\r\n"
    "spin_y_set(element, 10rm)\r\n"
    "spin_update(element)\r\n";

// Each ring bobs one metre up and down around its height, a full swing every
// six seconds, each a third of a swing after the one before.
std::string bob_brain(int phase) {
  return "; Bobs up and down around the ring's height.\r\n"
         "var base\r\n"
         "if timer(element) = 0\r\n"
         "  base = position_y(element)\r\n"
         "endif\r\n"
         "position_y_set(element, base + oscillate(1mt, 1024, " +
         std::to_string(phase) + "))\r\n";
}

}  // namespace

KITDATA_WRITER(sample_project) {
  using namespace kitdata;
  make_folder("brains");
  write_file("projects/sample/gold.pcx", pcx_file(ring_picture({250, 200, 60})));
  write_file("projects/sample/teal.pcx", pcx_file(ring_picture({60, 210, 200})));
  write_file("projects/sample/rose.pcx", pcx_file(ring_picture({240, 90, 130})));
  write_file("projects/sample/sample.col", collision_file());

  // The camera looks along +z from 6 m in front of the visual, a little
  // above it and tilted down; its display area is the whole screen.
  const std::vector<Element> elements = {
      {"Camera", "cameras/default_.03d", 0, 1.2, -6, 8, 1, 0, "0/0/639/479/0/20&40/7"},
      {"Ambient light", "", 0, 0, 0, 0, 1, 10, "0/90-90-110/1023"},
      {"Sunlight", "", 0, 4, -4, 30, 1, 10, "3/255-245-225/1023"},
      {"Visual", "visuals/default_.v3d", 0, 0, 0, 0, 1, 11, "0", 1},
      {"Gold ring", "projects/sample/gold.pcx", -2.2, 0.6, 1, 0, 5, 2},
      {"Teal ring", "projects/sample/teal.pcx", 0, 1.6, 2, 0, 5, 2},
      {"Rose ring", "projects/sample/rose.pcx", 2.2, 0.6, 1, 0, 5, 2},
  };
  std::string prj = ";Glimmer sample: a turning visual and three bobbing rings\r\n";
  prj += std::to_string(elements.size()) + "\r\n";
  for (const Element& e : elements) prj += record(e) + "\r\n";
  prj += "||\r\n";
  const std::vector<std::string> brains = {"", "", "", kSpinBrain, bob_brain(0), bob_brain(61440), bob_brain(122880)};
  for (size_t k = 0; k < brains.size(); ++k) prj += "@" + std::to_string(k) + "\r\n" + brains[k];
  write_text("projects/sample/sample.prj", prj);
}
